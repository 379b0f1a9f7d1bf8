/*
 * Runs the entry sheet of one type code of one operation kind, receipt or expense, on top of the
 * record-window base. The constructor builds the statement that selects that code's rows by date;
 * recordParams binds the code. The base's callbacks then fill or clear the fields, pick defaults
 * on add, vet a save in checks, and hand insert, update and delete to Operations with an entry
 * built from the fields. Two detainee ids are shared: m_shownDetainee is the one stored on the
 * displayed row, and m_detainee is the one now chosen. m_held, taken in editAllowed, is what
 * checks lets an expense reuse.
 */
#include "UOperation.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "MoneyEdit.h"
#include "UCalendar.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UListDet.h"
#include "UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmOperation::TfrmOperation(TDM &dm, AppState &state, const OperationKind &kind, int code, QWidget *parent)
    : TRecordWindow(dm, state, parent), m_kind(kind), m_code(code)
{
    // The kind's expense flag picks every object name, title and delete question that differs
    // between the two sheets.
    const bool expense = kind.expense;
    setObjectName(expense ? QStringLiteral("frmDep") : QStringLiteral("frmRecette"));
    setWindowTitle((expense ? QStringLiteral("Dépense : ") : QStringLiteral("Recette : ")) + kind.label(code));
    // Only the rows whose type column equals this sheet's code, in date order; :CODE is bound from
    // m_code by recordParams.
    sql = QStringLiteral("SELECT * FROM %1 WHERE %2=:CODE ORDER BY %3")
              .arg(QLatin1String(kind.table), QLatin1String(kind.typeColumn), QLatin1String(kind.dateColumn));
    idField = QLatin1String(kind.idColumn);
    // Rights are looked up through the menu item of this type, so each type has its own access.
    accessObject = kind.menuObject(code);
    generator = QStringLiteral("GEN_ID_RD");
    useSheetVariations();
    if (expense)
        deleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer cette dépense ?");
    // The refusals that need no question come before it.
    deletableBeforeAsking = [this](int) {
        if (m_kind.isProtected(m_code)) {
            ShowInfoBox(m_kind.deleteRefusal());
            return false;
        }
        return !refuseForLeft(m_shownDetainee, QStringLiteral("Suppression impossible."));
    };

    auto *panel = new QWidget(this);
    edIdDet = new QLineEdit(panel);
    edIdDet->setObjectName(QStringLiteral("edIdDet"));
    // The id is set only through showDetainee, by the picker or a displayed row, never typed.
    edIdDet->setReadOnly(true);
    edIdDet->setFocusPolicy(Qt::NoFocus);
    edIdDet->setMaximumWidth(70);
    edIdDet->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(192, 192, 192); color: grey; }"));
    lNoEcrou = new QLabel(panel);
    lNoEcrou->setObjectName(QStringLiteral("lNoEcrou"));
    lNoEcrou->setAlignment(Qt::AlignCenter);
    QFont bold = lNoEcrou->font();
    bold.setBold(true);
    lNoEcrou->setFont(bold);
    lNom = new QLabel(panel);
    lNom->setObjectName(QStringLiteral("lNom"));
    lNom->setFont(ArabicFont(18));
    lNom->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    btnGetDet = new QToolButton(panel);
    btnGetDet->setObjectName(QStringLiteral("btnGetDet"));
    btnGetDet->setText(QStringLiteral("..."));
    edDate = new QLineEdit(panel);
    edDate->setObjectName(expense ? QStringLiteral("edDateDep") : QStringLiteral("edDateRec"));
    btnDate = new QToolButton(panel);
    btnDate->setObjectName(expense ? QStringLiteral("btnDateDep") : QStringLiteral("btnDateRec"));
    // The button opens a calendar that writes its date into edDate.
    AttachCalendar(edDate, btnDate);
    edMontant = new TMoneyEdit(panel);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    edNota = new QLineEdit(panel);
    edNota->setObjectName(QStringLiteral("edNota"));
    edNota->setMaxLength(60);
    // The title shows the type's label, trimmed, and is placed under the window's first layout
    // item below.
    lType = SheetTitleLabel(this, expense ? "lTypeDep" : "lTypeRec", kind.label(code).trimmed());

    auto *who = new QHBoxLayout;
    who->addWidget(edIdDet);
    who->addWidget(lNoEcrou);
    who->addWidget(btnGetDet);
    auto *date = new QHBoxLayout;
    date->addWidget(edDate);
    date->addWidget(btnDate);
    date->addStretch(1);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Détenu : "), who);
    form->addRow(QString(), lNom);
    form->addRow(QStringLiteral("Date : "), date);
    form->addRow(QStringLiteral("Montant : "), edMontant);
    form->addRow(QStringLiteral("N.B : "), edNota);
    layoutWindow(panel);
    // Index 1 puts the type title just after whatever layoutWindow placed first in the window's
    // vertical layout.
    qobject_cast<QVBoxLayout *>(layout())->insertWidget(1, lType);

    // Previous and Next only; the edit command is named as the sheet names it.
    priorNextOnly(QStringLiteral("Enregistrement précédent"), QStringLiteral("Enregistrement suivant"));
    nameSheetCommands(expense ? QStringLiteral("Ajouter une nouvelle dépense") : QStringLiteral("Ajouter une nouvelle recette"),
                      expense ? QStringLiteral("Supprimer la dépense") : QStringLiteral("Supprimer la recette"), QStringLiteral("Fermer cet écran"));
    resize(460, 300);

    // The picker stays usable only while adding or editing; applyControlRule disables it when
    // browsing.
    connect(btnGetDet, &QToolButton::clicked, this, &TfrmOperation::ChooseDetainee);
}

