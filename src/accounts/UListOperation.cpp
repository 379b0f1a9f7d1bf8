/*
 * Implements the year's listing window for either receipts or expenses, chosen by the
 * OperationKind given at construction. The constructor adds the grid columns, a total box among
 * the buttons and a filter bar below the grid. prepare fills the filters and loads the rows
 * through TListWindow. The filters enter the query twice: conditions adds the SQL clauses and
 * filterParams binds their values. Both the grid query and refreshTotal's SUM use them, so the two
 * must change together. Display rebuilds the query from baseSql, requeries and recomputes the
 * total; deletes go through Operations, and edits go through the record sheets.
 */
#include "UListOperation.h"

#include "AppState.h"
#include "ClearingComboBox.h"
#include "Clock.h"
#include "Formats.h"
#include "UDM.h"
#include "UDep.h"
#include "UHelpers.h"
#include "UListDet.h"
#include "URecette.h"
#include "UiServices.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmListOperation::TfrmListOperation(TDM &dm, AppState &state, const OperationKind &kind, QWidget *parent)
    : TListWindow(dm, state, parent), m_kind(kind)
{
    const bool expense = kind.expense;
    setObjectName(expense ? QStringLiteral("frmListDep") : QStringLiteral("frmListRec"));
    setWindowTitle(expense ? QStringLiteral("Listing des Dépenses") : QStringLiteral("Listing des Recettes"));
    accessObject = expense ? QStringLiteral("mnListDep") : QStringLiteral("mnListRec");
    idField = QLatin1String(kind.idColumn);
    // sql holds the query without filters; currentSql inserts the filter clauses before its ORDER
    // BY.
    sql = baseSql();
    countPanel = 3;
    countWord = QString();
    inUseRefusal = kind.deleteRefusal();
    grdList->setObjectName(expense ? QStringLiteral("grdListDep") : QStringLiteral("grdListRec"));
    grdList->setStyleSheet(QStringLiteral("QTableView { selection-background-color: navy; selection-color: white; }"));

    QFont bold;
    bold.setBold(true);
    const QString typeColumn = QLatin1String(kind.typeColumn);
    addColumns({GridColumn{QLatin1String(kind.dateColumn), QStringLiteral("Date"), 80, Qt::AlignCenter, {}, {}, {}},
                GridColumn{QStringLiteral("NO_ECROU"), QStringLiteral("N° Ecrou"), 80, Qt::AlignCenter, bold, {}, {}},
                GridColumn{QStringLiteral("NOM_AR"), QStringLiteral("Nom et prénoms "), 220, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                           ArabicFont(16), {}, {}},
                GridColumn{QStringLiteral("MONTANT"), QStringLiteral("Montant"), 100, Qt::AlignRight | Qt::AlignVCenter, bold, {}, {}},
                GridColumn{QString(), expense ? QStringLiteral("Type de dépense") : QStringLiteral("Type de recette"), 140,
                           Qt::AlignLeft | Qt::AlignVCenter, {}, {},
                           [this, typeColumn](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
                               // Shows the kind's label for the stored code, finding the type
                               // column by name in the result. A code with no label shows empty
                               // text.
                               return m_kind.label(row[size_t(rs.indexOf(typeColumn))].toInt());
                           }},
                GridColumn{QStringLiteral("NOTA"), QStringLiteral("Obs."), 160, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}}});

    btnModif->setToolTip(QStringLiteral("Modifier les informations"));
    btnDelete->setToolTip(QStringLiteral("Supprimer l'enregistrement courant"));
    btnClose->setToolTip(QStringLiteral("Quitter cet écran"));
    btnMenu->hide();
    gbTotal = new QGroupBox(QStringLiteral("Total"), this);
    gbTotal->setObjectName(QStringLiteral("gbTotal"));
    gbTotal->setStyleSheet(QStringLiteral("QGroupBox { border: 2px solid red; border-radius: 8px; margin-top: 8px; } "
                                          "QGroupBox::title { subcontrol-origin: margin; left: 10px; color: red; }"));
    lTotal = new QLabel(QStringLiteral("0.00"), gbTotal);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    QFont big = lTotal->font();
    big.setBold(true);
    big.setPixelSize(18);
    lTotal->setFont(big);
    lTotal->setAlignment(Qt::AlignCenter);
    auto *totalLayout = new QHBoxLayout(gbTotal);
    totalLayout->addWidget(lTotal);
    gbTotal->setMinimumWidth(180);

    // The filter bar, at the bottom.
    auto *bar = new QWidget(this);
    edDateD = new QDateEdit(bar);
    edDateD->setObjectName(QStringLiteral("edDateD"));
    edDateF = new QDateEdit(bar);
    edDateF->setObjectName(QStringLiteral("edDateF"));
    for (QDateEdit *d : {edDateD, edDateF}) {
        d->setDisplayFormat(QLatin1String(Formats::DateFormat));
        d->setCalendarPopup(true);
    }
    cmbType = new TClearingComboBox(bar);
    cmbType->setObjectName(expense ? QStringLiteral("cmbTypeDep") : QStringLiteral("cmbTypeRec"));
    edNoEcrou = new QLineEdit(bar);
    edNoEcrou->setObjectName(QStringLiteral("edNoEcrou"));
    edNoEcrou->setMaxLength(10);
    edNoEcrou->setMaximumWidth(90);
    edNoEcrou->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(210, 253, 185); }"));
    cmbDetenu = new TClearingComboBox(bar);
    cmbDetenu->setObjectName(QStringLiteral("cmbDetenu"));
    btnGetDet = new QToolButton(bar);
    btnGetDet->setObjectName(QStringLiteral("btnGetDet"));
    btnGetDet->setText(QStringLiteral("..."));
    btnAfficher = CommandButton(bar, "btnOk", QStringLiteral("Afficher"), QString());
    btnAfficher->setDefault(true);
    auto *filters = new QHBoxLayout(bar);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("Du"), bar));
    filters->addWidget(edDateD);
    filters->addWidget(new QLabel(QStringLiteral("Au"), bar));
    filters->addWidget(edDateF);
    filters->addWidget(new QLabel(expense ? QStringLiteral("Type de dépense") : QStringLiteral("Type recette"), bar));
    filters->addWidget(cmbType);
    filters->addWidget(new QLabel(QStringLiteral("N° Ecrou"), bar));
    filters->addWidget(edNoEcrou);
    filters->addWidget(new QLabel(QStringLiteral("Détenu"), bar));
    filters->addWidget(cmbDetenu, 1);
    filters->addWidget(btnGetDet);
    filters->addWidget(btnAfficher);

    layoutWindow();
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    // The first item of the outer layout is taken as the button row. The total box and a new
    // stretch go just before the stretch that precedes Close. With 6 items, the new stretch lands
    // at 4, the total at 5, the old stretch at 6 and Close at 7.
    if (auto *buttons = qobject_cast<QBoxLayout *>(outer->itemAt(0)->layout())) {
        const int stretch = buttons->count() - 2; // the stretch before Close
        buttons->insertWidget(stretch, gbTotal);
        buttons->insertStretch(stretch, 1);
    }
    // The filter bar goes directly below the grid.
    outer->insertWidget(outer->indexOf(grdList) + 1, bar);
    resize(900, 520);

    connect(btnAfficher, &QPushButton::clicked, this, &TfrmListOperation::Display);
    connect(edNoEcrou, &QLineEdit::returnPressed, this, &TfrmListOperation::Display);
    connect(edNoEcrou, &QLineEdit::textChanged, this, &TfrmListOperation::numberTyped);
    connect(btnGetDet, &QToolButton::clicked, this, &TfrmListOperation::ChooseDetainee);
    // The expense list follows its filters at once; the receipt list waits for "Afficher".
    if (expense) {
        // For expenses, closing a combo's popup requeries at once.
        cmbType->closed = [this] { Display(); };
        cmbDetenu->closed = [this] { Display(); };
        // A date is taken when its calendar closes on a day, or when the typing ends.
        for (QDateEdit *d : {edDateD, edDateF}) {
            // Typing ends on editingFinished; a day picked in the popup calendar arrives through
            // its clicked signal.
            connect(d, &QDateEdit::editingFinished, this, &TfrmListOperation::Display);
            connect(d->calendarWidget(), &QCalendarWidget::clicked, this, &TfrmListOperation::Display);
        }
    }
}

