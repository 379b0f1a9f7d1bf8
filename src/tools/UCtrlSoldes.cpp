/*
 * Lists the detainees whose stored balance disagrees with the balance of their operations, from
 * BalanceCheck::ListSql, with stored, computed and difference columns, and corrects them on
 * request. prepare shows the fiscal year and the cash box and treasury balances, then loads the
 * list. It announces that everything is correct when no row comes back. Correct recomputes the
 * balances in one transaction and requeries, so the list then shows only what still disagrees.
 */
#include "UCtrlSoldes.h"

#include "AppState.h"
#include "BalanceCheck.h"
#include "Clock.h"
#include "Errors.h"
#include "FiscalYears.h"
#include "Formats.h"
#include "Treasury.h"
#include "UDM.h"
#include "UHelpers.h"
#include "URptDyn_List.h"
#include "UiServices.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

TfrmCtrlSoldes::TfrmCtrlSoldes(TDM &dm, AppState &state, QWidget *parent) : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmCtrlSoldes"));
    setWindowTitle(QStringLiteral("Contrôle des soldes"));
    accessObject = QStringLiteral("mnCtrlSoldes");
    idField = QStringLiteral("ID_DET");
    sql = QLatin1String(BalanceCheck::ListSql);
    countPanel = 2;
    countWord = QStringLiteral(" solde(s) à corriger");
    grdList->setObjectName(QStringLiteral("grdCtrlSoldes"));
    // A factory: each call returns a formatter bound to one field name, which looks the column up
    // by name on every row, so the column order of ListSql does not matter.
    const auto money = [](const char *field) {
        return [field](const fb::ResultSet &rows, const std::vector<fb::Value> &row) {
            return Formats::formatMoney(row[size_t(rows.indexOf(QLatin1String(field)))].toMoney());
        };
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QFont bold;
    bold.setBold(true);
    addColumns({GridColumn{QStringLiteral("NO_ECROU"), QStringLiteral("N° Ecrou"), 90, Qt::AlignCenter, bold, {}, {}},
                GridColumn{QStringLiteral("NOM_AR"), QStringLiteral("Nom et prénoms "), 240, Qt::AlignCenter, ArabicFont(16), {}, {}},
                GridColumn{QStringLiteral("STORED"), QStringLiteral("Solde enregistré"), 130, right, {}, {}, money("STORED")},
                GridColumn{QStringLiteral("FROM_ROWS"), QStringLiteral("Solde des opérations"), 140, right, {}, {}, money("FROM_ROWS")},
                GridColumn{QStringLiteral("DIFFERENCE"), QStringLiteral("Différence"), 120, right, bold, {}, money("DIFFERENCE")}});
    // Only the name column, at index 1, takes the extra width when the window grows.
    grdList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    btnPrint = listOnly();
    btnCorriger = CommandButton(this, "btnCorriger", QStringLiteral("Corriger"),
                                QStringLiteral("Donner à chaque détenu de la liste le solde de ses opérations"));
    lCaisse = new QLabel(this);
    lCaisse->setObjectName(QStringLiteral("lCaisse"));
    lTresor = new QLabel(this);
    lTresor->setObjectName(QStringLiteral("lTresor"));

    auto *accounts = new QWidget(this);
    auto *accountsLayout = new QHBoxLayout(accounts);
    accountsLayout->setContentsMargins(0, 0, 0, 0);
    accountsLayout->addWidget(lCaisse);
    accountsLayout->addSpacing(30);
    accountsLayout->addWidget(lTresor);
    accountsLayout->addStretch(1);
    layoutWindow(accounts, {btnPrint, btnCorriger});
    resize(820, 480);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmCtrlSoldes::Print);
    connect(btnCorriger, &QPushButton::clicked, this, &TfrmCtrlSoldes::Correct);
}

void TfrmCtrlSoldes::prepare()
{
    // Status panel 1 shows the fiscal year the list is computed for.
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    showAccounts();
    // The account labels are filled before the base class loads the list.
    TListWindow::prepare();
    if (rowCount() == 0)
        ShowInfoBox(QStringLiteral("Tous les soldes sont justes."));
}

void TfrmCtrlSoldes::showAccounts()
{
    // Computed from the movements, never stored: nothing to correct there.
    const QDate tomorrow = Clock::today().addDays(1);
    // The label names today while the balance is asked for the next day; trimmed() removes any
    // spaces around the formatted amount.
    lCaisse->setText(QStringLiteral("Caisse au %1 : %2").arg(Formats::formatDate(Clock::today()),
                                                            Formats::formatMoney(dm().AccountBalanceAt(Accounts::CashBox, tomorrow)).trimmed()));
    lTresor->setText(QStringLiteral("Trésor au %1 : %2").arg(Formats::formatDate(Clock::today()),
                                                            Formats::formatMoney(dm().AccountBalanceAt(Accounts::Treasury, tomorrow)).trimmed()));
}

void TfrmCtrlSoldes::applyControlRule()
{
    // The base class runs first; both buttons are then disabled for an empty list, so neither
    // Print nor Correct can start from the buttons with nothing listed.
    TListWindow::applyControlRule();
    btnPrint->setEnabled(rowCount() > 0);
    btnCorriger->setEnabled(rowCount() > 0);
}

void TfrmCtrlSoldes::Print()
{
    if (rowCount() > 0)
        PrintGridAsList(grdList, QStringLiteral("Contrôle des soldes"));
}

void TfrmCtrlSoldes::Correct()
{
    try {
        // guardWrite throws SilentAbort when writing is not allowed here; the correction then
        // stops without a further message.
        guardWrite();
    } catch (const SilentAbort &) {
        return;
    }
    const int count = rowCount();
    if (count == 0)
        return;
    // The count in the question is the number of listed rows; RecomputeBalances is given only the
    // connection, not the list.
    if (ShowMessageDialog(QStringLiteral("Donner à %1 détenu(s) le solde de leurs opérations ?").arg(count), Msg::Confirmation, Msg::YesNo) != Msg::mrYes)
        return;
    {
        BusyCursor busy;
        // Transaction and busy cursor end with this block; when CommitOrRestore fails, the
        // function returns without requerying.
        fb::Transaction transaction(dm().MAIN_DB);
        FiscalYears::RecomputeBalances(dm().MAIN_DB);
        if (!dm().CommitOrRestore(transaction))
            return;
    }
    // The requery shows what still disagrees; an empty list confirms every balance now matches its
    // operations.
    Requery();
    if (rowCount() == 0)
        ShowInfoBox(QStringLiteral("Tous les soldes sont justes."));
}
