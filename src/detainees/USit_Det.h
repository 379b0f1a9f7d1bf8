#pragma once

#include "UBaseForms.h"

#include "Statement.h"

class QLabel;
class QLineEdit;
class QToolButton;

// A detainee's account over a period: opening balance, receipts and
// expenses with a running balance, totals; printed as "SITUATION PAR DETENU".
class TfrmSit_Det : public TBaseForm
{
    Q_OBJECT
public:
    TfrmSit_Det(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLineEdit *edIdDet = nullptr;  // the registration number typed
    QToolButton *btnGetDet = nullptr;
    QLabel *lNoEcrou = nullptr;
    QLabel *lNom = nullptr;
    QLineEdit *DateDeb = nullptr;
    QLineEdit *DateFin = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    QTableView *grdSit = nullptr;
    TQueryModel *model = nullptr;
    QLabel *lTotalRec = nullptr;
    QLabel *lTotalDep = nullptr;
    QLabel *lSolde = nullptr;
    QLabel *lSoldeBrut = nullptr;

    // The detainee given by the caller.
    void setDetainee(int id);
    int detainee() const { return m_detainee; }
    void Build();
    void Print();
    void ChooseDetainee();
    const StatementResult &statement() const { return m_statement; }

protected:
    void prepare() override;
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void numberTyped();
    bool periodAccepted();
    void updateCommands();
    QString settingsFile() const;

    int m_detainee = -1;
    StatementResult m_statement;
    bool m_built = false;
};