QString TfrmListOperation::baseSql() const
{
    // The rows are bounded by :DATED and :DATEF and listed newest first. LEFT JOIN keeps an
    // operation whose detainee row is missing, with an empty number and name.
    return QStringLiteral("SELECT O.%1, O.ID_DET, O.%2, O.%3, O.MONTANT, O.NOTA, D.NO_ECROU, D.NOM_AR FROM %4 O "
                          "LEFT JOIN T_DETENU D ON D.ID_DET = O.ID_DET WHERE O.%2 BETWEEN :DATED AND :DATEF ORDER BY %2 DESCENDING")
        .arg(QLatin1String(m_kind.idColumn), QLatin1String(m_kind.dateColumn), QLatin1String(m_kind.typeColumn), QLatin1String(m_kind.table));
}

void TfrmListOperation::loadDetainees()
{
    // Every detainee of the year, those who have left included.
    cmbDetenu->clear();
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_DET, NO_ECROU, NOM_AR FROM T_DETENU ORDER BY NO_ECROU"));
    for (const auto &row : q.fetchAll().rows)
        cmbDetenu->addItem(row[1].toString().trimmed() + QStringLiteral(" - ") + row[2].toString().trimmed(), row[0].toInt());
    // Leaving no item chosen means no detainee filter.
    cmbDetenu->setCurrentIndex(-1);
}

