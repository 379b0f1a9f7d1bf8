/*
 * A dialog that shows one detainee's account statement over a period. The detainee is set in one
 * of three ways: by typing a registration number, which takes the first number starting with the
 * text; through the picker; or from the choices saved in GESTION.INI. Build checks the period and
 * has DetaineeStatement::build produce the statement, which it keeps for printing. It then loads
 * the per-login table that holds the statement lines into the grid and fills the totals. Print
 * hands the kept statement to the report, and done writes the detainee and dates back to the ini
 * file.
 */
#include "USit_Det.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "IniFile.h"
#include "SqlText.h"
#include "UCalendar.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UListDet.h"
#include "UPreview.h"
#include "URptSit_Det.h"
#include "UiServices.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The ini section read by the constructor and written by done.
const QString Section = QStringLiteral("SIT_DET");

// Makes a bold, boxed, right-aligned label that starts at "0.00" and is at least 130 wide; it is
// used for the three totals.
QLabel *framedTotal(QWidget *parent, const char *name)
{
    auto *l = new QLabel(QStringLiteral("0.00"), parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(130);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

TfrmSit_Det::TfrmSit_Det(TDM &dm, AppState &state, QWidget *parent)
    : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmSit_Det"));
    setWindowTitle(QStringLiteral("Situation Détenu"));
    accessObject = QStringLiteral("mnSit_Det");
    rememberPlacement = true;

    edIdDet = new QLineEdit(this);
    edIdDet->setObjectName(QStringLiteral("edIdDet"));
    edIdDet->setMaxLength(10);
    edIdDet->setMaximumWidth(90);
    btnGetDet = new QToolButton(this);
    btnGetDet->setObjectName(QStringLiteral("btnGetDet"));
    btnGetDet->setText(QStringLiteral("..."));
    lNoEcrou = new QLabel(this);
    lNoEcrou->setObjectName(QStringLiteral("lNoEcrou"));
    lNom = new QLabel(this);
    lNom->setObjectName(QStringLiteral("lNom"));
    lNom->setFont(ArabicFont(16));
    DateDeb = new QLineEdit(this);
    DateDeb->setObjectName(QStringLiteral("DateDeb"));
    DateFin = new QLineEdit(this);
    DateFin->setObjectName(QStringLiteral("DateFin"));
    for (QLineEdit *d : {DateDeb, DateFin}) {
        d->setToolTip(QStringLiteral("Double-cliquer pour afficher le calendrier"));
        d->setMaximumWidth(100);
        AttachCalendar(d, nullptr);
    }
    btnOk = CommandButton(this, "btnOk", QStringLiteral("OK"), QString());
    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer la situation"));
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Détenu"), this));
    top->addWidget(edIdDet);
    top->addWidget(btnGetDet);
    top->addWidget(lNoEcrou);
    top->addWidget(lNom, 1);
    top->addWidget(new QLabel(QStringLiteral("Du"), this));
    top->addWidget(DateDeb);
    top->addWidget(new QLabel(QStringLiteral("Au"), this));
    top->addWidget(DateFin);
    top->addWidget(btnOk);
    top->addWidget(btnPrint);
    top->addWidget(btnClose);

    grdSit = new QTableView(this);
    grdSit->setObjectName(QStringLiteral("grdSit"));
    grdSit->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSit->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSit->verticalHeader()->hide();
    model = new TQueryModel(this);
    QFont bold;
    bold.setBold(true);
    // Column names must match the fields of the table Build reads. MT_DB appears under "Recette "
    // and MT_CR under "Dépenses ".
    model->setColumns({GridColumn{QStringLiteral("DATE_SIT"), QStringLiteral("Date"), 90, Qt::AlignCenter, {}, {}, {}},
                       GridColumn{QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 260, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}},
                       GridColumn{QStringLiteral("MT_DB"), QStringLiteral("Recette "), 120, Qt::AlignRight | Qt::AlignVCenter, {}, {}, {}},
                       GridColumn{QStringLiteral("MT_CR"), QStringLiteral("Dépenses "), 120, Qt::AlignRight | Qt::AlignVCenter, {}, {}, {}},
                       GridColumn{QStringLiteral("MT_SLD"), QStringLiteral("Solde"), 120, Qt::AlignRight | Qt::AlignVCenter, bold, {}, {}}});
    // Receipts on a very light grey; the opening line bold on white.
    model->setRowStyle([bold](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
        TQueryModel::RowStyle style;
        // The opening line is recognised by its null DATE_SIT. Otherwise, a positive MT_DB gets
        // the grey background.
        if (row[size_t(rs.indexOf(QStringLiteral("DATE_SIT")))].isNull()) {
            style.font = bold;
            style.background = QColor(Qt::white);
        } else if (row[size_t(rs.indexOf(QStringLiteral("MT_DB")))].toMoney() > Money()) {
            style.background = QColor(0xF5, 0xF5, 0xF5);
        }
        return style;
    });
    grdSit->setModel(model);
    // These widths repeat those given to the model. Column 1 is sized again in resizeEvent.
    const int widths[] = {90, 260, 120, 120, 120};
    for (int c = 0; c < 5; ++c)
        grdSit->setColumnWidth(c, widths[c]);

    lTotalRec = framedTotal(this, "lTotalRec");
    lTotalDep = framedTotal(this, "lTotalDep");
    lSolde = framedTotal(this, "lSolde");
    lSoldeBrut = new QLabel(this);
    lSoldeBrut->setObjectName(QStringLiteral("lSoldeBrut"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lSoldeBrut);
    bottom->addStretch(1);
    bottom->addWidget(lTotalRec);
    bottom->addWidget(lTotalDep);
    bottom->addWidget(lSolde);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdSit, 1);
    layout->addLayout(bottom);
    layout->addWidget(m_status);
    resize(900, 520);

    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Afficher la situation")), &QAction::triggered, this, &TfrmSit_Det::Build);
    connect(menu->addAction(QStringLiteral("Sélectionner un détenu")), &QAction::triggered, this, &TfrmSit_Det::ChooseDetainee);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Fermer")), &QAction::triggered, this, &QDialog::reject);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pops up where the right-click happened, mapped to screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &p) { menu->popup(mapToGlobal(p)); });

    connect(btnOk, &QPushButton::clicked, this, &TfrmSit_Det::Build);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmSit_Det::Print);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnGetDet, &QToolButton::clicked, this, &TfrmSit_Det::ChooseDetainee);
    // Every keystroke in the number field runs a new prefix search.
    connect(edIdDet, &QLineEdit::textChanged, this, &TfrmSit_Det::numberTyped);
    for (QLineEdit *d : {DateDeb, DateFin})
        connect(d, &QLineEdit::textChanged, this, &TfrmSit_Det::updateCommands);

    // The choices of the last time.
    const IniFile ini(settingsFile());
    DateDeb->setText(ini.readString(Section, QStringLiteral("DEB")).trimmed());
    DateFin->setText(ini.readString(Section, QStringLiteral("FIN")).trimmed());
    // If the key is absent, the id is -1, which keeps OK disabled because updateCommands requires
    // an id above 0.
    m_detainee = ini.readInteger(Section, QStringLiteral("ID_DET"), -1);
    // textChanged is already connected, so a changed text here runs numberTyped. That can replace
    // m_detainee with the first number starting with the saved text. The next two lines put back
    // the saved labels.
    edIdDet->setText(ini.readString(Section, QStringLiteral("NO_ECROU")));
    lNoEcrou->setText(ini.readString(Section, QStringLiteral("NO_ECROU")));
    lNom->setText(ini.readString(Section, QStringLiteral("NOM_DET")));
    // With nothing saved, the period runs from 01/01 of the fiscal year to today.
    if (DateDeb->text().isEmpty())
        DateDeb->setText(QStringLiteral("01/01/%1").arg(state.FiscalYear));
    if (DateFin->text().isEmpty())
        DateFin->setText(Formats::formatDate(Clock::today()));
}

