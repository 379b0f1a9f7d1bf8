/*
 * Runs one record window over the F_MVT movements of a single account and direction, both fixed at
 * construction and bound into the query through recordParams. The base TRecordWindow drives the
 * cycle: it shows a row through displayRow, clears or sets defaults when adding, validates with
 * checks, then writes through insertRow, updateRow or deleteRow, which pass a MovementEntry to
 * Movements. Only the cash-box variant builds the money grid and total label, and every grid step
 * tests grdMoney first, so the treasury variant skips counting. For the cash box the amount must
 * equal the counted notes and coins, whose breakdown is saved under the movement's id.
 */
#include "URetrait_Verse.h"

#include "AppState.h"
#include "Errors.h"
#include "FbValue.h"
#include "Formats.h"
#include "MoneyEdit.h"
#include "MoneyGrid.h"
#include "UCalendar.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Picks the menu item whose access rights govern the window; any account other than CashBox takes
// the treasury names, and any direction other than Deposit takes the withdrawal names.
const char *menuItem(int account, int direction)
{
    if (account == Accounts::CashBox)
        return direction == Accounts::Deposit ? "mnVrs_C" : "mnRetrait_C";
    return direction == Accounts::Deposit ? "mnVrs_T" : "mnRetrait_T";
}

} // namespace

TfrmRetrait_Verse::TfrmRetrait_Verse(TDM &dm, AppState &state, int account, int direction, QWidget *parent)
    : TRecordWindow(dm, state, parent), m_account(account), m_direction(direction)
{
    const bool cash = account == Accounts::CashBox;
    const bool deposit = direction == Accounts::Deposit;
    setObjectName(cash ? QStringLiteral("frmRetrait_Verse_C") : QStringLiteral("frmRetrait_Verse_T"));
    setWindowTitle(word() + (cash ? QStringLiteral(" - Caisse") : QStringLiteral(" - Tresor")));
    // Rows come oldest first, and TYPE_CPT and TYPE_MVT are filled from recordParams, so a window
    // lists only its own account's movements in its own direction.
    sql = QStringLiteral("SELECT * FROM F_MVT WHERE (TYPE_CPT=:TYPE_CPT) AND (TYPE_MVT=:TYPE_MVT) ORDER BY DATE_MVT");
    idField = QStringLiteral("ID_MVT");
    accessObject = QLatin1String(menuItem(account, direction));
    generator = QStringLiteral("GEN_ID_RD");
    useSheetVariations();
    // The base window runs this F_MVT rule for the id before it asks the user to confirm a
    // deletion.
    deletableBeforeAsking = [this](int id) { return ChangeAllowed(this->dm(), QStringLiteral("F_MVT"), id); };

    auto *panel = new QWidget(this);
    edDateMvt = new QLineEdit(panel);
    edDateMvt->setObjectName(QStringLiteral("edDateMvt"));
    edDateMvt->setMaximumWidth(100);
    btnCalend = new QToolButton(panel);
    btnCalend->setObjectName(QStringLiteral("btnCalend"));
    AttachCalendar(edDateMvt, btnCalend);
    edMontant = new TMoneyEdit(panel);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    edNota = new QLineEdit(panel);
    edNota->setObjectName(QStringLiteral("edNota"));
    edNota->setMaxLength(60);
    lTypeMvt = SheetTitleLabel(this, "lTypeMvt", deposit ? QStringLiteral("VERSEMENT") : QStringLiteral("RETRAIT"));

    auto *date = new QHBoxLayout;
    date->addWidget(edDateMvt);
    date->addWidget(btnCalend);
    date->addStretch(1);
    auto *amount = new QHBoxLayout;
    amount->addWidget(edMontant);
    if (cash) {
        // The total stays readable in Browsing: it lies outside the field panel.
        lTotal = NewTotalLabel(this);
        amount->addWidget(lTotal);
    }
    amount->addStretch(1);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Date : "), date);
    form->addRow(QStringLiteral("Montant : "), amount);
    form->addRow(QStringLiteral("Notes : "), edNota);
    layoutWindow(panel);
    // The base layout is a vertical column: the banner goes in at position 1 and the grid at 3.
    // pnlMain gets no stretch, so extra height goes to the grid.
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    column->insertWidget(1, lTypeMvt);
    column->setStretchFactor(pnlMain, 0);
    if (cash) {
        grdMoney = new TMoneyGrid(this);
        column->insertWidget(3, grdMoney, 1, Qt::AlignHCenter);
        // Any edit in the grid refreshes the total label at once, whatever the amount field holds.
        connect(grdMoney, &TMoneyGrid::totalChanged, this, [this](Money total) { ShowTotal(lTotal, total); });
    }

    const QString noun = word().toLower();
    priorNextOnly(word() + QStringLiteral(" précédent"), word() + QStringLiteral(" suivant"));
    nameSheetCommands(QStringLiteral("Ajouter un nouveau ") + noun, QStringLiteral("Supprimer le ") + noun, QStringLiteral("Fermer cet écran"));
    resize(460, 260);
}

QString TfrmRetrait_Verse::word() const
{
    return m_direction == Accounts::Deposit ? QStringLiteral("Versement") : QStringLiteral("Retrait");
}

fb::Params TfrmRetrait_Verse::recordParams() const
{
    return {{QStringLiteral("TYPE_CPT"), m_account}, {QStringLiteral("TYPE_MVT"), m_direction}};
}

