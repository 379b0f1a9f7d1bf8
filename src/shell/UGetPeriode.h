#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TClearingComboBox;
class TDM;
struct AppState;

// The period chosen last in this run, whichever window asked for it.
struct SharedPeriod
{
    QDate start;
    QDate end;
    int establishment = -1;
};
SharedPeriod &sharedPeriod();

// Asks for a period (two dates or a month of the fiscal year) and, when the
// caller wants it, an establishment; the answer goes to the shared period.
class TfrmGetPeriode : public QDialog
{
    Q_OBJECT
public:
    TfrmGetPeriode(TDM &dm, AppState &state, const QString &heading, bool withEstablishment, QWidget *parent = nullptr);

    QLabel *lReport = nullptr;
    QLineEdit *DateDeb = nullptr;
    QLineEdit *DateFin = nullptr;
    QToolButton *btnDateD = nullptr;
    QToolButton *btnDateF = nullptr;
    QComboBox *cmbMois = nullptr;
    TClearingComboBox *cmbEtab = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnClose = nullptr;

    void Ok();

private:
    void datesEdited();
    void monthChosen();

    AppState &m_state;
};