QString TfrmSit_Det::settingsFile() const
{
    // The file name is appended directly, so ExeFolder is expected to end with a separator.
    return state().ExeFolder + QStringLiteral("GESTION.INI");
}

void TfrmSit_Det::setDetainee(int id)
{
    // GetDetaineeInfo loads dm().DetaineeInfo, which the lines below read.
    m_detainee = id;
    dm().GetDetaineeInfo(id);
    {
        // The blocker keeps numberTyped from running a prefix search that would overwrite the
        // chosen detainee.
        const QSignalBlocker block(edIdDet);
        edIdDet->setText(dm().DetaineeInfo.RegistrationNo.trimmed());
    }
    lNoEcrou->setText(dm().DetaineeInfo.RegistrationNo.trimmed());
    lNom->setText(dm().DetaineeInfo.ArabicName.trimmed());
    updateCommands();
}

void TfrmSit_Det::numberTyped()
{
    // The first detainee, present or gone, whose number begins with the text.
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT FIRST 1 ID_DET, NO_ECROU, NOM, NOM_AR FROM T_DETENU WHERE NO_ECROU STARTING WITH :P "
                                             "ORDER BY NO_ECROU"));
    q.bind(QStringLiteral("P"), edIdDet->text());
    const fb::ResultSet rs = q.fetchAll();
    // With no match, the previous detainee and its labels stay as they were.
    if (rs.rows.empty())
        return;
    const auto &row = rs.rows[0];
    m_detainee = row[0].toInt();
    lNoEcrou->setText(row[1].toString().trimmed());
    const QString name = row[2].toString().trimmed();
    // Falls back to NOM_AR when NOM is empty.
    lNom->setText(name.isEmpty() ? row[3].toString().trimmed() : name);
    updateCommands();
}

