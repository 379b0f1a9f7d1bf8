#pragma once

#include "UBaseForms.h"

class TMoneyEdit;

// The opening balances of the cash box and the treasury for the fiscal year.
class TfrmSolde_Init : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmSolde_Init(TDM &dm, AppState &state, QWidget *parent = nullptr);

    TMoneyEdit *edMtCaisse = nullptr;
    TMoneyEdit *edMtTresor = nullptr;

    // Balances typed here; the year closing marks its own otherwise (locked).
    static constexpr int TypedStatus = 9;
    static QString lockedRefusal();

protected:
    void prepare() override;
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    QWidget *focusOnEdit() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;
    bool editAllowed() override;
    void applyControlRule() override;

private:
    int m_status = TypedStatus;
};
