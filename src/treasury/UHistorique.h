/*
 * Declares the ledger window. Its filters and commands are public widgets, and Ok and Print are
 * its two actions. The private helpers check the period, fill the grid and switch printing on or
 * off, while prepare and done read and write the saved filters.
 */
#pragma once

#include "UBaseForms.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

// The ledger of one account over a period, with its running balance.
class TfrmHistorique : public TBaseForm
{
    Q_OBJECT
public:
    TfrmHistorique(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QDateEdit *edDateD = nullptr;
    QDateEdit *edDateF = nullptr;
    QComboBox *cmbCompte = nullptr;
    QLabel *lTotal = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnMenu = nullptr;
    QPushButton *btnClose = nullptr;
    QMenu *popup = nullptr;
    QAction *mnShow = nullptr;
    QAction *mnPrint = nullptr;
    QAction *mnClose = nullptr;
    QTableView *grdHisto = nullptr;
    TQueryModel *model = nullptr;

    void Ok();
    void Print();

protected:
    void prepare() override;
    void done(int result) override;

private:
    QString settingsFile() const;
    bool periodAccepted();
    void showLines(bool computed);
    void setPrintable(bool printable);
};