// Supplies the :CODE value that the statement built in the constructor expects.
fb::Params TfrmOperation::recordParams() const
{
    return {{QStringLiteral("CODE"), m_code}};
}

// Changes only m_detainee; the stored detainee is kept apart by the callers. A negative id blanks
// the number and the name. Otherwise GetDetaineeInfo must run first, since it fills the
// DetaineeInfo read on the next two lines.
void TfrmOperation::showDetainee(int id)
{
    m_detainee = id;
    edIdDet->setText(id >= 0 ? QString::number(id) : QString());
    if (id < 0) {
        lNoEcrou->clear();
        lNom->clear();
        return;
    }
    dm().GetDetaineeInfo(id);
    lNoEcrou->setText(dm().DetaineeInfo.RegistrationNo.trimmed());
    lNom->setText(dm().DetaineeInfo.ArabicName.trimmed());
}

// v fetches a column of the current row by its name, so the order of the selected columns does not
// matter.
void TfrmOperation::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    // The stored detainee is recorded before it is shown, so after a display both ids agree until
    // the picker changes one; a NULL ID_DET becomes -1.
    m_shownDetainee = v("ID_DET").isNull() ? -1 : v("ID_DET").toInt();
    showDetainee(m_shownDetainee);
    edDate->setText(Formats::formatDate(v(m_kind.dateColumn).toDate()));
    // A NULL amount shows as an empty Money.
    edMontant->setValue(v("MONTANT").isNull() ? Money() : v("MONTANT").toMoney());
    edNota->setText(v("NOTA").toString().trimmed());
}

// Both detainee ids are reset, so a blank sheet has no stored detainee for the delete and edit
// refusals to test.
void TfrmOperation::clearFields()
{
    m_shownDetainee = -1;
    showDetainee(-1);
    edDate->clear();
    edMontant->setValue(Money());
    edNota->clear();
}

// A new row holds nothing yet, so m_held is zero and an expense must be covered in full. The
// picker opens at once; if it is cancelled, m_detainee keeps its value and checks refuses one that
// is not positive.
void TfrmOperation::setDefaults()
{
    edDate->setText(Formats::formatDate(Clock::today()));
    m_held = Money();
    ChooseDetainee();
}

// The current detainee is passed to the picker as its starting choice; only a returned choice is
// shown.
void TfrmOperation::ChooseDetainee()
{
    if (const auto chosen = PickDetainee(dm(), state(), m_detainee, this))
        showDetainee(chosen->id);
}

QWidget *TfrmOperation::focusOnAdd() const
{
    return edDate;
}

QWidget *TfrmOperation::focusOnEdit() const
{
    return edDate;
}