void TfrmSit_Det::ChooseDetainee()
{
    // When nothing is chosen, the current detainee is kept.
    if (const auto chosen = PickDetainee(dm(), state(), m_detainee, this))
        setDetainee(chosen->id);
}

void TfrmSit_Det::prepare()
{
    // Status panel 1 shows the fiscal year.
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    updateCommands();
}

void TfrmSit_Det::updateCommands()
{
    // OK needs an id above 0 and both dates filled in. Print needs a built statement with more
    // than one line, so a statement with only its opening line keeps Print disabled.
    btnOk->setEnabled(m_detainee > 0 && !DateDeb->text().trimmed().isEmpty() && !DateFin->text().trimmed().isEmpty());
    btnPrint->setEnabled(m_built && m_statement.lines.size() > 1);
}

bool TfrmSit_Det::periodAccepted()
{
    // The refusal names the field at fault: 0 sends focus to the start date, and any other value
    // to the end date.
    if (const auto refusal = DetaineeStatement::checkPeriod(DateDeb->text(), DateFin->text(), state().FiscalYear)) {
        ShowInfoBox(refusal->message);
        (refusal->field == 0 ? DateDeb : DateFin)->setFocus();
        return false;
    }
    return true;
}

void TfrmSit_Det::Build()
{
    guardWrite();
    if (!periodAccepted())
        return;
    BusyCursor busy;
    // The statement is built for the current login. The grid then reads the table that tableName
    // gives for that login, ordered by date, time and NUM.
    m_statement = DetaineeStatement::build(dm(), state().CurrentLogin, m_detainee, Formats::parseDate(DateDeb->text()),
                                           Formats::parseDate(DateFin->text()));
    m_built = true;
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT * FROM ") + fb::sqlName(DetaineeStatement::tableName(state().CurrentLogin))
                                  + QStringLiteral(" ORDER BY DATE_SIT, TIME_SIT, NUM"));
    model->setResult(q.fetchAll());
    lTotalRec->setText(Formats::formatMoney(m_statement.receipts).trimmed());
    lTotalDep->setText(Formats::formatMoney(m_statement.expenses).trimmed());
    lSolde->setText(Formats::formatMoney(m_statement.closing()).trimmed());
    // The unformatted closing balance is shown beside the framed totals.
    lSoldeBrut->setText(m_statement.closing().toPlainString());
    updateCommands();
}

void TfrmSit_Det::Print()
{
    // Print rechecks the date fields and does nothing before the first Build.
    if (!periodAccepted() || !m_built)
        return;
    const QString period = QStringLiteral("Période du ") + DateDeb->text().trimmed() + QStringLiteral("  au ") + DateFin->text().trimmed();
    PreviewReport(TfrmRptSit_Det::build(m_statement, lNoEcrou->text() + QStringLiteral(" : ") + lNom->text(), period), this);
}

void TfrmSit_Det::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    // The Libellé column gets the window width minus 490, and never less than 100: a window 900
    // wide gives 410.
    grdSit->setColumnWidth(1, std::max(100, width() - 490));
}

void TfrmSit_Det::done(int result)
{
    // Choices are saved whatever the result, because reject also goes through done, before the
    // base class closes the dialog.
    IniFile ini(settingsFile());
    ini.writeString(Section, QStringLiteral("DEB"), DateDeb->text());
    ini.writeString(Section, QStringLiteral("FIN"), DateFin->text());
    ini.writeInteger(Section, QStringLiteral("ID_DET"), m_detainee);
    ini.writeString(Section, QStringLiteral("NO_ECROU"), lNoEcrou->text());
    ini.writeString(Section, QStringLiteral("NOM_DET"), lNom->text());
    TBaseForm::done(result);
}
