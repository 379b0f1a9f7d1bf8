/*
 * Declares the denomination record window; its three input widgets are public and map to
 * TYPE_MONEY, VAL_MONEY and LIB_MONEY.
 */
#pragma once

#include "UBaseForms.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

// Record window of the denominations.
class TfrmMoney : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmMoney(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QComboBox *cmbTypeMoney = nullptr;
    QSpinBox *edValMoney = nullptr;
    QLineEdit *edLib = nullptr;

    static constexpr int ValueLimit = 32767; // VAL_MONEY is a SMALLINT

protected:
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    void setDefaults() override;
    QWidget *focusOnAdd() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;

private:
    // Builds the parameter set shared by insertRow and updateRow.
    fb::Params values(int id) const;
};
