/*
 * Edits fund transfers between the cash box and the treasury, each transfer carrying a count of
 * notes and coins. The record window drives the cycle: displayRow fills the fields and the grid
 * from a row and its stored breakdown, and checks validates before saving. insertRow or updateRow
 * then write the transfer and replace its breakdown. A transfer whose id is missing or shared is
 * neither edited nor deleted, through ChangeAllowed. The amount of the row last shown is kept for
 * printing the deposit sheet.
 */
#include "UMvt_Fonds.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "MoneyEdit.h"
#include "MoneyGrid.h"
#include "UCalendar.h"
#include "UDM.h"
#include "UHelpers.h"
#include "URptFiche_Vcr.h"
#include "UiServices.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Table = QStringLiteral("F_TRANS_FONDS");
}

// The order must follow the account codes, because a combo's index is stored as CPT_DEP or CPT_REC
// and read back as the index: 0 for the cash box, 1 for the treasury.
QStringList AccountListItems()
{
    return {QStringLiteral("C A I S S E"), QStringLiteral("T R E S O R")};
}

TfrmMvt_Fonds::TfrmMvt_Fonds(TDM &dm, AppState &state, QWidget *parent) : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmMvt_Fonds"));
    setWindowTitle(QStringLiteral("Transfert de fonds"));
    sql = QStringLiteral("SELECT * FROM F_TRANS_FONDS ORDER BY DATE_MVT DESC");
    idField = QStringLiteral("ID_MVT");
    // Only a clerk who may write in this menu item enters transfers.
    accessObject = QStringLiteral("mnTransFonds");
    generator = QStringLiteral("GEN_ID_TABLE");
    gated = false;
    shortcuts = false;
    showMode = false;
    fieldPanel = true;
    rememberPlacement = true;
    promptKind = Msg::Warning;
    savePromptText = QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?");
    savePromptStays = true;
    deleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer ce transfert ?");
    // Runs before the delete question, so a transfer that is gone or shares its id is refused
    // without asking.
    deletableBeforeAsking = [this](int id) { return ChangeAllowed(this->dm(), Table, id); };

    auto *panel = new QWidget(this);
    auto combo = [panel](const char *name) {
        auto *c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->addItems(AccountListItems());
        c->setCurrentIndex(-1);
        c->setMaximumWidth(160);
        return c;
    };
    cmbCpt_Dep = combo("cmbCpt_Dep");
    cmbCpt_Rec = combo("cmbCpt_Rec");
    edDate = new QLineEdit(panel);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setMaximumWidth(100);
    edDate->installEventFilter(this);
    btnDate = new QToolButton(panel);
    btnDate->setObjectName(QStringLiteral("btnDate"));
    AttachCalendar(edDate, btnDate, false);
    edMt = new TMoneyEdit(panel);
    edMt->setObjectName(QStringLiteral("edMt"));
    edMt->setMaximumWidth(130);
    lTotal = NewTotalLabel(this);

    auto *date = new QHBoxLayout;
    date->addWidget(edDate);
    date->addWidget(btnDate);
    date->addStretch(1);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Du compte : "), cmbCpt_Dep);
    form->addRow(QStringLiteral("Au compte : "), cmbCpt_Rec);
    form->addRow(QStringLiteral("Date : "), date);
    form->addRow(QStringLiteral("Montant : "), edMt);
    layoutWindow(panel);
    // The rows added next are placed by index in the column that layoutWindow built: the total at
    // 2 and the grid at 3. The grid alone takes the spare height, since the main panel's stretch
    // is set to 0.
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    column->setStretchFactor(pnlMain, 0);
    // The total stays readable in Browsing: it lies outside the field panel.
    auto *money = new QHBoxLayout;
    money->addWidget(new QLabel(QStringLiteral("Monnaie : "), this));
    money->addWidget(lTotal);
    money->addStretch(1);
    column->insertLayout(2, money);
    grdMoney = new TMoneyGrid(this);
    column->insertWidget(3, grdMoney, 1, Qt::AlignHCenter);
    connect(grdMoney, &TMoneyGrid::totalChanged, this, [this](Money total) { ShowTotal(lTotal, total); });

    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer la fiche de versement (stock)"));
    // Item 0 of the column is taken as the button row, and the print button goes just before the
    // menu button.
    auto *buttons = qobject_cast<QHBoxLayout *>(column->itemAt(0)->layout());
    buttons->insertWidget(buttons->indexOf(btnMenu), btnPrint);
    mnPrint = new QAction(QStringLiteral("Imprimer la fiche de versement (stock)"), this);
    popup->insertAction(mnClose, mnPrint);
    popup->insertSeparator(mnClose);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMvt_Fonds::PrintSheet);
    connect(mnPrint, &QAction::triggered, this, &TfrmMvt_Fonds::PrintSheet);

    priorNextOnly(QStringLiteral("Transfert précédent"), QStringLiteral("Transfert suivant"));
    nameSheetCommands(QStringLiteral("Nouveau transfert"), QStringLiteral("Supprimer le transfert"), QStringLiteral("Fermer"));
    resize(460, 300);
}

