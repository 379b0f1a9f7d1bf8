/*
 * Runs the exit record window, which records a release or a transfer for one detainee. It is a
 * TRecordWindow, set up by the fields assigned in the constructor, with extra widgets: a detainee
 * header, the exit date, a read-only amount, the exit type, the receiving establishment, and an
 * effects grid. The overrides fill the controls from a row (displayRow, clearFields) and validate
 * before saving (checks). insertRow, updateRow and deleteRow build an ExitEntry from the controls
 * and hand it to Exits. Two members carry state between these calls: m_detainee holds the chosen
 * detainee, and m_former holds the exit's detainee when editing began, which updateRow passes on
 * to Exits::save.
 */
#include "USortie.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "UDM.h"
#include "UEtab.h"
#include "UGetEffet.h"
#include "UHelpers.h"
#include "UListDet.h"
#include "UiServices.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSortie::TfrmSortie(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmSortie"));
    setWindowTitle(QStringLiteral("Fiche Sortie - Libération"));
    accessObject = QStringLiteral("mnSortie_Tr");
    sql = QLatin1String(Exits::ExitsSql);
    idField = QStringLiteral("ID_OUT");
    generator = QStringLiteral("GEN_ID_OUT");
    gated = false;
    shortcuts = false;
    savePrompt = false;
    lastWhenMissing = true;
    fieldPanel = true;
    deleteQuestion = QStringLiteral("Etes-vous sûr de supprimer cette sortie ?");

    auto *panel = new QWidget(this);
    edIdDet = new QLineEdit(panel);
    edIdDet->setObjectName(QStringLiteral("edIdDet"));
    // The id box cannot be typed into or focused. The detainee changes only through btnGetDet and
    // showDetainee, so m_detainee and the displayed id stay in step.
    edIdDet->setReadOnly(true);
    edIdDet->setFocusPolicy(Qt::NoFocus);
    edIdDet->setMaximumWidth(70);
    btnGetDet = new QToolButton(panel);
    btnGetDet->setObjectName(QStringLiteral("btnGetDet"));
    btnGetDet->setText(QStringLiteral("..."));
    btnGetDet->setToolTip(QStringLiteral("Sélectionner un détenu "));
    auto *who = new QWidget(panel);
    who->setObjectName(QStringLiteral("pnlDetenu"));
    who->setAutoFillBackground(true);
    // The background rule is scoped by object name, so only this panel turns green, while the
    // white text rule reaches every label inside it.
    who->setStyleSheet(QStringLiteral("#pnlDetenu { background: rgb(0, 100, 0); } QLabel { color: white; }"));
    lNoEcrou = new QLabel(who);
    lNoEcrou->setObjectName(QStringLiteral("lNoEcrou"));
    QFont bold = lNoEcrou->font();
    bold.setBold(true);
    lNoEcrou->setFont(bold);
    lNom = new QLabel(who);
    lNom->setObjectName(QStringLiteral("lNom"));
    lNom->setFont(ArabicFont(16));
    lNom->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    auto *whoRow = new QHBoxLayout(who);
    whoRow->addWidget(lNoEcrou);
    whoRow->addWidget(lNom, 1);
    edDateOut = new QDateEdit(panel);
    edDateOut->setObjectName(QStringLiteral("edDateOut"));
    edDateOut->setDisplayFormat(QLatin1String(Formats::DateFormat));
    edDateOut->setCalendarPopup(true);
    // What Save pays out: his balance, never typed.
    edMontant = new QLineEdit(panel);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    edMontant->setReadOnly(true);
    edMontant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbType = new QComboBox(panel);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    // The item order is significant. Index 0 is a normal exit and index 1 a transfer. showType,
    // typeChosen, applyControlRule, checks and entry all test the index, and entry stores it as
    // the exit type.
    cmbType->addItems({QStringLiteral("Sortie normale"), QStringLiteral("Transfert")});
    cmbEtab = new QComboBox(panel);
    cmbEtab->setObjectName(QStringLiteral("cmbEtab"));
    cmbEtab->setFont(ArabicFont(14));
    btnEtab = new QToolButton(panel);
    btnEtab->setObjectName(QStringLiteral("btnEtab"));
    btnEtab->setText(QStringLiteral("..."));
    btnEtab->setToolTip(QStringLiteral("Mise à jour des établissements"));
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(edIdDet);
    idRow->addWidget(btnGetDet);
    idRow->addWidget(who, 1);
    auto *etabRow = new QHBoxLayout;
    etabRow->addWidget(cmbEtab, 1);
    etabRow->addWidget(btnEtab);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Détenu : "), idRow);
    form->addRow(QStringLiteral("Date Transf.: "), edDateOut);
    form->addRow(QStringLiteral("Montant : "), edMontant);
    form->addRow(QStringLiteral("Type de sortie : "), cmbType);
    form->addRow(QStringLiteral("Etablissement d''accueil :"), etabRow);
    layoutWindow(panel);

    lBanner = new QLabel(QStringLiteral("LIBERATION"), this);
    lBanner->setObjectName(QStringLiteral("lBanner"));
    lBanner->setAlignment(Qt::AlignCenter);
    QFont banner = lBanner->font();
    banner.setPixelSize(26);
    banner.setBold(true);
    lBanner->setFont(banner);
    lBanner->setStyleSheet(QStringLiteral("QLabel { color: navy; }"));
    grdEffet_Out = NewEffectsGrid(this, "grdEffet_Out", false);
    btnEffets = CommandButton(this, "btnEffets", QStringLiteral("Effets"), QStringLiteral("Mise à jour des effets"));
    auto *effectsTitle = new QHBoxLayout;
    effectsTitle->addWidget(new QLabel(QStringLiteral("Effets personnels de sortie"), this));
    effectsTitle->addStretch(1);
    effectsTitle->addWidget(btnEffets);
    // The banner, the effects title row and the effects grid are inserted at positions 2 to 4 of
    // the base window's vertical layout. If that layout is not a QVBoxLayout, none of them is
    // placed.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        outer->insertWidget(2, lBanner);
        outer->insertLayout(3, effectsTitle);
        outer->insertWidget(4, grdEffet_Out, 0, Qt::AlignHCenter);
    }

    btnEdit->setObjectName(QStringLiteral("btnModif"));
    btnPost->setToolTip(QStringLiteral("Valider les informations"));
    btnCancel->setToolTip(QStringLiteral("Annuler les modifications"));
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));
    btnMenu->setToolTip(QStringLiteral("Afficher le menu contextuel"));
    btnMenu->setDefault(true);
    mnNew->setText(QStringLiteral("Nouveau"));
    mnDelete->setText(QStringLiteral("Supprimer"));
    mnSave->setText(QStringLiteral("Enregistrer"));
    mnCancel->setText(QStringLiteral("Annuler"));
    // The effects action goes into the base popup just before Close, with a separator inserted
    // between the two.
    mnEffets = new QAction(QStringLiteral("Effets personnels"), this);
    popup->insertAction(mnClose, mnEffets);
    popup->insertSeparator(mnClose);
    mnClose->setText(QStringLiteral("Fermer"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedSize(580, 620);

    connect(btnGetDet, &QToolButton::clicked, this, &TfrmSortie::ChooseDetainee);
    connect(btnEffets, &QPushButton::clicked, this, &TfrmSortie::OpenEffects);
    connect(mnEffets, &QAction::triggered, this, &TfrmSortie::OpenEffects);
    connect(btnEtab, &QToolButton::clicked, this, &TfrmSortie::OpenEstablishment);
    // activated fires only on a user's choice, not on setCurrentIndex. Records shown by displayRow
    // therefore keep their establishment, and only a user's change of type clears it.
    connect(cmbType, &QComboBox::activated, this, &TfrmSortie::typeChosen);
}

void TfrmSortie::prepare()
{
    // Establishments are loaded before the base prepare runs, so the combo already holds them
    // whenever a row is shown. displayRow can select only an ID_ETAB that findData finds among
    // these entries.
    loadEstablishments();
    TRecordWindow::prepare();
    statusPanel(0)->clear();
    statusPanel(1)->setText(state().CurrentLogin);
}

void TfrmSortie::loadEstablishments()
{
    // The current item's id is kept so that the reload can reselect the same establishment. With
    // no selection this is -1, which findData does not match, and the combo is left empty.
    const int chosen = cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
    cmbEtab->clear();
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT * FROM T_ETAB ORDER BY LIBELLE_AR"));
    const fb::ResultSet rs = q.fetchAll();
    for (const auto &row : rs.rows)
        cmbEtab->addItem(row[size_t(rs.indexOf(QStringLiteral("LIBELLE_AR")))].toString().trimmed(),
                         row[size_t(rs.indexOf(QStringLiteral("ID_ETAB")))].toInt());
    // If the remembered establishment is no longer in T_ETAB, findData returns -1 and the combo
    // ends with no selection.
    cmbEtab->setCurrentIndex(cmbEtab->findData(chosen));
}

void TfrmSortie::showDetainee(int id)
{
    // An id of zero or less means no detainee. The header is then cleared, the amount shows 0.00,
    // and checks will refuse to save.
    m_detainee = id;
    edIdDet->setText(id > 0 ? QString::number(id) : QString());
    if (id > 0) {
        // GetDetaineeInfo fills dm().DetaineeInfo, which the next two lines read at once. The
        // amount is DetaineeBalanceAt for this detainee.
        dm().GetDetaineeInfo(id);
        lNoEcrou->setText(dm().DetaineeInfo.RegistrationNo.trimmed());
        lNom->setText(dm().DetaineeInfo.ArabicName.trimmed());
        edMontant->setText(Formats::formatMoney(dm().DetaineeBalanceAt(id)).trimmed());
    } else {
        lNoEcrou->clear();
        lNom->clear();
        edMontant->setText(QStringLiteral("0.00"));
    }
    // The effects grid is refreshed on both branches, with the same id, including -1.
    ShowEffects(grdEffet_Out, dm(), id, Qt::AlignCenter);
}

void TfrmSortie::showType(int type)
{
    // Any value other than 0 selects the transfer texts, so only type 0 shows LIBERATION.
    const bool transfer = type != 0;
    lBanner->setText(transfer ? QStringLiteral("TRANSFERT") : QStringLiteral("LIBERATION"));
    setWindowTitle(transfer ? QStringLiteral("Fiche Sortie - Transfert") : QStringLiteral("Fiche Sortie - Libération"));
    const QString suffix = transfer ? QStringLiteral(" - Transfert") : QStringLiteral(" - Libération");
    btnAdd->setToolTip(QStringLiteral("Nouvelle sortie") + suffix);
    btnEdit->setToolTip(QStringLiteral("Modifier la sortie") + suffix);
    btnDelete->setToolTip(QStringLiteral("Supprimer la sortie") + suffix);
}

void TfrmSortie::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    // Columns are looked up by name in the result set, so the order of the SELECT columns in
    // ExitsSql does not matter here.
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    const int type = v("TYPE_OUT").isNull() ? -1 : v("TYPE_OUT").toInt();
    // Only 0 and 1 map to combo items. A null or any other TYPE_OUT leaves the type unselected.
    // For example, TYPE_OUT 1 with ID_ETAB 7 selects Transfert and the establishment whose data is
    // 7, provided that establishment is loaded.
    cmbType->setCurrentIndex(type == 0 || type == 1 ? type : -1);
    cmbEtab->setCurrentIndex(cmbEtab->findData(v("ID_ETAB").toInt()));
    // A missing date shows today's date instead of an invalid one.
    edDateOut->setDate(v("DATE_OUT").isNull() ? Clock::today() : v("DATE_OUT").toDate());
    showDetainee(v("ID_DET").isNull() ? -1 : v("ID_DET").toInt());
    showType(type);
}

