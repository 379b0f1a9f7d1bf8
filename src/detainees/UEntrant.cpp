/*
 * Shows the detainees' admissions one record at a time and lets the user add, edit and delete
 * them, on top of the record window base, which calls back into the overrides here. The
 * constructor sets up the base (query, id field, generator, deletion guards) and builds the
 * identity fields, the banner and the effects grid. prepare fills the establishment list first,
 * because displayRow picks the origin by its id in that list. displayRow, clearFields and
 * setDefaults fill the fields; checks validates them in a fixed order; entry() turns them into the
 * AdmissionEntry that insertRow and updateRow pass to Admission. After each modal dialog (effects,
 * establishments) the grid or the list is reloaded from the database.
 */
#include "UEntrant.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "MoneyEdit.h"
#include "UDM.h"
#include "UGetEffet.h"
#include "UHelpers.h"
#include "UListEtab.h"
#include "UiServices.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Strips trailing whitespace only and keeps leading spaces, so Find compares a stored number
// exactly as typed apart from its right padding: "  12  " becomes "  12".
QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

TfrmEntrant::TfrmEntrant(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmEntrant"));
    setWindowTitle(QStringLiteral("Fiche Entrée-Entrant"));
    accessObject = QStringLiteral("mnEntrant");
    sql = QLatin1String(Admission::PresentDetainees);
    idField = QStringLiteral("ID_DET");
    generator = QStringLiteral("GEN_ID_DET");
    gated = false;
    lastWhenMissing = true;
    fieldPanel = true;
    rememberPlacement = true;
    showMode = false;
    shortcuts = false;
    movesDropEdits = true;
    savePromptStays = true;
    savePromptText = QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?");
    promptKind = Msg::Warning;
    inUseSql = QLatin1String(Admission::InUse);
    inUseRefusal = QStringLiteral("Ce détenu a déjà des Recettes ou Dépenses !\rSuppression impossible.");
    // Money brought forward from the previous year does not vanish with a deletion.
    deletableBeforeAsking = [this](int id) {
        if (!Admission::hasCarriedBalance(this->dm(), id))
            return true;
        ShowInfoBox(QStringLiteral("Ce détenu a un solde reporté de l'exercice précédent !\rSuppression impossible."));
        return false;
    };

    auto *panel = new QWidget(this);
    edNoEcrou = new QLineEdit(panel);
    edNoEcrou->setObjectName(QStringLiteral("edNoEcrou"));
    // The column holds 10 characters: the box takes no more.
    edNoEcrou->setMaxLength(10);
    QFont bold = edNoEcrou->font();
    bold.setBold(true);
    edNoEcrou->setFont(bold);
    cmbType = new QComboBox(panel);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->addItems({QStringLiteral("Entrée normale"), QStringLiteral("Transfert")});
    edNomA = new QLineEdit(panel);
    edNomA->setObjectName(QStringLiteral("edNomA"));
    edNomA->setMaxLength(40);
    MakeArabicField(edNomA);
    edNom = new QLineEdit(panel);
    edNom->setObjectName(QStringLiteral("edNom"));
    edNom->setMaxLength(60);
    edDateIn = new QDateEdit(panel);
    edDateIn->setObjectName(QStringLiteral("edDateIn"));
    edDateIn->setDisplayFormat(QLatin1String(Formats::DateFormat));
    edDateIn->setCalendarPopup(true);
    edSolde = new TMoneyEdit(panel);
    edSolde->setObjectName(QStringLiteral("edSolde"));
    cmbEtab = new QComboBox(panel);
    cmbEtab->setObjectName(QStringLiteral("cmbEtab"));
    cmbEtab->setLayoutDirection(Qt::RightToLeft);
    cmbEtab->setFont(ArabicFont(14));
    btnEtab = new QToolButton(panel);
    btnEtab->setObjectName(QStringLiteral("btnEtab"));
    btnEtab->setText(QStringLiteral("..."));
    lEtab = new QLabel(QStringLiteral("Etablis. origine : "), panel);
    auto *origin = new QHBoxLayout;
    origin->addWidget(cmbEtab, 1);
    origin->addWidget(btnEtab);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("No Ecrou  : "), edNoEcrou);
    form->addRow(QStringLiteral("Type d'entrée : "), cmbType);
    form->addRow(QStringLiteral("Nom en arabe : "), edNomA);
    form->addRow(QStringLiteral("Nom  : "), edNom);
    form->addRow(QStringLiteral("Date entrée : "), edDateIn);
    form->addRow(QStringLiteral("Solde d'entrée : "), edSolde);
    form->addRow(lEtab, origin);
    layoutWindow(panel);

    btnAdd->setText(QStringLiteral("Nouveau"));
    btnFind = CommandButton(this, "btnFind", QStringLiteral("Chercher"), QStringLiteral("Chercher un détenu"));
    btnPost->setToolTip(QStringLiteral("Valider les informations"));
    btnCancel->setToolTip(QStringLiteral("Annuler les modifications"));
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));
    MyNavigator->findChild<QToolButton *>(QStringLiteral("btnPrior"))->setToolTip(QStringLiteral("Enregistrement précédent"));
    MyNavigator->findChild<QToolButton *>(QStringLiteral("btnNext"))->setToolTip(QStringLiteral("Enregistrement suivant"));
    // The commands on two rows, the window being narrow: the record commands,
    // then moving, finding, the menu and closing.
    auto *second = new QHBoxLayout;
    // Takes the first item of the base layout as the row of command buttons. If it is not a box
    // layout, the buttons stay on one row and the second row is never placed.
    if (auto *buttons = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout())) {
        for (QWidget *w : {static_cast<QWidget *>(MyNavigator), static_cast<QWidget *>(btnMenu), static_cast<QWidget *>(btnClose)})
            buttons->removeWidget(w);
        second->addWidget(MyNavigator);
        second->addWidget(btnFind);
        second->addStretch(1);
        second->addWidget(btnMenu);
        second->addWidget(btnClose);
        // Index 1 puts the second row of commands just under the first.
        qobject_cast<QVBoxLayout *>(layout())->insertLayout(1, second);
    }

    lBanner = new QLabel(QStringLiteral("ENTRANT"), this);
    lBanner->setObjectName(QStringLiteral("lBanner"));
    lBanner->setAlignment(Qt::AlignCenter);
    QFont banner = lBanner->font();
    banner.setPixelSize(28);
    banner.setBold(true);
    lBanner->setFont(banner);
    lBanner->setStyleSheet(QStringLiteral("QLabel { color: navy; }"));

    grdEffet_In = NewEffectsGrid(this, "grdEffet_In", true);
    btnEffets = CommandButton(this, "btnEffets", QStringLiteral("Effets"), QStringLiteral("Mise à jour des effets"));
    auto *effects = new QVBoxLayout;
    auto *effectsTitle = new QHBoxLayout;
    effectsTitle->addWidget(new QLabel(QStringLiteral("Effets personnels à l'entrée "), this));
    effectsTitle->addStretch(1);
    effectsTitle->addWidget(btnEffets);
    effects->addLayout(effectsTitle);
    effects->addWidget(grdEffet_In, 0, Qt::AlignHCenter);
    // The indices count the button row and the second row inserted above, so the banner lands
    // under the commands and the effects block after the next item of the base layout.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        outer->insertWidget(2, lBanner);
        outer->insertLayout(4, effects);
    }

    // The menu: the commands, and the effects before Close; no shortcuts, no right click.
    mnEffets = new QAction(QStringLiteral("Effets personnels"), this);
    // Puts the effects entry, then a separator, just before Close in the base popup menu.
    popup->insertAction(mnClose, mnEffets);
    popup->insertSeparator(mnClose);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedWidth(486);

    connect(btnFind, &QPushButton::clicked, this, &TfrmEntrant::Find);
    connect(btnEffets, &QPushButton::clicked, this, &TfrmEntrant::OpenEffects);
    connect(mnEffets, &QAction::triggered, this, &TfrmEntrant::OpenEffects);
    // A double click opens the effects only when the button is enabled, which is only while Edit
    // is enabled (see applyControlRule).
    connect(grdEffet_In, &QTableWidget::cellDoubleClicked, this, [this]() {
        if (btnEffets->isEnabled())
            OpenEffects();
    });
    connect(btnEtab, &QToolButton::clicked, this, &TfrmEntrant::OpenEstablishments);
    // activated fires only when the user picks an item, not when displayRow or clearFields set the
    // index. Loading a record therefore never clears the origin through this slot.
    connect(cmbType, &QComboBox::activated, this, &TfrmEntrant::typeChosen);
    // Enter in the number, the Latin name and the balance moves to the next field.
    for (QLineEdit *e : {edNoEcrou, edNom, static_cast<QLineEdit *>(edSolde)})
        connect(e, &QLineEdit::returnPressed, this, [this]() { focusNextChild(); });
}

