/*
 * Lists exit records, each joined to its detainee's name and number, with a balance column summing
 * that detainee's expenses of types 6 and 7. At first every exit is shown whatever its date. The
 * first call to Filter sets m_filtered, and from then on currentSql adds the period, type and
 * destination conditions while currentParams binds the matching values. Typing a number only moves
 * the cursor to the first match and narrows nothing. Rows are deleted through Exits::remove. The
 * transfer listing reads its period and destination from the shared period dialog.
 */
#include "UListSortie.h"

#include "AppState.h"
#include "ClearingComboBox.h"
#include "Exits.h"
#include "Formats.h"
#include "UDM.h"
#include "UHelpers.h"
#include "URptDyn_List.h"
#include "USortie.h"
#include "GridWorkbook.h"
#include "TransferCards.h"
#include "UGetPeriode.h"
#include "UPreview.h"
#include "URptList_Trans_Out.h"
#include "UiServices.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmListSortie::TfrmListSortie(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListSortie"));
    setWindowTitle(QStringLiteral("Sortis de détenus"));
    accessObject = QStringLiteral("mnListSortie");
    // "Solde": what the exit paid out, his exit expenses, read with the rows.
    sql = QStringLiteral("SELECT S.ID_OUT, S.ID_DET, D.NOM_AR, D.NO_ECROU, S.ID_ETAB, S.DATE_OUT, S.TYPE_OUT, "
                         "(SELECT SUM(P.MONTANT) FROM F_DEPENSE P WHERE P.ID_DET = S.ID_DET AND P.TYPE_DEP IN (6, 7)) AS SOLDE "
                         "FROM F_SORTIE S LEFT JOIN T_DETENU D ON D.ID_DET = S.ID_DET ORDER BY NO_ECROU");
    idField = QStringLiteral("ID_OUT");
    countPanel = 2;
    countWord = QStringLiteral(" sorties");
    saveGridLayout = true;
    rememberPlacement = true;
    grdList->setObjectName(QStringLiteral("grdListSortie"));
    QFont bold;
    bold.setBold(true);
    addColumns({GridColumn{QStringLiteral("NO_ECROU"), QStringLiteral("No Ecrou"), 80, Qt::AlignCenter, {}, {}, {}},
                GridColumn{QStringLiteral("NOM_AR"), QStringLiteral("Nom et Prénoms"), 220, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                           ArabicFont(15), {}, {}},
                GridColumn{QStringLiteral("DATE_OUT"), QStringLiteral("Date sortie"), 80, Qt::AlignCenter, {}, {}, {}},
                GridColumn{QStringLiteral("SOLDE"), QStringLiteral("Solde"), 100, Qt::AlignRight | Qt::AlignVCenter, bold, {}, {}},
                GridColumn{QString(), QStringLiteral("Etablissement"), 160, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, ArabicFont(15), {},
                           [this](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
                               return m_establishments.value(row[size_t(rs.indexOf(QStringLiteral("ID_ETAB")))].toInt());
                           }}});
    model->setRowStyle([](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
        TQueryModel::RowStyle style;
        // TYPE_OUT 1 matches the "Transfert" choice of cmbType, so those rows are shown on grey.
        if (row[size_t(rs.indexOf(QStringLiteral("TYPE_OUT")))].toInt() == 1)
            style.background = QColor(0xCA, 0xCA, 0xCA);
        return style;
    });

    btnModif->setToolTip(QStringLiteral("Modifier les informations"));
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));
    btnMenu->setText(QStringLiteral("Menu"));
    mnOpen->setText(QStringLiteral("Modifier l'enregistrement courant"));
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(10);
    edSearch->setMaximumWidth(110);
    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer le listing"));
    mnPrintList = new QAction(QStringLiteral("Imprimer le listing"), this);
    mnPrintTransfers = new QAction(QStringLiteral("Imprimer l'état des transfert"), this);
    mnClearFilter = new QAction(QStringLiteral("Annuler le filtre"), this);
    mnExcel = new QAction(QStringLiteral("Envoyer vers MS-Excel"), this);
    // Each of the four actions is inserted just before Close, so they appear in the listed order
    // above it.
    for (QAction *a : {mnPrintList, mnPrintTransfers, mnExcel, mnClearFilter})
        popup->insertAction(mnClose, a);
    popup->insertSeparator(mnClose);
    mnClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(mnClose);

    pnlFilter = new QWidget(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    cmbType = new QComboBox(pnlFilter);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->addItems({QStringLiteral("Toutes sorties"), QStringLiteral("Libération"), QStringLiteral("Transfert")});
    edDateD = new QDateEdit(pnlFilter);
    edDateD->setObjectName(QStringLiteral("edDateD"));
    edDateF = new QDateEdit(pnlFilter);
    edDateF->setObjectName(QStringLiteral("edDateF"));
    for (QDateEdit *d : {edDateD, edDateF}) {
        d->setDisplayFormat(QLatin1String(Formats::DateFormat));
        d->setCalendarPopup(true);
    }
    cmbEtab = new TClearingComboBox(pnlFilter);
    cmbEtab->setObjectName(QStringLiteral("cmbEtab"));
    cmbEtab->setFont(ArabicFont(14));
    lEtab = new QLabel(QStringLiteral("Ets d'accueil"), pnlFilter);
    auto *filters = new QHBoxLayout(pnlFilter);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("Type de sortie"), pnlFilter));
    filters->addWidget(cmbType);
    filters->addWidget(new QLabel(QStringLiteral("Du"), pnlFilter));
    filters->addWidget(edDateD);
    filters->addWidget(new QLabel(QStringLiteral("Au"), pnlFilter));
    filters->addWidget(edDateF);
    filters->addWidget(lEtab);
    filters->addWidget(cmbEtab, 1);

    layoutWindow();
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    // All three widgets are inserted at the same index, and each insert pushes the previous one
    // right. The final order is the label, then the search box, then the print button, then Menu.
    if (auto *buttons = qobject_cast<QBoxLayout *>(outer->itemAt(0)->layout())) {
        const int at = buttons->indexOf(btnMenu);
        buttons->insertWidget(at, btnPrint);
        buttons->insertWidget(at, edSearch);
        buttons->insertWidget(at, new QLabel(QStringLiteral("Chercher ..."), this));
    }
    outer->insertWidget(outer->indexOf(grdList) + 1, pnlFilter);
    resize(760, 480);

    // The print button opens the whole popup menu just below itself rather than printing directly.
    connect(btnPrint, &QPushButton::clicked, this, [this] { popup->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height()))); });
    connect(mnPrintList, &QAction::triggered, this, &TfrmListSortie::PrintList);
    connect(mnClearFilter, &QAction::triggered, this, &TfrmListSortie::ClearFilter);
    connect(mnExcel, &QAction::triggered, this, [this] { SendGridToWorkbook(grdList, QStringLiteral("Listing des sorties")); });
    connect(mnPrintTransfers, &QAction::triggered, this, &TfrmListSortie::PrintTransfers);
    // Typing runs search, which only moves the cursor. Only the type, date and establishment
    // controls re-query.
    connect(edSearch, &QLineEdit::textChanged, this, &TfrmListSortie::search);
    connect(edSearch, &QLineEdit::returnPressed, this, &TListWindow::OpenRow);
    connect(cmbType, &QComboBox::activated, this, &TfrmListSortie::Filter);
    cmbEtab->closed = [this] { Filter(); };
    for (QDateEdit *d : {edDateD, edDateF}) {
        connect(d, &QDateEdit::editingFinished, this, &TfrmListSortie::Filter);
        connect(d->calendarWidget(), &QCalendarWidget::clicked, this, &TfrmListSortie::Filter);
    }
    m_keys = ListKeys{pnlFilter, edSearch, grdList, [this] { ClearFilter(); }, [this] { OpenRow(); }, [this] { reject(); }};
    edSearch->installEventFilter(this);
    grdList->installEventFilter(this);
}

