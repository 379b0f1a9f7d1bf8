/*
 * Declares the establishment record window: two public label editors, focus on the French label
 * both when adding and editing, and a private nextOrder that gives NO_ORD on every save.
 */
#pragma once

#include "UBaseForms.h"

#include <QLineEdit>


// Record window of the establishments.
class TfrmEtab : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmEtab(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QLineEdit *edLib = nullptr;
    QLineEdit *edLibA = nullptr;

protected:
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    QWidget *focusOnAdd() const override { return edLib; }
    QWidget *focusOnEdit() const override { return edLib; }
    QList<QWidget *> fields() const override { return {edLib, edLibA}; }
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;

private:
    int nextOrder();
};
