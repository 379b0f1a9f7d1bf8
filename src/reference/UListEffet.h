#pragma once

#include "UBaseForms.h"

class QComboBox;

// List of the effect kinds, with its category filter.
class TfrmListEffet : public TListWindow
{
    Q_OBJECT
public:
    TfrmListEffet(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QComboBox *cmbFiltre = nullptr;
    void filterOn(int categoryId); // as when the filter closes on a category (-1: none)

protected:
    void prepare() override;
    void openRecord(int id) override;
    QString currentSql() const override;
    fb::Params currentParams() const override;

private:
    int category() const;
};