void TfrmMvt_Fonds::prepare()
{
    statusPanel(0)->setText(state().DatabaseUser);
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    // The grid's lines and the window height are set from the denominations before the base
    // preparation runs.
    grdMoney->load(dm());
    resize(width(), grdMoney->windowHeight());
    TRecordWindow::prepare();
}

void TfrmMvt_Fonds::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    // Kept apart from the amount field, so that printing uses the stored amount even while the
    // field is being edited.
    m_amount = v("MONTANT").isNull() ? Money() : v("MONTANT").toMoney();
    cmbCpt_Dep->setCurrentIndex(v("CPT_DEP").isNull() ? -1 : v("CPT_DEP").toInt());
    cmbCpt_Rec->setCurrentIndex(v("CPT_REC").isNull() ? -1 : v("CPT_REC").toInt());
    edDate->setText(Formats::formatDate(v("DATE_MVT").toDate()));
    edMt->setValue(m_amount);
    ShowTotal(lTotal, m_amount);
    // The counts are read from F_MONEY by the transfer's id, with the transfer owner type.
    grdMoney->showCounts(Breakdown::read(dm(), v("ID_MVT").toInt(), Accounts::TransferBreakdown));
    grdMoney->setCurrentCell(0, 0);
}

void TfrmMvt_Fonds::clearFields()
{
    cmbCpt_Dep->setCurrentIndex(-1);
    cmbCpt_Rec->setCurrentIndex(-1);
    edDate->clear();
    edMt->setValue(Money());
    // Outside Browsing the counts stay, because setDefaults relies on them. Only when there is no
    // row to show are the counts and the total emptied.
    if (mode() == Browsing) {
        // No transfer to show.
        m_amount = Money();
        grdMoney->clearCounts();
        ShowTotal(lTotal, std::nullopt);
    }
}

void TfrmMvt_Fonds::setDefaults()
{
    // The counts of the transfer shown before stay as a starting point.
    edDate->setText(Formats::formatDate(Clock::today()));
    // The total shows what the retained counts already add up to.
    ShowTotal(lTotal, grdMoney->runningTotal());
}

QWidget *TfrmMvt_Fonds::focusOnAdd() const
{
    return cmbCpt_Dep;
}

QWidget *TfrmMvt_Fonds::focusOnEdit() const
{
    // The grid's current cell is set on the first count so that editing there starts at the top,
    // even though focus itself goes to the first combo.
    grdMoney->setCurrentCell(0, TMoneyGrid::ColCount);
    return cmbCpt_Dep;
}

QList<QWidget *> TfrmMvt_Fonds::fields() const
{
    return {cmbCpt_Dep, cmbCpt_Rec, edDate, edMt};
}

void TfrmMvt_Fonds::applyControlRule()
{
    TRecordWindow::applyControlRule();
    const bool browsing = mode() == Browsing;
    // The navigator works only while browsing a shown row of a non-empty list. In any other mode
    // the counts can be typed.
    MyNavigator->setEnabled(browsing && shownId != -1 && rowCount() > 0);
    grdMoney->setEditable(!browsing);
}