// The detainee is left out: it is set through btnGetDet, which applyControlRule enables on its
// own.
QList<QWidget *> TfrmOperation::fields() const
{
    return {edDate, edMontant, edNota};
}

// The base rule runs first, then the kind may forbid adding for this code, turning off both the
// button and the menu item.
void TfrmOperation::applyControlRule()
{
    TRecordWindow::applyControlRule();
    if (!m_kind.addAllowed(m_code)) {
        btnAdd->setEnabled(false);
        mnNew->setEnabled(false);
    }
    btnGetDet->setEnabled(mode() != Browsing);
}

bool TfrmOperation::addAllowed()
{
    return m_kind.addAllowed(m_code);
}

// Returns true only after showing the refusal; a missing detainee, 0 or below, is never refused
// here.
bool TfrmOperation::refuseForLeft(int detainee, const QString &action)
{
    // His exit paid his balance out and the closing will not carry it: his
    // rows stay as they were.
    if (detainee <= 0 || !Operations::detaineeHasLeft(dm(), detainee))
        return false;
    // The carriage return puts the action on its own line in the box.
    ShowInfoBox(QStringLiteral("Ce détenu a quitté l'établissement !\r") + action);
    return true;
}

// Refusals come in this order: protected type, then a detainee who has left. Only when both pass
// is the amount now on screen, still the stored one, saved in m_held; an empty amount counts as
// zero.
bool TfrmOperation::editAllowed()
{
    if (m_kind.isProtected(m_code)) {
        ShowInfoBox(m_kind.editRefusal());
        return false;
    }
    if (refuseForLeft(m_shownDetainee, QStringLiteral("Modification impossible.")))
        return false;
    m_held = edMontant->value().value_or(Money());
    return true;
}

// Each failed test returns refuse's result with the widget the message points to, and stops at the
// first failure. The order is: detainee, date format, date within the fiscal year, non-zero
// amount, then for an expense the detainee's balance.
bool TfrmOperation::checks()
{
    const QString noun = m_kind.noun();
    if (m_detainee <= 0 || edIdDet->text().isEmpty())
        return refuse(QStringLiteral("Le détenu est manquant !"), btnGetDet);
    const QDate date = Formats::parseDate(edDate->text());
    if (!date.isValid())
        return refuse(QStringLiteral("La Date de la %1 est incorrecte !").arg(noun), edDate);
    if (date.year() != state().FiscalYear)
        return refuse(QStringLiteral("La Date de la %1 ne correspond pas à l'exercie en cours !").arg(noun), edDate);
    // The note is trimmed in the field itself, so what is saved and what stays on screen match.
    edNota->setText(edNota->text().trimmed());
    const std::optional<Money> amount = edMontant->value();
    // An empty amount and a zero one are both refused.
    if (!amount || amount->isZero())
        return refuse(QStringLiteral("Le Montant de la %1 doit être différent de zéro !").arg(noun), edMontant);
    if (m_kind.expense) {
        // A new detainee covers the whole amount; the same one only the increase.
        const Money held = mode() == Editing && m_detainee == m_shownDetainee ? m_held : Money();
        // The balance is compared with the amount minus what the row already held.
        if (dm().DetaineeBalanceAt(m_detainee) < *amount - held)
            return refuse(QStringLiteral("Provision insuffisante !"), edMontant);
    }
    return true;
}

// The date is parsed again from the text that checks has already validated; an empty amount
// becomes zero.
OperationEntry TfrmOperation::entry() const
{
    OperationEntry e;
    e.detainee = m_detainee;
    e.date = Formats::parseDate(edDate->text());
    e.amount = edMontant->value().value_or(Money());
    e.note = edNota->text().trimmed();
    return e;
}

// The id comes from the base window; the kind and code tell Operations which table and type the
// row belongs to.
void TfrmOperation::insertRow(int id)
{
    Operations::insert(dm(), m_kind, id, m_code, entry());
}

void TfrmOperation::updateRow(int id)
{
    Operations::update(dm(), m_kind, id, m_code, entry());
}

void TfrmOperation::deleteRow(int id)
{
    Operations::remove(dm(), m_kind, id, m_code);
}