void TfrmEntrant::prepare()
{
    // The combo must hold the establishments before the base prepare runs.
    loadEstablishments();
    TRecordWindow::prepare();
    statusPanel(0)->setText(state().DatabaseUser);
    statusPanel(1)->setText(QString::number(state().FiscalYear));
}

void TfrmEntrant::loadEstablishments()
{
    cmbEtab->clear();
    // Item text is the trimmed Arabic label and item data the ID_ETAB, so the selection is found
    // again by id with findData.
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT * FROM T_ETAB ORDER BY LIBELLE_AR"));
    const fb::ResultSet rs = q.fetchAll();
    const int id = rs.indexOf(QStringLiteral("ID_ETAB")), label = rs.indexOf(QStringLiteral("LIBELLE_AR"));
    for (const auto &row : rs.rows)
        cmbEtab->addItem(row[size_t(label)].toString().trimmed(), row[size_t(id)].toInt());
    // No establishment is selected until a record or the user picks one.
    cmbEtab->setCurrentIndex(-1);
}

int TfrmEntrant::chosenEstablishment() const
{
    // -1 stands for no origin; entry() and checks rely on it.
    return cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
}

void TfrmEntrant::setOriginEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(cmbEtab), static_cast<QWidget *>(lEtab), static_cast<QWidget *>(btnEtab)})
        w->setEnabled(enabled);
    // Disabling also clears the choice, so a plain entry never keeps an origin left over from an
    // earlier transfer choice.
    if (!enabled)
        cmbEtab->setCurrentIndex(-1);
}

