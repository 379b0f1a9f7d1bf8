/*
 * Builds and runs a dialog that shows, for a chosen date, the receipts, expenses and balance of
 * the cash box and of the treasury, plus a row that adds the two accounts together. The
 * constructor lays out a 3×3 grid of labels below a row-title column and a header row, and keeps
 * each label in a member pointer. prepare sets the date to today and calls Calculer. Calculer
 * first blanks the grid, then fills it through showTotals with the totals that dm() reports for
 * each account at that date. F5 and F6, or their buttons, run Calculer and Historique, and
 * Historique opens the ledger window modally.
 */
#include "USolde_Comptes.h"

#include "Clock.h"
#include "Formats.h"
#include "Treasury.h"
#include "UHelpers.h"
#include "UHistorique.h"
#include "UiServices.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmSolde_Comptes::TfrmSolde_Comptes(TDM &dm, AppState &state, QWidget *parent) : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmSolde_Comptes"));
    setWindowTitle(QStringLiteral("Soldes des Comptes"));
    rememberPlacement = true;

    edDateSld = new QDateEdit(this);
    edDateSld->setObjectName(QStringLiteral("edDateSld"));
    // Uses the same display format as the program's other dates.
    edDateSld->setDisplayFormat(QLatin1String(Formats::DateFormat));
    edDateSld->setCalendarPopup(true);
    btnHisto = CommandButton(this, "btnHisto", QStringLiteral("Historique (F6)"), QString());
    btnCalc = CommandButton(this, "btnCalc", QStringLiteral("Calculer (F5)"), QString());
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());

    auto *table = new QGridLayout;
    const QStringList columns{QStringLiteral("Total Recettes"), QStringLiteral("Total Dépenses"), QStringLiteral("S o l d e s ")};
    const QStringList rows{QStringLiteral("Caisse"), QStringLiteral("Tresor "), QStringLiteral("Total General ")};
    QFont bold = font();
    bold.setBold(true);
    // Header titles go in grid row 0, from column 1 onward, because column 0 holds the row titles.
    for (int c = 0; c < 3; ++c) {
        auto *title = new QLabel(columns[c], this);
        title->setAlignment(Qt::AlignCenter);
        title->setFont(bold);
        table->addWidget(title, 0, c + 1);
    }
    // Maps each grid position to the member pointer it fills: rows are cash box, treasury and
    // total, columns are receipts, expenses and balance. For example, cells[1][2] is mtSldBnq,
    // placed at grid row 2, column 3. names has the same shape and gives each label its object
    // name.
    QLabel **cells[3][3] = {{&mtRecCaisse, &mtDepCaisse, &mtSldCaisse}, {&mtRecBnq, &mtDepBnq, &mtSldBnq}, {&lTotRec_G, &lTotDep_G, &lSolde_G}};
    const char *names[3][3] = {{"mtRecCaisse", "mtDepCaisse", "mtSldCaisse"}, {"mtRecBnq", "mtDepBnq", "mtSldBnq"}, {"lTotRec_G", "lTotDep_G", "lSolde_G"}};
    for (int r = 0; r < 3; ++r) {
        auto *title = new QLabel(rows[r], this);
        title->setFont(bold);
        table->addWidget(title, r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto *cell = new QLabel(this);
            cell->setObjectName(QLatin1String(names[r][c]));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setMinimumWidth(130);
            cell->setFrameShape(QFrame::Panel);
            cell->setFrameShadow(QFrame::Sunken);
            // Only the total row is bold.
            if (r == 2)
                cell->setFont(bold);
            table->addWidget(cell, r + 1, c + 1);
            *cells[r][c] = cell;
        }
    }

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Solde au : "), this));
    top->addWidget(edDateSld);
    top->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHisto);
    buttons->addStretch(1);
    buttons->addWidget(btnCalc);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(table);
    layout->addLayout(buttons);
    // The base form's m_status sits at the bottom, below the buttons.
    layout->addWidget(m_status);

    connect(btnCalc, &QPushButton::clicked, this, &TfrmSolde_Comptes::Calculer);
    connect(btnHisto, &QPushButton::clicked, this, &TfrmSolde_Comptes::Historique);
    // Fermer rejects the dialog rather than accepting it.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSolde_Comptes::prepare()
{
    // Figures are computed as soon as the form opens, for today's date.
    edDateSld->setDate(Clock::today());
    Calculer();
}

void TfrmSolde_Comptes::showTotals(const TDM::AccountTotals &cash, const TDM::AccountTotals &treasury)
{
    const auto put = [](QLabel *l, Money m) { l->setText(Formats::formatMoney(m)); };
    put(mtRecCaisse, cash.in);
    put(mtDepCaisse, cash.out);
    put(mtSldCaisse, cash.balance());
    put(mtRecBnq, treasury.in);
    put(mtDepBnq, treasury.out);
    put(mtSldBnq, treasury.balance());
    // The total row adds the two accounts column by column: for example, cash receipts of 500 and
    // treasury receipts of 200 show 700.
    put(lTotRec_G, cash.in + treasury.in);
    put(lTotDep_G, cash.out + treasury.out);
    put(lSolde_G, cash.balance() + treasury.balance());
}

void TfrmSolde_Comptes::Calculer()
{
    BusyCursor busy;
    // Default totals are shown first, so stale figures do not stay visible while the new ones are
    // read.
    showTotals({}, {});
    // The blanked grid stays on screen for one second, and the busy cursor is held the whole time.
    ui().pause(1000);
    // Both accounts read at the chosen day, as every balance of the program is.
    const QDate day = edDateSld->date();
    // Each account's totals come from a separate call for the same day.
    showTotals(dm().AccountTotalsAt(Accounts::CashBox, day), dm().AccountTotalsAt(Accounts::Treasury, day));
    ui().pause(500);
}

void TfrmSolde_Comptes::Historique()
{
    // The ledger dialog lives on the stack with this form as its parent, and it is destroyed when
    // the modal run returns.
    TfrmHistorique ledger(dm(), state(), this);
    ui().execModal(&ledger);
}

void TfrmSolde_Comptes::keyPressEvent(QKeyEvent *event)
{
    // F5 and F6 do the same as the buttons whose captions name them. Every other key goes to the
    // base form.
    if (event->key() == Qt::Key_F5) {
        Calculer();
        return;
    }
    if (event->key() == Qt::Key_F6) {
        Historique();
        return;
    }
    TBaseForm::keyPressEvent(event);
}