void TfrmSortie::clearFields()
{
    // Returns every control to the state of an empty record: no detainee, today's date, no type,
    // no establishment, and the LIBERATION texts.
    showDetainee(-1);
    edDateOut->setDate(Clock::today());
    cmbType->setCurrentIndex(-1);
    cmbEtab->setCurrentIndex(-1);
    showType(0);
}

void TfrmSortie::setDefaults()
{
    // New starts without a detainee: the picker chooses him.
    m_former = -1;
    // If the picker returns nothing, m_detainee keeps its current value. With no detainee, checks
    // refuses the save.
    ChooseDetainee();
}

void TfrmSortie::ChooseDetainee()
{
    // The current detainee is passed as the picker's starting point. Only an actual choice
    // replaces him and refreshes the header, the amount and the effects.
    if (const auto chosen = PickDetainee(dm(), state(), m_detainee, this))
        showDetainee(chosen->id);
}

QWidget *TfrmSortie::focusOnAdd() const
{
    return edDateOut;
}

QWidget *TfrmSortie::focusOnEdit() const
{
    return edDateOut;
}

QList<QWidget *> TfrmSortie::fields() const
{
    // The detainee and the amount are not in this list: the detainee is set through btnGetDet and
    // the amount follows from him.
    return {edDateOut, cmbType, cmbEtab};
}