void TfrmRetrait_Verse::prepare()
{
    // The grid is loaded before the base prepare runs, and windowHeight is read only after loading
    // because it depends on the lines just loaded.
    if (grdMoney) {
        grdMoney->load(dm());
        // Every line shows without scrolling.
        resize(width(), grdMoney->windowHeight());
    }
    TRecordWindow::prepare();
}

void TfrmRetrait_Verse::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    // Each field is found by name in the result set, so the column order of SELECT * does not
    // matter.
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    edDateMvt->setText(Formats::formatDate(v("DATE_MVT").toDate()));
    // A null amount is shown as zero.
    const Money amount = v("MONTANT").isNull() ? Money() : v("MONTANT").toMoney();
    edMontant->setValue(amount);
    edNota->setText(v("NOTA").toString().trimmed());
    if (grdMoney) {
        // The label shows the stored amount, while the grid is refilled from the breakdown saved
        // for this movement's id.
        ShowTotal(lTotal, amount);
        grdMoney->showCounts(Breakdown::read(dm(), v("ID_MVT").toInt(), Accounts::MovementBreakdown));
    }
}

void TfrmRetrait_Verse::clearFields()
{
    edDateMvt->clear();
    edMontant->setValue(Money());
    edNota->clear();
    if (grdMoney) {
        grdMoney->clearCounts();
        // A cleared window passes no total at all, whereas setDefaults shows zero for a new
        // movement.
        ShowTotal(lTotal, std::nullopt);
    }
}

void TfrmRetrait_Verse::setDefaults()
{
    // The date is not filled in: the clerk types the day of the slip.
    if (grdMoney)
        ShowTotal(lTotal, Money());
}

QWidget *TfrmRetrait_Verse::focusOnAdd() const
{
    return edDateMvt;
}

QWidget *TfrmRetrait_Verse::focusOnEdit() const
{
    if (grdMoney)
        grdMoney->setCurrentCell(0, TMoneyGrid::ColCount);
    return edDateMvt;
}

QList<QWidget *> TfrmRetrait_Verse::fields() const
{
    return {edDateMvt, edMontant, edNota};
}

void TfrmRetrait_Verse::applyControlRule()
{
    TRecordWindow::applyControlRule();
    if (grdMoney)
        grdMoney->setEditable(mode() != Browsing);
}

bool TfrmRetrait_Verse::editAllowed()
{
    // shownId is the movement on screen, and deletion is checked against the same F_MVT rule.
    return ChangeAllowed(dm(), QStringLiteral("F_MVT"), shownId);
}

bool TfrmRetrait_Verse::checks()
{
    const QString w = word();
    // Each check stops the save at the first failure and passes refuse the widget to return to.
    // The year test refuses only later years, so a date in an earlier year passes.
    const QDate date = Formats::parseDate(edDateMvt->text());
    if (!date.isValid())
        return refuse(QStringLiteral("La Date du %1 est incorrecte !").arg(w), edDateMvt);
    // A later year's movement would be carried by no closing: it belongs to that year's file.
    if (date.year() > state().FiscalYear)
        return refuse(QStringLiteral("La date du mouvement ne correspond pas à l'exercice en cours !"), edDateMvt);
    // An empty amount field gives no value and is refused in the same way as zero or a negative
    // amount.
    const std::optional<Money> amount = edMontant->value();
    if (!amount || *amount <= Money())
        return refuse(QStringLiteral("Le Montant du %1 doit être supérieur à zéro !").arg(w), edMontant);
    // The trimmed notes are written back, so the check below and the saved entry see the same
    // text.
    edNota->setText(edNota->text().trimmed());
    try {
        // fb::ascii reports a problem with the notes by throwing AppError, and its message becomes
        // the refusal.
        fb::ascii(edNota->text(), 60);
    } catch (const AppError &e) {
        return refuse(e.message(), edNota);
    }
    if (grdMoney) {
        const Breakdown::Check counted = grdMoney->check();
        // A non-negative badLine marks a line with a wrong or negative count.
        if (counted.badLine >= 0)
            return refuse(QStringLiteral("Valeur Incorrecte ou inférieure à zéro !"), grdMoney);
        ShowTotal(lTotal, counted.total);
        // Example: an amount of 1500 passes only if the counted lines total exactly 1500; a count
        // totalling 1000 refuses the save on the amount field.
        if (*amount != counted.total)
            return refuse(QStringLiteral("Le Montant du %1 est différent du total de la monnaie !").arg(w), edMontant);
    }
    return true;
}

MovementEntry TfrmRetrait_Verse::entry() const
{
    // An empty amount becomes zero here, but checks has already refused that case before any save.
    return {Formats::parseDate(edDateMvt->text()), edMontant->value().value_or(Money()), edNota->text().trimmed()};
}

void TfrmRetrait_Verse::writeBreakdown(int id)
{
    // Treasury movements have no grid and save no breakdown.
    if (grdMoney)
        Breakdown::write(dm(), id, Accounts::MovementBreakdown, grdMoney->denominations(), grdMoney->counts());
}

void TfrmRetrait_Verse::insertRow(int id)
{
    // Account and direction are given only on insert; update is not passed them, so they stay as
    // first stored.
    Movements::insert(dm(), id, m_account, m_direction, entry());
    // The breakdown is written after the movement row, under the same id.
    writeBreakdown(id);
}

void TfrmRetrait_Verse::updateRow(int id)
{
    Movements::update(dm(), id, entry());
    writeBreakdown(id);
}

void TfrmRetrait_Verse::deleteRow(int id)
{
    Movements::remove(dm(), id);
}
