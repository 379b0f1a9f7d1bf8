/*
 * Builds a per-detainee summary for a chosen period: the balance before and after, and the amount
 * of each expense and receipt type. loadRows fills the number, name and hidden id of each present
 * detainee once. Compute then asks Recap::compute for the whole period and writes each row's
 * figures, looked up by the id in the hidden column. Bulk writes run with the model's signals
 * blocked. filled() unblocks them and sends a single dataChanged so the view repaints once. At
 * opening, prepare shows only the two balances, and the period columns are filled by the OK
 * button.
 */
#include "URecap_Det.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "UDM.h"
#include "UEntrant.h"
#include "UHelpers.h"
#include "GridWorkbook.h"
#include "URptDyn_List.h"
#include "USit_Det.h"
#include "UiServices.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QString amount(Money m)
{
    // Trims the padding that formatMoney puts around amounts so that the right-aligned cells line
    // up.
    return Formats::formatMoney(m).trimmed();
}
} // namespace

TfrmRecap_Det::TfrmRecap_Det(TDM &dm, AppState &state, QWidget *parent)
    : TBaseForm(dm, state, parent)
{
    setObjectName(QStringLiteral("frmRecap_Det"));
    setWindowTitle(QStringLiteral("Détenus"));
    accessObject = QStringLiteral("mnRecap_Det");
    rememberPlacement = true;

    btnModif = CommandButton(this, "btnModif", QStringLiteral("Ouvrir"), QStringLiteral("Modifier les informations"));
    edDateD = new QDateEdit(this);
    edDateD->setObjectName(QStringLiteral("edDateD"));
    edDateF = new QDateEdit(this);
    edDateF->setObjectName(QStringLiteral("edDateF"));
    for (QDateEdit *d : {edDateD, edDateF}) {
        d->setDisplayFormat(QLatin1String(Formats::DateFormat));
        d->setCalendarPopup(true);
    }
    btnOk = CommandButton(this, "btnOk", QStringLiteral("OK"), QString());
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaximumWidth(100);
    lCount = new QLabel(this);
    lCount->setObjectName(QStringLiteral("lCount"));
    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer le listing"));
    auto *btnMenu = CommandButton(this, "btnMenu", QStringLiteral("Menu"), QString());
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QStringLiteral("Fermer cet écran"));
    auto *top = new QHBoxLayout;
    top->addWidget(btnModif);
    top->addWidget(edDateD);
    top->addWidget(edDateF);
    top->addWidget(btnOk);
    top->addWidget(new QLabel(QStringLiteral("No Ecrou : "), this));
    top->addWidget(edSearch);
    top->addWidget(new QLabel(QStringLiteral("Nbre détenus"), this));
    top->addWidget(lCount);
    top->addStretch(1);
    top->addWidget(btnPrint);
    top->addWidget(btnMenu);
    top->addWidget(btnClose);

    // The header labels are positional, so their order must follow the Col constants used by fill,
    // loadRows and currentDetainee.
    model = new QStandardItemModel(0, ColumnCount, this);
    model->setHorizontalHeaderLabels({QStringLiteral("N° Ecrou"), QStringLiteral("Nom et Prénoms"), QStringLiteral("Solde"), QStringLiteral("Cantine"),
                                      QStringLiteral("Journaux"), QStringLiteral("Télex"), QStringLiteral("Visite Médic."), QStringLiteral("Dép. Permis."),
                                      QStringLiteral("Dep.Diverses"), QStringLiteral("Mandats"), QStringLiteral("Rec. Permis."), QStringLiteral("Travaux"),
                                      QStringLiteral("Rec.Diverses"), QStringLiteral("Anc.Solde"), QStringLiteral("ID_DET")});
    grdRecap = new QTableView(this);
    grdRecap->setObjectName(QStringLiteral("grdRecap"));
    grdRecap->setModel(model);
    grdRecap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRecap->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRecap->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecap->verticalHeader()->hide();
    grdRecap->setColumnWidth(ColNumber, 55);
    grdRecap->setColumnWidth(ColName, 180);
    // The loop relies on every amount column lying between ColBalance and ColFormerBalance.
    for (int c = ColBalance; c <= ColFormerBalance; ++c)
        grdRecap->setColumnWidth(c, 80);
    // The hidden column holds the detainee id as text, and it is the only link from a row back to
    // its detainee.
    grdRecap->setColumnHidden(ColId, true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdRecap, 1);
    layout->addWidget(m_status);
    resize(1180, 560);

    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Entrant")), &QAction::triggered, this, &TfrmRecap_Det::OpenRow);
    // Clearing the text runs Search, which returns at once on empty text, so this entry only
    // empties the box.
    connect(menu->addAction(QStringLiteral("Annuler le filtre")), &QAction::triggered, edSearch, &QLineEdit::clear);
    connect(menu->addAction(QStringLiteral("Imprimer le listing")), &QAction::triggered, this, &TfrmRecap_Det::Print);
    connect(menu->addAction(QStringLiteral("Envoyer vers MS-Excel")), &QAction::triggered, this, [this] {
        SendGridToWorkbook(grdRecap, periodTitle());
    });
    connect(menu->addAction(QStringLiteral("Situation détenu")), &QAction::triggered, this, &TfrmRecap_Det::OpenStatement);
    QAction *close = menu->addAction(QStringLiteral("Fermer"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(close);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(btnMenu, &QPushButton::clicked, this, [btnMenu, menu] { menu->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmRecap_Det::Compute);
    connect(btnModif, &QPushButton::clicked, this, &TfrmRecap_Det::OpenRow);
    connect(grdRecap, &QTableView::doubleClicked, this, &TfrmRecap_Det::OpenRow);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmRecap_Det::Print);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(edSearch, &QLineEdit::textChanged, this, &TfrmRecap_Det::Search);
}

void TfrmRecap_Det::fill(int row, const RecapFigures &f)
{
    // An existing item only gets its text replaced. A new one is right-aligned, and it is grey
    // only in the two balance columns, so formatting is applied just once per cell.
    const auto set = [&](int column, const QString &text) {
        if (QStandardItem *item = model->item(row, column)) {
            item->setText(text);
            return;
        }
        auto *item = new QStandardItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (column == ColBalance || column == ColFormerBalance)
            item->setBackground(QColor(0xE1, 0xE1, 0xE1));
        model->setItem(row, column, item);
    };
    set(ColBalance, amount(f.after));
    set(ColFormerBalance, amount(f.before));
    // Expense columns by type: "-" without movement; receipt columns empty without one.
    const int expenseColumns[] = {ColTelex, ColMedical, ColLeave, ColPapers, ColCanteen, ColOtherExpense};
    for (int t = 0; t < 6; ++t)
        set(expenseColumns[t], f.expenses[size_t(t)] ? amount(*f.expenses[size_t(t)]) : QStringLiteral("-"));
    const int receiptColumns[] = {ColMandate, ColWork, ColLeaveReceipt, ColOtherReceipt};
    for (int t = 0; t < 4; ++t)
        set(receiptColumns[t], f.receipts[size_t(t)] ? amount(*f.receipts[size_t(t)]) : QString());
}

void TfrmRecap_Det::prepare()
{
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    edDateD->setDate(QDate(state().FiscalYear, 1, 1));
    edDateF->setDate(Clock::today());
    const std::vector<RecapDetainee> detainees = loadRows();
    // At opening: the two balances only.
    const QHash<int, RecapFigures> figures = Recap::compute(dm(), edDateD->date(), edDateF->date());
    // loadRows has already called filled(), which unblocked the signals, so they are blocked again
    // for this second bulk write.
    model->blockSignals(true);
    for (int r = 0; r < model->rowCount(); ++r) {
        // Only the two balances are copied. The other fields stay absent, so expense cells show
        // "-" and receipt cells stay empty. A detainee missing from figures gets a default-built
        // RecapFigures.
        RecapFigures f;
        // Row r and detainees[r] correspond because loadRows created the rows from this same
        // vector, in its order.
        const RecapFigures found = figures.value(detainees[size_t(r)].id);
        f.before = found.before;
        f.after = found.after;
        fill(r, f);
    }
    filled();
    edSearch->setFocus();
}

std::vector<RecapDetainee> TfrmRecap_Det::loadRows()
{
    const std::vector<RecapDetainee> detainees = Recap::presentDetainees(dm());
    model->setRowCount(int(detainees.size()));
    // Thousands of cells: the grid hears of them once, at the end.
    model->blockSignals(true);
    QFont bold;
    bold.setBold(true);
    bold.setPointSize(12);
    for (int r = 0; r < int(detainees.size()); ++r) {
        auto *number = new QStandardItem(detainees[size_t(r)].number);
        number->setTextAlignment(Qt::AlignCenter);
        auto *name = new QStandardItem(detainees[size_t(r)].name);
        name->setTextAlignment(Qt::AlignCenter);
        name->setFont(bold);
        model->setItem(r, ColNumber, number);
        model->setItem(r, ColName, name);
        model->setItem(r, ColId, new QStandardItem(QString::number(detainees[size_t(r)].id)));
    }
    filled();
    lCount->setText(QString::number(model->rowCount()));
    statusPanel(2)->setText(QString::number(model->rowCount()) + QStringLiteral(" Détenus"));
    return detainees;
}

void TfrmRecap_Det::Compute()
{
    // An end date before the start date is refused. The same date at both ends is accepted.
    if (edDateF->date() < edDateD->date()) {
        ShowInfoBox(QStringLiteral("La date de début période est supérieure à la date fin période !"));
        edDateD->setFocus();
        return;
    }
    BusyCursor busy;
    auto info = ui().openInfos(QStringLiteral("Traitements en cours ... Patientez !"), true);
    // The progress range is the row count, and it advances by one step for each row handled below.
    info->setRange(model->rowCount());
    const QHash<int, RecapFigures> figures = Recap::compute(dm(), edDateD->date(), edDateF->date());
    model->blockSignals(true);
    for (int r = 0; r < model->rowCount(); ++r) {
        bool numeric = false;
        // A row whose hidden id does not parse as a number is left untouched.
        const int id = model->item(r, ColId)->text().toInt(&numeric);
        if (numeric)
            fill(r, figures.value(id));
        info->step();
    }
    filled();
}

void TfrmRecap_Det::filled()
{
    model->blockSignals(false);
    // A single dataChanged covering every cell replaces the per-item signals that were suppressed.
    // It is skipped on an empty model, where index(-1, …) would be invalid.
    if (model->rowCount() > 0)
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, ColumnCount - 1));
    grdRecap->viewport()->update();
}

