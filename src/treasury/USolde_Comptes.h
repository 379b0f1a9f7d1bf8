/*
 * Declares the account-balances form: a date edit, the Historique, Calculer and Fermer buttons,
 * and nine public labels holding receipts, expenses and balance per account and in total. Calculer
 * fills the labels through the private showTotals. prepare and keyPressEvent hook into the base
 * form's opening and key handling.
 */
#pragma once

#include "UBaseForms.h"
#include "UDM.h"

class QDateEdit;
class QLabel;
class QPushButton;

// The balances of the cash box and the treasury before a chosen day.
class TfrmSolde_Comptes : public TBaseForm
{
    Q_OBJECT
public:
    TfrmSolde_Comptes(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QDateEdit *edDateSld = nullptr;
    QPushButton *btnHisto = nullptr;
    QPushButton *btnCalc = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *mtRecCaisse = nullptr, *mtDepCaisse = nullptr, *mtSldCaisse = nullptr;
    QLabel *mtRecBnq = nullptr, *mtDepBnq = nullptr, *mtSldBnq = nullptr;
    QLabel *lTotRec_G = nullptr, *lTotDep_G = nullptr, *lSolde_G = nullptr;

    void Calculer();
    void Historique();

protected:
    void prepare() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showTotals(const TDM::AccountTotals &cash, const TDM::AccountTotals &treasury);
};
