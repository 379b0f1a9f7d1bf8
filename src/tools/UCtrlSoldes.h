#pragma once

#include "UBaseForms.h"

class QLabel;

// The detainees whose stored balance differs from their receipts and
// expenses, and their correction; the accounts' balances for information.
class TfrmCtrlSoldes : public TListWindow
{
    Q_OBJECT
public:
    TfrmCtrlSoldes(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QPushButton *btnPrint = nullptr;
    QPushButton *btnCorriger = nullptr;
    QLabel *lCaisse = nullptr;
    QLabel *lTresor = nullptr;

    void Print();
    void Correct();

protected:
    void prepare() override;
    void applyControlRule() override;

private:
    void showAccounts();
};