void TfrmSortie::typeChosen()
{
    // Any type other than transfer clears the establishment, so a normal exit saves establishment
    // -1 through entry(). Re-applying the control rule then enables or disables the establishment
    // controls to match.
    if (cmbType->currentIndex() != 1)
        cmbEtab->setCurrentIndex(-1);
    applyControlRule();
}

void TfrmSortie::applyControlRule()
{
    // The base rule runs first, because the effects commands below copy the enabled state it gives
    // btnEdit.
    TRecordWindow::applyControlRule();
    const bool editing = mode() != Browsing;
    btnGetDet->setEnabled(editing);
    // The establishment and its update button are usable only while a transfer is being added or
    // edited.
    const bool transfer = editing && cmbType->currentIndex() == 1;
    cmbEtab->setEnabled(transfer);
    btnEtab->setEnabled(transfer);
    btnEffets->setEnabled(btnEdit->isEnabled());
    mnEffets->setEnabled(btnEdit->isEnabled());
}

bool TfrmSortie::editAllowed()
{
    // The exit's detainee is remembered when editing starts, so updateRow can pass him to
    // Exits::save even after the picker changes him. Editing is always allowed.
    m_former = m_detainee;
    return true;
}

bool TfrmSortie::checks()
{
    // The checks run in order and stop at the first failure. refuse reports the message against
    // the given control and its result is returned.
    if (m_detainee <= 0)
        return refuse(QStringLiteral("Le détenu est manquant !"), btnGetDet);
    if (cmbType->currentIndex() < 0)
        return refuse(QStringLiteral("Le type de sortie est manquant !"), cmbType);
    // The exit date must fall in the fiscal year held in the application state. A date in any
    // other year is refused.
    if (edDateOut->date().year() != state().FiscalYear)
        return refuse(QStringLiteral("La date de sortie ne correspond pas à l'exercice en cours !"), edDateOut);
    if (cmbType->currentIndex() == 1 && cmbEtab->currentIndex() < 0)
        return refuse(QStringLiteral("L'Etablissement d'accueil est manquant !"), cmbEtab);
    // What is paid out comes from his rows; the lists show the balance kept on his row.
    const Exits::Balances b = Exits::balances(dm(), m_detainee);
    // When b.differ() holds, the amount from his rows and the kept amount are both shown, with
    // "aucun" if the kept amount is null. Any answer other than Yes cancels the save.
    if (b.differ()
        && ShowMessageDialog(QStringLiteral("Le solde de ses opérations (%1) diffère du solde enregistré (%2) !\r"
                                            "C'est %1 qui sera versé. Voulez-vous continuer ?")
                                 .arg(Formats::formatMoney(b.fromRows).trimmed(),
                                      b.keptIsNull ? QStringLiteral("aucun") : Formats::formatMoney(b.kept).trimmed()),
                             Msg::Confirmation, Msg::YesNo)
               != Msg::mrYes)
        return false;
    return true;
}