void TfrmEntrant::typeChosen()
{
    // Index 1 is "Transfert"; any other index, including none, disables the origin.
    setOriginEnabled(cmbType->currentIndex() == 1);
}

void TfrmEntrant::showType(int type)
{
    // Any type other than 0 gets the transfer texts, even one the type box cannot show.
    const bool transfer = type != 0;
    lBanner->setText(transfer ? QStringLiteral("TRANSFERT") : QStringLiteral("ENTRANT"));
    setWindowTitle(transfer ? QStringLiteral("Fiche Entrée - Transfert") : QStringLiteral("Fiche Entrée - Entrant"));
    const QString suffix = transfer ? QStringLiteral(" - Transfert") : QString();
    btnAdd->setToolTip(QStringLiteral("Nouvelle entrée") + suffix);
    btnEdit->setToolTip(QStringLiteral("Modifier l'entrée") + suffix);
    btnDelete->setToolTip(QStringLiteral("Supprimer l'entrée") + suffix);
}

void TfrmEntrant::loadEffects(int detaineeId)
{
    ShowEffects(grdEffet_In, dm(), detaineeId, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void TfrmEntrant::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    // Looks each column up by name in the result set, so the order of the columns in the query
    // does not matter.
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    edNoEcrou->setText(trimmedRight(v("NO_ECROU").toString()));
    const int type = v("TYPE_ENTREE").toInt();
    // Only 0 and 1 match an item of the box; any other stored value leaves it blank.
    cmbType->setCurrentIndex(type == 0 || type == 1 ? type : -1);
    edNomA->setText(v("NOM_AR").toString().trimmed());
    edNom->setText(v("NOM").toString().trimmed());
    // A missing date shows today and a missing balance shows zero, so the fields are never empty.
    edDateIn->setDate(v("DATE_IN").isNull() ? Clock::today() : v("DATE_IN").toDate());
    edSolde->setValue(v("SOLDE_INIT").isNull() ? Money() : v("SOLDE_INIT").toMoney());
    setOriginEnabled(type == 1);
    // findData returns -1 when the stored id is not in the list, for example a deleted
    // establishment, and that leaves the box blank.
    cmbEtab->setCurrentIndex(cmbEtab->findData(v("ID_ETAB").toInt()));
    showType(type);
    loadEffects(v("ID_DET").toInt());
}

void TfrmEntrant::applyControlRule()
{
    TRecordWindow::applyControlRule();
    // The effects are those of a saved detainee: as Modify.
    btnEffets->setEnabled(btnEdit->isEnabled());
    mnEffets->setEnabled(btnEdit->isEnabled());
}

void TfrmEntrant::clearFields()
{
    for (QLineEdit *e : {edNoEcrou, edNomA, edNom})
        e->clear();
    cmbType->setCurrentIndex(-1);
    edDateIn->setDate(Clock::today());
    edSolde->setValue(Money());
    setOriginEnabled(false);
    // Resets the banner, title and tooltips to the plain-entry texts.
    showType(0);
    grdEffet_In->setRowCount(0);
}

void TfrmEntrant::setDefaults()
{
    setOriginEnabled(false);
}

QWidget *TfrmEntrant::focusOnAdd() const
{
    return edNoEcrou;
}

QWidget *TfrmEntrant::focusOnEdit() const
{
    return edNom;
}

QList<QWidget *> TfrmEntrant::fields() const
{
    return {edNoEcrou, cmbType, edNomA, edNom, edDateIn, edSolde, cmbEtab};
}

bool TfrmEntrant::checks()
{
    // 1. The registration number: present, and nobody else's (present or gone).
    edNoEcrou->setText(edNoEcrou->text().trimmed());
    if (edNoEcrou->text().isEmpty())
        return refuse(QStringLiteral("Le n° d'ecrou du détenu est manquant !"), edNoEcrou);
    // When adding, -1 as the excluded id lets the lookup compare against every detainee; when
    // editing, the shown detainee is left out so he does not clash with himself.
    const int self = mode() == Inserting ? -1 : shownId;
    const auto other = [&](const char *column, const QString &value) {
        // True when any other detainee row has the value in that column; the column name is put
        // into the text of the statement, the value is bound.
        return !dm().MAIN_DB
                    .selectValue(QStringLiteral("SELECT FIRST 1 ID_DET FROM T_DETENU WHERE ID_DET<>:ID_DET AND %1=:V").arg(QLatin1String(column)),
                                 {{"ID_DET", self}, {"V", value}})
                    .isNull();
    };
    if (other("NO_ECROU", edNoEcrou->text()))
        return refuse(QStringLiteral("Un détenu portant ce n° d'ecrou existe déjà !"), edNoEcrou);
    // 2. The Latin name: may be empty or shared, after a confirmation.
    edNom->setText(edNom->text().trimmed().toUpper());
    // An empty Latin name and a shared Latin name each ask for confirmation; answering No puts the
    // focus back on the name and stops the save.
    if (edNom->text().isEmpty()) {
        if (ShowMessageDialog(QStringLiteral("Le nom en français du détenu est manquant !\rVoulez-vous continuer ?"), Msg::Confirmation,
                              Msg::YesNo) != Msg::mrYes) {
            edNom->setFocus();
            return false;
        }
    } else if (other("NOM", edNom->text())
               && ShowMessageDialog(QStringLiteral("Un détenu portant ce nom existe déjà !\rVoulez-vous continuer ?"), Msg::Confirmation,
                                    Msg::YesNo) != Msg::mrYes) {
        edNom->setFocus();
        return false;
    }
    // 3. The Arabic name.
    edNomA->setText(edNomA->text().trimmed());
    if (edNomA->text().isEmpty())
        return refuse(QStringLiteral("Le nom en arabe du détenu est manquant !"), edNomA);
    // The entry type decides the banner, the origin and the opening receipt's type.
    if (cmbType->currentIndex() < 0)
        return refuse(QStringLiteral("Le type d'entrée du détenu est manquant !"), cmbType);
    // 4. A date of entry outside the year, when adding.
    if (mode() == Inserting && edDateIn->date().year() != state().FiscalYear
        && ShowMessageDialog(QStringLiteral("La date d'entrée ne correspond pas à l'exercice en cours !\rVoulez-vous continuer ?"),
                             Msg::Confirmation, Msg::YesNo) != Msg::mrYes) {
        edDateIn->setFocus();
        return false;
    }
    // 5. The opening balance: an amount, not below zero when it is typed (a
    // balance carried below zero stays as it is while it is not changed).
    const std::optional<Money> balance = edSolde->value();
    // An empty optional means the text in the box is not a valid amount.
    if (!balance)
        return refuse(QStringLiteral("Le montant de la solde est incorrect !"), edSolde);
    // The sign is checked only when the amount is new or has changed. Example: a stored -50 left
    // as it is passes; changed to -40, it is refused.
    const bool balanceTyped = mode() == Inserting || *balance != Admission::storedOpeningBalance(dm(), shownId);
    if (balanceTyped && *balance < Money())
        return refuse(QStringLiteral("Le montant de la solde est inférieur à zéro !"), edSolde);
    // 6. The origin of a transfer.
    if (cmbType->currentIndex() == 1 && chosenEstablishment() < 0)
        return refuse(QStringLiteral("L'établissement d'origine est manquant !"), cmbEtab);
    return true;
}

AdmissionEntry TfrmEntrant::entry() const
{
    AdmissionEntry e;
    e.number = edNoEcrou->text().trimmed();
    e.name = edNom->text().trimmed().toUpper();
    e.arabicName = edNomA->text().trimmed();
    // The combo index is the stored entry type (0 plain, 1 transfer); checks has already made sure
    // one is chosen.
    e.entryType = cmbType->currentIndex();
    e.entryDate = edDateIn->date();
    // value_or is only a fallback: checks has already rejected an invalid amount.
    e.openingBalance = edSolde->value().value_or(Money());
    e.establishment = e.entryType == 1 ? chosenEstablishment() : -1;
    return e;
}

void TfrmEntrant::insertRow(int id)
{
    // The current login and today's date go along with the admission when it is written.
    Admission::insert(dm(), id, entry(), state().CurrentLogin, Clock::today());
}

void TfrmEntrant::updateRow(int id)
{
    Admission::update(dm(), id, entry(), state().CurrentLogin, Clock::today());
}

void TfrmEntrant::deleteRow(int id)
{
    Admission::remove(dm(), id);
}

void TfrmEntrant::Find()
{
    // An empty optional means the dialog was cancelled, and nothing changes.
    const std::optional<QString> answer = ui().inputText(QStringLiteral("Recherche"), QStringLiteral("Tapez le n° d'écrou SVP"), QString());
    if (!answer)
        return;
    ui().pause(500);
    // The number exactly as typed: case and spaces count.
    const int number = rows().indexOf(QStringLiteral("NO_ECROU")), id = rows().indexOf(QStringLiteral("ID_DET"));
    // Scans the rows already loaded, not the database, and stops at the first match. Leading
    // spaces and case must match.
    for (const auto &row : rows().rows)
        if (trimmedRight(row[size_t(number)].toString()) == *answer) {
            showRow(row[size_t(id)].toInt());
            return;
        }
    // With no match, the current record is shown again.
    showRow(shownId);
}

void TfrmEntrant::OpenEffects()
{
    // A negative shownId means no saved detainee is shown, so there is no one to attach effects
    // to.
    if (shownId < 0)
        return;
    TfrmGetEffet effects(dm(), state(), shownId, this);
    ui().execModal(&effects);
    // The dialog writes to the database, so the grid is read again after it closes.
    loadEffects(shownId);
}

void TfrmEntrant::OpenEstablishments()
{
    // The id is kept before the list is reloaded, since reloading clears the combo.
    const int chosen = chosenEstablishment();
    TfrmListEtab list(dm(), state(), this);
    ui().execModal(&list);
    loadEstablishments();
    // Selects the same establishment again by id; if it was deleted in the dialog, nothing is
    // selected.
    cmbEtab->setCurrentIndex(cmbEtab->findData(chosen));
}

void TfrmEntrant::keyPressEvent(QKeyEvent *event)
{
    // Paging and arrow keys move between records only while browsing; in the other modes, and for
    // any other key, the base class handles the key so the fields get their usual keys.
    if (mode() == Browsing) {
        switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_Left: navigate(1); return;
        case Qt::Key_PageDown:
        case Qt::Key_Right: navigate(2); return;
        case Qt::Key_Home: navigate(0); return;
        case Qt::Key_End: navigate(3); return;
        default: break;
        }
    }
    TRecordWindow::keyPressEvent(event);
}