void TfrmRecap_Det::Search()
{
    const QString text = edSearch->text().trimmed();
    // Search runs on every keystroke, so a prefix that matches no number shows the "introuvable"
    // box each time a character is typed.
    if (text.isEmpty())
        return;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, ColNumber)->text().startsWith(text)) {
            grdRecap->setCurrentIndex(model->index(r, 0));
            grdRecap->scrollTo(model->index(r, 0), QAbstractItemView::PositionAtTop);
            return;
        }
    ShowInfoBox(text + QStringLiteral(" : est introuvable ! "));
}

int TfrmRecap_Det::currentDetainee() const
{
    const QModelIndex i = grdRecap->currentIndex();
    bool numeric = false;
    // Gives -1 when there is no current row or when its id column does not hold a number.
    const int id = i.isValid() ? model->item(i.row(), ColId)->text().toInt(&numeric) : -1;
    return numeric ? id : -1;
}

void TfrmRecap_Det::OpenRow()
{
    const int id = currentDetainee();
    if (id < 0)
        return;
    TfrmEntrant record(dm(), state(), this);
    record.shownId = id;
    ui().execModal(&record);
}

void TfrmRecap_Det::OpenStatement()
{
    TfrmSit_Det statement(dm(), state(), this);
    statement.setDetainee(currentDetainee());
    ui().execModal(&statement);
}

QString TfrmRecap_Det::periodTitle() const
{
    return QStringLiteral("Récap. Générale du %1 au %2").arg(Formats::formatDate(edDateD->date()), Formats::formatDate(edDateF->date()));
}

void TfrmRecap_Det::Print()
{
    PrintGridAsList(grdRecap, periodTitle());
}

void TfrmRecap_Det::keyPressEvent(QKeyEvent *event)
{
    // F3 moves to the number search and Escape closes the window. Every other key goes to the base
    // form.
    if (event->key() == Qt::Key_F3) {
        edSearch->setFocus();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    TBaseForm::keyPressEvent(event);
}