void TfrmListSortie::loadEstablishments()
{
    m_establishments.clear();
    cmbEtab->clear();
    // Unlike the present-detainee list, the names are loaded in label order.
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_ETAB, LIBELLE_AR FROM T_ETAB ORDER BY LIBELLE_AR"));
    for (const auto &row : q.fetchAll().rows) {
        m_establishments.insert(row[0].toInt(), row[1].toString().trimmed());
        cmbEtab->addItem(row[1].toString().trimmed(), row[0].toInt());
    }
    cmbEtab->setCurrentIndex(-1);
}

int TfrmListSortie::chosenEstablishment() const
{
    return cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
}

void TfrmListSortie::prepare()
{
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    // The dates default to the fiscal year, but they take effect only once m_filtered is set.
    edDateD->setDate(QDate(state().FiscalYear, 1, 1));
    edDateF->setDate(QDate(state().FiscalYear, 12, 31));
    cmbType->setCurrentIndex(0);
    loadEstablishments();
    TListWindow::prepare();
    grdList->setFocus();
}

QString TfrmListSortie::currentSql() const
{
    if (!m_filtered)
        return sql; // every exit, whatever its date, until a filter changes
    // For type index 2 and establishment 4, the inserted text is " WHERE S.DATE_OUT BETWEEN :DATED
    // AND :DATEF AND S.TYPE_OUT = 1 AND S.ID_ETAB = :ID_ETAB". The match on " ORDER BY" is
    // case-sensitive here.
    QString conditions = QStringLiteral(" WHERE S.DATE_OUT BETWEEN :DATED AND :DATEF");
    const int type = cmbType->currentIndex();
    if (type == 1)
        conditions += QStringLiteral(" AND S.TYPE_OUT = 0");
    else if (type == 2)
        conditions += QStringLiteral(" AND S.TYPE_OUT = 1");
    // A release, index 1, has no destination, so the establishment is ignored. Filter also
    // disables its combo in that case.
    if (type != 1 && chosenEstablishment() > 0)
        conditions += QStringLiteral(" AND S.ID_ETAB = :ID_ETAB");
    QString s = sql;
    return s.insert(s.indexOf(QLatin1String(" ORDER BY")), conditions);
}