bool TfrmMvt_Fonds::editAllowed()
{
    return ChangeAllowed(dm(), Table, shownId);
}

bool TfrmMvt_Fonds::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edDate && event->type() == QEvent::MouseButtonDblClick) {
        DateDoubleClicked();
        return true;
    }
    return TRecordWindow::eventFilter(watched, event);
}

void TfrmMvt_Fonds::DateDoubleClicked()
{
    edDate->setText(edDate->text().trimmed());
    // An empty date is filled with today at once; a date already present is replaced only after a
    // yes.
    if (edDate->text().isEmpty()
        || ShowMessageDialog(QStringLiteral("Remplacer la date par la date du jour ?"), Msg::Confirmation, Msg::YesNo) == Msg::mrYes)
        edDate->setText(Formats::formatDate(Clock::today()));
}

bool TfrmMvt_Fonds::checks()
{
    // Each check stops at the first failure and focuses the control concerned, so the accounts are
    // checked before the date, the amount and the counts.
    if (cmbCpt_Dep->currentIndex() < 0)
        return refuse(QStringLiteral("Le compte dépense est manquant !"), cmbCpt_Dep);
    if (cmbCpt_Rec->currentIndex() < 0)
        return refuse(QStringLiteral("Le compte recette est manquant !"), cmbCpt_Rec);
    // The same index means the same account, so a transfer from an account to itself is refused.
    if (cmbCpt_Dep->currentIndex() == cmbCpt_Rec->currentIndex())
        return refuse(QStringLiteral("Le compte dépense doit être différent du compte recette !"), cmbCpt_Dep);
    const QDate date = Formats::parseDate(edDate->text());
    if (!date.isValid())
        return refuse(QStringLiteral("La date du mouvement est incorrecte !"), edDate);
    if (date.year() != state().FiscalYear)
        return refuse(QStringLiteral("La date du mouvement ne correspond pas à l'exercice en cours !"), edDate);
    const std::optional<Money> amount = edMt->value();
    // An amount that cannot be read is refused in the same way as zero.
    if (!amount || amount->isZero())
        return refuse(QStringLiteral("Le montant doit être différente de 0 !"), edMt);
    const Breakdown::Check counted = grdMoney->check();
    if (counted.badLine >= 0)
        return refuse(QStringLiteral("Valeur Incorrecte ou inférieure à zéro !"), grdMoney);
    // The counted total is shown before the comparison, so on a mismatch the user sees both
    // figures. Example: an amount of 1500 with three 500s passes, while two 500s are refused
    // against 1000.
    ShowTotal(lTotal, counted.total);
    if (*amount != counted.total)
        return refuse(QStringLiteral("Le montant du transfert est différent du total de la monnaie !"), edMt);
    return true;
}

TransferEntry TfrmMvt_Fonds::entry() const
{
    // value_or only matters if entry is called before checks, which refuses a missing amount.
    return {cmbCpt_Dep->currentIndex(), cmbCpt_Rec->currentIndex(), Formats::parseDate(edDate->text()), edMt->value().value_or(Money())};
}

void TfrmMvt_Fonds::insertRow(int id)
{
    Transfers::insert(dm(), id, entry());
    // Written right after the transfer, under the same id and the transfer owner type, replacing
    // any older counts.
    Breakdown::write(dm(), id, Accounts::TransferBreakdown, grdMoney->denominations(), grdMoney->counts());
}

void TfrmMvt_Fonds::updateRow(int id)
{
    Transfers::update(dm(), id, entry());
    // Update rewrites the breakdown as well, so counts cleared in the grid disappear from F_MONEY.
    Breakdown::write(dm(), id, Accounts::TransferBreakdown, grdMoney->denominations(), grdMoney->counts());
}

void TfrmMvt_Fonds::deleteRow(int id)
{
    Transfers::remove(dm(), id);
}

// shownId and m_amount describe the row last displayed, not any unsaved edits.
void TfrmMvt_Fonds::PrintSheet()
{
    // With no transfer shown the sheet is all zeros.
    TfrmRptFiche_Vcr::Preview(dm(), state(), shownId, m_amount, this);
}