void TfrmListOperation::prepare()
{
    statusPanel(0)->setText(state().DatabaseUser);
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    statusPanel(2)->setText(Formats::formatDate(Clock::today()));
    {
        // Signals are blocked while the default range is set, from 1 January of the fiscal year to
        // today.
        const QSignalBlocker d(edDateD), f(edDateF);
        edDateD->setDate(QDate(state().FiscalYear, 1, 1));
        edDateF->setDate(Clock::today());
    }
    // Only non-empty labels are listed; the combo starts with none chosen, which means all types.
    for (const QString &label : m_kind.labels())
        if (!label.isEmpty())
            cmbType->addItem(label);
    cmbType->setCurrentIndex(-1);
    loadDetainees();
    edNoEcrou->clear();
    TListWindow::prepare();
    refreshTotal();
}

int TfrmListOperation::chosenDetainee() const
{
    // -1 means no detainee is chosen, and conditions and filterParams then add no detainee filter.
    return cmbDetenu->currentIndex() >= 0 ? cmbDetenu->currentData().toInt() : -1;
}

// Each clause here has a matching parameter in filterParams; adding one without the other breaks
// the bound query.
QString TfrmListOperation::conditions() const
{
    QString c;
    if (chosenDetainee() != -1)
        c += QStringLiteral(" AND O.ID_DET = :ID_DET");
    if (cmbType->currentIndex() >= 0)
        c += QStringLiteral(" AND O.%1 = :CODE").arg(QLatin1String(m_kind.typeColumn));
    return c;
}

fb::Params TfrmListOperation::filterParams() const
{
    fb::Params p{{QStringLiteral("DATED"), edDateD->date()}, {QStringLiteral("DATEF"), edDateF->date()}};
    if (chosenDetainee() != -1)
        p.push_back({QStringLiteral("ID_DET"), chosenDetainee()});
    if (cmbType->currentIndex() >= 0)
        p.push_back({QStringLiteral("CODE"), cmbType->currentIndex()});
    return p;
}

QString TfrmListOperation::currentSql() const
{
    QString s = sql;
    // The clauses go right before " ORDER BY", after the date range of the WHERE, so sql must
    // contain that text.
    return s.insert(s.indexOf(QLatin1String(" ORDER BY")), conditions());
}

fb::Params TfrmListOperation::currentParams() const
{
    return filterParams();
}

void TfrmListOperation::refreshTotal()
{
    // The total is reset first, so a failing query leaves 0.00 on screen rather than the previous
    // sum.
    lTotal->setText(Formats::formatMoney(Money()));
    const fb::Value sum = dm().MAIN_DB.selectValue(
        QStringLiteral("SELECT SUM(O.MONTANT) FROM %1 O WHERE O.%2 BETWEEN :DATED AND :DATEF")
                .arg(QLatin1String(m_kind.table), QLatin1String(m_kind.dateColumn))
            + conditions(),
        filterParams());
    // SUM over no rows gives NULL, which is shown as 0.00.
    lTotal->setText(Formats::formatMoney(sum.isNull() ? Money() : sum.toMoney()));
}