fb::Params TfrmListSortie::currentParams() const
{
    if (!m_filtered)
        return {};
    // The two date parameters are always bound once filtered, matching the BETWEEN that currentSql
    // always adds.
    fb::Params p{{QStringLiteral("DATED"), edDateD->date()}, {QStringLiteral("DATEF"), edDateF->date()}};
    if (cmbType->currentIndex() != 1 && chosenEstablishment() > 0)
        p.push_back({QStringLiteral("ID_ETAB"), chosenEstablishment()});
    return p;
}

void TfrmListSortie::Filter()
{
    // Nothing in this class sets m_filtered back to false, so the period and the other filters
    // stay in force after ClearFilter.
    m_filtered = true;
    const bool release = cmbType->currentIndex() == 1;
    cmbEtab->setEnabled(!release);
    lEtab->setEnabled(!release);
    Requery();
}

void TfrmListSortie::ClearFilter()
{
    // Clearing the text runs search with an empty string, which moves the cursor to the first row.
    // The filters themselves are left as they are.
    edSearch->clear();
    pnlFilter->hide();
    Requery();
    grdList->setFocus();
}

void TfrmListSortie::search()
{
    // Moves to the first exit whose number begins with the text; nothing is narrowed.
    const QString text = edSearch->text().trimmed();
    if (text != edSearch->text()) {
        const QSignalBlocker block(edSearch);
        edSearch->setText(text);
    }
    // Rows are scanned in the model's current order and the first number beginning with the text
    // wins. Empty text matches row 0, and no match leaves the cursor where it was.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->value(r, QStringLiteral("NO_ECROU")).toString().startsWith(text)) {
            grdList->setCurrentIndex(model->index(r, 0));
            return;
        }
}

void TfrmListSortie::applyControlRule()
{
    // Deleting and printing are enabled only while at least one exit is listed.
    const bool rows = model->rowCount() > 0;
    for (QWidget *w : {static_cast<QWidget *>(btnDelete), static_cast<QWidget *>(btnPrint)})
        w->setEnabled(rows);
    mnDelete->setEnabled(rows);
    mnPrintList->setEnabled(rows);
}

void TfrmListSortie::openRecord(int id)
{
    openRecordWindow<TfrmSortie>(id);
}

void TfrmListSortie::DeleteRow()
{
    guardWrite();
    if (model->rowCount() == 0)
        return;
    const int id = currentId();
    // The grid is re-queried on every path: after No, after a successful removal, and before a
    // failed removal's exception is passed on, so the list reflects the database in each case.
    if (ShowMessageDialog(QStringLiteral("Etes-vous sûr de supprimer cette sortie ?"), Msg::Confirmation, Msg::YesNo) == Msg::mrYes) {
        try {
            BusyCursor busy;
            Exits::remove(dm(), id);
        } catch (...) {
            Requery();
            throw;
        }
    }
    Requery();
}

void TfrmListSortie::PrintTransfers()
{
    TfrmGetPeriode period(dm(), state(), QStringLiteral("Impression de la liste des transferts"), true, this);
    if (ui().execModal(&period) != QDialog::Accepted)
        return;
    // The period dialog leaves its choice in sharedPeriod(), which is read only after the dialog
    // has been accepted.
    const SharedPeriod &p = sharedPeriod();
    const std::vector<TransferCard> cards = TransferCards::read(dm(), p.start, p.end, p.establishment);
    // A card may come back with no lines, so only cards with at least one line count as transfers
    // to print.
    const bool any = std::any_of(cards.begin(), cards.end(), [](const TransferCard &c) { return !c.lines.empty(); });
    if (!any) {
        ShowInfoBox(QStringLiteral("Aucun transfert dans cette période !"));
        return;
    }
    PreviewReport(TfrmRptList_Trans_Out::build(cards, state()), this);
}

void TfrmListSortie::PrintList()
{
    if (model->rowCount() > 0)
        PrintGridAsList(grdList, QStringLiteral("Listing des sorties"));
}

void TfrmListSortie::keyPressEvent(QKeyEvent *event)
{
    if (!m_keys.windowKey(event))
        TListWindow::keyPressEvent(event);
}

bool TfrmListSortie::eventFilter(QObject *watched, QEvent *event)
{
    return m_keys.filter(watched, event) || TListWindow::eventFilter(watched, event);
}
