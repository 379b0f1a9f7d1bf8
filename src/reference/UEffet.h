/*
 * Declares the effect-kind record window: its editor widgets are public, while the TRecordWindow
 * hooks it overrides are protected, and values() is shared by insertRow and updateRow.
 */
#pragma once

#include "UBaseForms.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// Record window of the effect kinds.
class TfrmEffet : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmEffet(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QSpinBox *edNoOrd = nullptr;
    QComboBox *cmbTypeEffet = nullptr;
    QToolButton *btnTypeEffet = nullptr;
    QLineEdit *edLibA = nullptr;
    QLineEdit *edLib = nullptr;
    // Refills cmbTypeEffet from the categories, keeping the chosen id.
    void loadCategories();

protected:
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    void setDefaults() override;
    QWidget *focusOnAdd() const override;
    QWidget *focusOnEdit() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;

private:
    fb::Params values(int id) const;
};