void TfrmListOperation::Display()
{
    BusyCursor busy;
    sql = baseSql(); // any column sort is dropped
    Requery();
    // After each display the first row, if any, becomes the current row.
    if (model->rowCount() > 0)
        grdList->setCurrentIndex(model->index(0, 0));
    refreshTotal();
}

void TfrmListOperation::numberTyped()
{
    const QString text = edNoEcrou->text().trimmed();
    // The trimmed text is written back with signals blocked, so this slot is not re-entered.
    if (text != edNoEcrou->text()) {
        const QSignalBlocker block(edNoEcrou);
        edNoEcrou->setText(text);
    }
    int found = -1;
    // The first detainee, in number order, whose number starts with the typed text is chosen. For
    // example, "12" picks "120 - …" ahead of "125 - …". Empty text or no match clears the choice
    // with index -1.
    if (!text.isEmpty())
        for (int i = 0; i < cmbDetenu->count() && found < 0; ++i)
            if (cmbDetenu->itemText(i).section(QStringLiteral(" - "), 0, 0).startsWith(text))
                found = i;
    cmbDetenu->setCurrentIndex(found);
}

void TfrmListOperation::ChooseDetainee()
{
    const QModelIndex i = grdList->currentIndex();
    // The current row's detainee, or -1 on an empty list, is passed to the picker.
    const int current = i.isValid() ? model->value(i.row(), QStringLiteral("ID_DET")).toInt() : -1;
    if (const auto chosen = PickDetainee(dm(), state(), current, this))
        cmbDetenu->setCurrentIndex(cmbDetenu->findData(chosen->id));
}

void TfrmListOperation::openRecord(int id)
{
    // An empty list opens the sheet of the first type on its last row.
    const QModelIndex i = grdList->currentIndex();
    // With no current row the sheet opens with code 0 and id 0.
    const int code = i.isValid() ? model->value(i.row(), QLatin1String(m_kind.typeColumn)).toInt() : 0;
    const int rowId = i.isValid() ? id : 0;
    if (m_kind.expense)
        openRecordWindow<TfrmDep>(rowId, code);
    else
        openRecordWindow<TfrmRecette>(rowId, code);
    // The total is recomputed once the sheet call returns.
    refreshTotal();
}

void TfrmListOperation::DeleteRow()
{
    if (model->rowCount() == 0)
        return;
    const QModelIndex i = grdList->currentIndex();
    const int id = currentId();
    const int code = model->value(i.row(), QLatin1String(m_kind.typeColumn)).toInt();
    // A protected type is refused here, before any confirmation is asked; Operations::remove
    // checks it again.
    if (m_kind.isProtected(code)) {
        ShowInfoBox(m_kind.deleteRefusal());
        return;
    }
    try {
        BusyCursor busy;
        if (ShowMessageDialog(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::Confirmation, Msg::YesNo)
            == Msg::mrYes) {
            // The delete runs in its own transaction, which CommitOrRestore ends.
            fb::Transaction transaction(dm().MAIN_DB);
            Operations::remove(dm(), m_kind, id, code);
            dm().CommitOrRestore(transaction);
        }
    } catch (...) {
        Requery();
        refreshTotal();
        throw;
    }
    Requery();
    refreshTotal();
}

void TfrmListOperation::applyControlRule()
{
    // Delete needs a row. Open stays enabled even on an empty list, where openRecord opens the
    // sheet of the first type.
    const bool rows = model->rowCount() > 0;
    btnDelete->setEnabled(rows);
    mnDelete->setEnabled(rows);
    btnModif->setEnabled(true);
    mnOpen->setEnabled(true);
}

void TfrmListOperation::resizeEvent(QResizeEvent *event)
{
    TListWindow::resizeEvent(event);
    // The name column takes the width left over beyond 580 pixels, never less than 100. A
    // 900-pixel window gives it 320.
    grdList->setColumnWidth(2, std::max(100, width() - 580));
}
