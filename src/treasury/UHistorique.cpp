/*
 * Shows one account's ledger over a period for the current login, and prints it. Ok checks the
 * account and the dates, runs Ledger::compute with a progress window, then shows the lines of that
 * login's ledger table and the final balance. On closing, the account, dates and balance shown are
 * saved to the HISTO section of GESTION.INI. prepare reads them back and shows the stored lines
 * only if they still describe the last ledger computed; otherwise the window starts empty.
 * Printing is enabled only while the lines shown match the current filters.
 */
#include "UHistorique.h"

#include "AppState.h"
#include "Clock.h"
#include "FbQuery.h"
#include "Formats.h"
#include "IniFile.h"
#include "Ledger.h"
#include "SqlText.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UPreview.h"
#include "URptHistorique.h"
#include "UiServices.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The INI section shared by prepare, which reads the settings, and done, which writes them.
const QString Section = QStringLiteral("HISTO");
}

TfrmHistorique::TfrmHistorique(TDM &dm, AppState &state, QWidget *parent) : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmHistorique"));
    setWindowTitle(QStringLiteral("Historique"));
    rememberPlacement = true;

    edDateD = new QDateEdit(this);
    edDateD->setObjectName(QStringLiteral("edDateD"));
    edDateF = new QDateEdit(this);
    edDateF->setObjectName(QStringLiteral("edDateF"));
    for (QDateEdit *d : {edDateD, edDateF}) {
        d->setDisplayFormat(QLatin1String(Formats::DateFormat));
        d->setCalendarPopup(true);
    }
    cmbCompte = new QComboBox(this);
    cmbCompte->setObjectName(QStringLiteral("cmbCompte"));
    cmbCompte->addItems({Ledger::accountText(0), Ledger::accountText(1)});
    // No account is chosen at first, and Ok refuses to run until one is picked. The index itself
    // is the account number passed to the ledger.
    cmbCompte->setCurrentIndex(-1);
    lTotal = new QLabel(QStringLiteral("0.00"), this);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    lTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lTotal->setMinimumWidth(130);
    QFont bold = lTotal->font();
    bold.setBold(true);
    lTotal->setFont(bold);
    btnOk = CommandButton(this, "btnOk", QStringLiteral("OK"), QStringLiteral("Afficher l'historique"));
    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer l'historique"));
    btnMenu = CommandButton(this, "btnMenu", QStringLiteral("Menu..."), QStringLiteral("Afficher un menu contextuel"));
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());
    popup = new QMenu(this);
    mnShow = popup->addAction(QStringLiteral("Afficher l'historique"));
    mnPrint = popup->addAction(QStringLiteral("Imprimer l'historique"));
    popup->addSeparator();
    mnClose = popup->addAction(QStringLiteral("Fermer"));

    grdHisto = new QTableView(this);
    grdHisto->setObjectName(QStringLiteral("grdHisto"));
    model = new TQueryModel(grdHisto);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Builds a formatter for a money field that is looked up by name in each result, so the
    // columns do not depend on the order of the selected fields.
    const auto amount = [](const char *field) {
        return [field](const fb::ResultSet &rows, const std::vector<fb::Value> &row) {
            return Formats::formatMoney(row[size_t(rows.indexOf(QLatin1String(field)))].toMoney());
        };
    };
    // A null date shows as an empty cell rather than as a formatted invalid date.
    model->setColumns({{QStringLiteral("DATE_MVT"), QStringLiteral("Date"), 90, Qt::AlignCenter, {}, {},
                        [](const fb::ResultSet &rows, const std::vector<fb::Value> &row) {
                            const fb::Value &d = row[size_t(rows.indexOf(QStringLiteral("DATE_MVT")))];
                            return d.isNull() ? QString() : Formats::formatDate(d.toDate());
                        }},
                       {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 260},
                       {QStringLiteral("MT_REC"), QStringLiteral("Recettes "), 120, right, {}, {}, amount("MT_REC")},
                       {QStringLiteral("MT_DEP"), QStringLiteral("Dépenses"), 120, right, {}, {}, amount("MT_DEP")},
                       {QStringLiteral("MT_SLD"), QStringLiteral("Solde "), 130, right, {}, {}, amount("MT_SLD")}});
    // The opening line in bold, withdrawals on pale green.
    model->setRowStyle([bold](const fb::ResultSet &rows, const std::vector<fb::Value> &row) {
        // The kind is trimmed before it is compared, so padding around the code does not stop the
        // match.
        const QString kind = row[size_t(rows.indexOf(QStringLiteral("TYPE_MVT")))].toString().trimmed();
        TQueryModel::RowStyle s;
        if (kind == QLatin1String("S"))
            s.font = bold;
        else if (kind == QLatin1String("R"))
            s.background = QColor(233, 251, 220);
        return s;
    });
    grdHisto->setModel(model);
    // Whole single rows are selected and nothing can be edited: the grid only displays.
    grdHisto->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHisto->setSelectionMode(QAbstractItemView::SingleSelection);
    grdHisto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHisto->verticalHeader()->hide();
    grdHisto->horizontalHeader()->setSectionsClickable(false);
    grdHisto->horizontalHeader()->setStretchLastSection(true);
    // Widths come from the model's column list, so the view and the model keep one definition of
    // each column.
    for (int c = 0; c < int(model->gridColumns().size()); ++c)
        grdHisto->setColumnWidth(c, model->gridColumns()[size_t(c)].width);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Du : "), this));
    filters->addWidget(edDateD);
    filters->addWidget(new QLabel(QStringLiteral("au : "), this));
    filters->addWidget(edDateF);
    filters->addWidget(new QLabel(QStringLiteral("Compte : "), this));
    filters->addWidget(cmbCompte);
    filters->addStretch(1);
    filters->addWidget(btnOk);
    filters->addWidget(btnPrint);
    filters->addWidget(btnMenu);
    filters->addWidget(btnClose);
    auto *total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(new QLabel(QStringLiteral("Solde : "), this));
    total->addWidget(lTotal);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grdHisto, 1);
    layout->addLayout(total);
    layout->addWidget(m_status);
    resize(820, 520);

    connect(btnOk, &QPushButton::clicked, this, &TfrmHistorique::Ok);
    connect(mnShow, &QAction::triggered, this, &TfrmHistorique::Ok);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmHistorique::Print);
    connect(mnPrint, &QAction::triggered, this, &TfrmHistorique::Print);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(mnClose, &QAction::triggered, this, &QDialog::reject);
    // The menu opens just below the button's left corner.
    connect(btnMenu, &QPushButton::clicked, this, [this]() { popup->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
    // What is shown no longer answers the filters: printing waits for the next OK.
    connect(cmbCompte, &QComboBox::currentIndexChanged, this, [this]() { setPrintable(false); });
    connect(edDateD, &QDateEdit::dateChanged, this, [this]() { setPrintable(false); });
    connect(edDateF, &QDateEdit::dateChanged, this, [this]() { setPrintable(false); });
}

QString TfrmHistorique::settingsFile() const
{
    return state().ExeFolder + QStringLiteral("GESTION.INI");
}

void TfrmHistorique::setPrintable(bool printable)
{
    // The button and the menu entry always change together.
    btnPrint->setEnabled(printable);
    mnPrint->setEnabled(printable);
}

void TfrmHistorique::prepare()
{
    const IniFile ini(settingsFile());
    const QDate today = Clock::today();
    // A missing or unreadable stored date falls back to today.
    const auto date = [&](const char *key) {
        const QDate d = Formats::parseDate(ini.readString(Section, QLatin1String(key)));
        return d.isValid() ? d : today;
    };
    const int account = ini.readInteger(Section, QStringLiteral("COMPTE"), -1);
    // Any stored value other than 0 or 1, including the -1 default, leaves no account chosen.
    cmbCompte->setCurrentIndex(account == 0 || account == 1 ? account : -1);
    edDateD->setDate(date("DATE_DEB"));
    edDateF->setDate(date("DATE_FIN"));
    const QString balance = ini.readString(Section, QStringLiteral("SOLDE"), QStringLiteral("0.00")).trimmed();
    // The lines shown are this login's last ledger; the settings must be the ones it was computed for.
    const auto computed = Ledger::computedFor(dm(), state().CurrentLogin);
    // With a computed ledger, the account, both dates and the formatted final balance must all
    // equal the stored ones. With none, only a stored balance that parses as zero matches. An
    // unparsable balance becomes 1 through value_or and fails, so the grid starts empty, the total
    // shows 0.00 and printing is off.
    const bool matches = computed ? computed->account == cmbCompte->currentIndex() && computed->from == edDateD->date()
                                        && computed->to == edDateF->date() && Formats::formatMoney(computed->finalBalance).trimmed() == balance
                                  : Money::parse(balance).value_or(Money::fromInt(1)).isZero();
    lTotal->setText(matches ? balance : QStringLiteral("0.00"));
    showLines(matches);
    setPrintable(matches);
}

void TfrmHistorique::showLines(bool computed)
{
    // When not computed, an empty result is set, which clears the grid.
    fb::ResultSet rows;
    if (computed) {
        // The login's table name is quoted through fb::sqlName before it is put into the
        // statement's text.
        fb::Query q(dm().MAIN_DB, QString::fromLatin1(Ledger::Sql::Lines).arg(fb::sqlName(Ledger::tableName(state().CurrentLogin))));
        rows = q.fetchAll();
    }
    model->setResult(std::move(rows));
}

bool TfrmHistorique::periodAccepted()
{
    // Equal dates are accepted; only a start after the end is refused, and focus goes back to the
    // start date.
    if (edDateD->date() > edDateF->date()) {
        ShowInfoBox(QStringLiteral("La date de fin est inferieure à la date de debut !"));
        edDateD->setFocus();
        return false;
    }
    return true;
}

void TfrmHistorique::Ok()
{
    if (cmbCompte->currentIndex() < 0) {
        ShowInfoBox(QStringLiteral("Veuillez choisir un compte SVP !"));
        cmbCompte->setFocus();
        return;
    }
    if (!periodAccepted())
        return;
    // The busy cursor lasts for the whole method, while the progress window lives only in the
    // inner block, so it closes before the result is shown.
    BusyCursor busy;
    Ledger::Result r;
    {
        auto info = ui().openInfos(QString(), true);
        // Each callback call shows its message and advances one step of the range of 5; the number
        // passed to the callback is ignored.
        info->setRange(5);
        r = Ledger::compute(dm(), state().CurrentLogin, cmbCompte->currentIndex(), edDateD->date(), edDateF->date(),
                            [&info](int, const QString &message) {
                                info->setText(message);
                                info->step();
                            });
    }
    lTotal->setText(Formats::formatMoney(r.finalBalance).trimmed());
    showLines(true);
    setPrintable(true);
}

void TfrmHistorique::Print()
{
    if (!periodAccepted())
        return;
    const QString account = QStringLiteral("Compte :  ") + cmbCompte->currentText();
    const QString period = QStringLiteral("Période du ") + Formats::formatDate(edDateD->date()) + QStringLiteral("  au ") + Formats::formatDate(edDateF->date());
    // Prints the lines the model holds, with the total label's text as shown rather than a
    // recomputed balance.
    PreviewReport(TfrmRptHistorique::RptHistorique(model->result(), account, period, lTotal->text(), state()), this);
}

void TfrmHistorique::done(int result)
{
    // Saves the filters and the balance shown before the base class closes the window. The balance
    // text is what prepare compares on the next opening.
    IniFile ini(settingsFile());
    ini.writeInteger(Section, QStringLiteral("COMPTE"), cmbCompte->currentIndex());
    ini.writeString(Section, QStringLiteral("DATE_DEB"), Formats::formatDate(edDateD->date()));
    ini.writeString(Section, QStringLiteral("DATE_FIN"), Formats::formatDate(edDateF->date()));
    ini.writeString(Section, QStringLiteral("SOLDE"), lTotal->text());
    TBaseForm::done(result);
}