ExitEntry TfrmSortie::entry() const
{
    ExitEntry e;
    e.detainee = m_detainee;
    // The type is the combo index. checks has already refused -1, so this is 0 or 1.
    e.type = cmbType->currentIndex();
    e.date = edDateOut->date();
    // -1 stands for no establishment, which is the case for every normal exit after typeChosen.
    e.establishment = cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
    return e;
}

void TfrmSortie::insertRow(int id)
{
    // A new exit carries no former detainee.
    Exits::saveNew(dm(), id, entry());
}

void TfrmSortie::updateRow(int id)
{
    // Exits::save receives both the current detainee and the one the exit had when editing began.
    Exits::save(dm(), id, entry(), m_former);
}

void TfrmSortie::deleteRow(int id)
{
    Exits::remove(dm(), id);
}

void TfrmSortie::OpenEffects()
{
    // With no detainee chosen there are no effects to edit, so nothing opens.
    if (m_detainee <= 0)
        return;
    // The effects dialog lives on the stack and runs modally. The grid is reloaded afterwards to
    // show whatever it changed.
    TfrmGetEffet effects(dm(), state(), m_detainee, this);
    ui().execModal(&effects);
    ShowEffects(grdEffet_Out, dm(), m_detainee, Qt::AlignCenter);
}

void TfrmSortie::OpenEstablishment()
{
    TfrmEtab record(dm(), state(), this);
    // The establishment window opens on the currently selected establishment, or on -1 when there
    // is none. The combo is reloaded afterwards, and loadEstablishments reselects the same id if
    // it still exists.
    record.shownId = cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
    ui().execModal(&record);
    loadEstablishments();
}
