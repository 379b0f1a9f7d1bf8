/*
 * A list window of canteen expenses summed by detainee, filtered by the month or operation chosen
 * in a canteen tree and by a registration-number prefix. currentSql inserts the filters from
 * conditions before the GROUP BY of BaseSql, and currentParams binds the same ones, so the two
 * must test the same things. Each filter change requeries the grid and recomputes the total label
 * from the rows shown. prepare resets the filters with signals blocked, so the changes it makes do
 * not each start a query.
 */
#include "UListDep_Cant.h"

#include "AppState.h"
#include "Canteen.h"
#include "CanteenTree.h"
#include "Clock.h"
#include "Formats.h"
#include "Labels.h"
#include "UDM.h"
#include "UHelpers.h"
#include "URptDyn_List.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The LEFT JOIN keeps expense rows whose ID_DET matches no detainee; they form a group with an
// empty number and name. TYPE_DEP is bound in currentParams.
const char BaseSql[] = "SELECT A.ID_DET, NO_ECROU, NOM_AR,       SUM(MONTANT) AS MONTANT  FROM F_DEPENSE A LEFT JOIN T_DETENU B ON A.ID_DET=B.ID_DET "
                       "WHERE (TYPE_DEP=:TYPE_DEP)  GROUP BY A.ID_DET, NO_ECROU, NOM_AR  ORDER BY NO_ECROU ";
} // namespace

TfrmListDep_Cant::TfrmListDep_Cant(TDM &dm, AppState &state, QWidget *parent) : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListDep_Cant"));
    setWindowTitle(QStringLiteral("Listing des Dépenses de la cantine"));
    accessObject = QStringLiteral("mnListDep_Cant");
    idField = QStringLiteral("ID_DET");
    sql = QLatin1String(BaseSql);
    countPanel = 3;
    countWord = QStringLiteral(" Enregistr.");
    model->setEvenRowColour(QColor(240, 240, 240));
    grdList->setObjectName(QStringLiteral("grdListDep_Cant"));
    grdList->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(0, 0, 128); selection-color: white; }"));
    QFont bold;
    bold.setBold(true);
    addColumns({GridColumn{QStringLiteral("NO_ECROU"), QStringLiteral("N° Ecrou"), 90, Qt::AlignCenter, bold, {}, {}},
                GridColumn{QStringLiteral("NOM_AR"), QStringLiteral("Nom et prénoms "), 300, Qt::AlignCenter, ArabicFont(16), {}, {}},
                GridColumn{QStringLiteral("MONTANT"), QStringLiteral("Montant"), 130, Qt::AlignRight | Qt::AlignVCenter, bold, {},
                           [](const fb::ResultSet &rows, const std::vector<fb::Value> &row) {
                               // MONTANT is looked up by name in the result, so the column works
                               // whatever its position in the SELECT.
                               return Formats::formatMoney(row[size_t(rows.indexOf(QStringLiteral("MONTANT")))].toMoney());
                           }}});

    // The name takes what the number and the amount leave of the grid beside
    // the tree, so that the amount always shows.
    grdList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    btnPrint = listOnly();

    TreeView1 = new TCanteenTree(TCanteenTree::Palette::Imported, state.CanteenOpsPerMonth, this);
    TreeView1->setFixedWidth(190);
    edNoEcrou = new QLineEdit(this);
    edNoEcrou->setObjectName(QStringLiteral("edNoEcrou"));
    edNoEcrou->setMaxLength(10);
    edNoEcrou->setMaximumWidth(110);
    lMois = new QLabel(this);
    lMois->setObjectName(QStringLiteral("lMois"));
    lCantine = new QLabel(this);
    lCantine->setObjectName(QStringLiteral("lCantine"));
    QFont big = bold;
    big.setPointSize(11);
    for (QLabel *l : {lMois, lCantine}) {
        l->setFont(big);
        l->setStyleSheet(QStringLiteral("color: navy;"));
        l->setMinimumWidth(80);
    }
    gbTotal = new QGroupBox(QStringLiteral("Total"), this);
    gbTotal->setObjectName(QStringLiteral("gbTotal"));
    lTotal = new QLabel(QStringLiteral("0.00"), gbTotal);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    QFont totalFont = big;
    totalFont.setPixelSize(18);
    lTotal->setFont(totalFont);
    lTotal->setAlignment(Qt::AlignCenter);
    auto *totalLayout = new QHBoxLayout(gbTotal);
    totalLayout->addWidget(lTotal);
    gbTotal->setMinimumWidth(180);

    auto *bar = new QWidget(this);
    auto *filters = new QHBoxLayout(bar);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("N° Ecrou : "), bar));
    filters->addWidget(edNoEcrou);
    filters->addSpacing(20);
    filters->addWidget(new QLabel(QStringLiteral("Mois"), bar));
    filters->addWidget(lMois);
    filters->addWidget(new QLabel(QStringLiteral("Cantine"), bar));
    filters->addWidget(lCantine);
    filters->addStretch(1);
    filters->addWidget(gbTotal);

    // The tree on the left of the grid.
    layoutWindow(bar, {btnPrint}, TreeView1);
    resize(900, 580);

    connect(TreeView1, &TCanteenTree::selectionMoved, this, [this](int month, int operation) {
        // month is 1-based, so month 1 takes the first name; a value out of range gives an empty
        // label. An operation of 0 or less means all operations of the month.
        lMois->setText(Labels::MonthNames().value(month - 1));
        lCantine->setText(operation > 0 ? QString::number(operation) : QStringLiteral("Toutes"));
        filterChanged();
    });
    connect(edNoEcrou, &QLineEdit::textChanged, this, &TfrmListDep_Cant::filterChanged);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmListDep_Cant::Print);
}

void TfrmListDep_Cant::prepare()
{
    statusPanel(0)->setText(state().DatabaseUser);
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    statusPanel(2)->setText(Formats::formatDate(Clock::today()));
    {
        // Blocked so that clearing the field does not call filterChanged.
        const QSignalBlocker block(edNoEcrou);
        edNoEcrou->clear();
    }
    TreeView1->setMarks(Canteen::importedOperations(dm()));
    {
        // One reading once the month is chosen, not one per node passed.
        const QSignalBlocker block(TreeView1);
        TreeView1->selectMonthOf(Clock::today().month());
    }
    // The labels are set here by hand because the tree's signal was blocked while the month was
    // chosen.
    lMois->setText(Labels::MonthNames().value(TreeView1->month() - 1));
    lCantine->setText(TreeView1->operation() > 0 ? QString::number(TreeView1->operation()) : QStringLiteral("Toutes"));
    TListWindow::prepare();
    refreshTotal();
    edNoEcrou->setFocus();
}

QString TfrmListDep_Cant::conditions() const
{
    // Example: prefix "12", month 3, operation 0 gives " AND (NO_ECROU STARTING WITH :P) AND
    // (MM=:MM)". The month filter is always present.
    QString c;
    if (!edNoEcrou->text().trimmed().isEmpty())
        c += QStringLiteral(" AND (NO_ECROU STARTING WITH :P)");
    c += QStringLiteral(" AND (MM=:MM)");
    if (TreeView1->operation() > 0)
        c += QStringLiteral(" AND (NUM=:NUM)");
    return c;
}

QString TfrmListDep_Cant::currentSql() const
{
    QString s = sql;
    // The filters join the WHERE clause before the grouping, so the sums cover only the filtered
    // expenses.
    const int at = s.indexOf(QLatin1String(" GROUP BY"), 0, Qt::CaseInsensitive);
    return s.insert(at, conditions());
}

fb::Params TfrmListDep_Cant::currentParams() const
{
    // The number is bound, never pasted into the statement.
    fb::Params p{{QStringLiteral("TYPE_DEP"), Canteen::CanteenType}, {QStringLiteral("MM"), TreeView1->month()}};
    // These are the same tests as in conditions, on the same trimmed text, so every placeholder
    // has a value and no value is left over.
    if (!edNoEcrou->text().trimmed().isEmpty())
        p.push_back({QStringLiteral("P"), edNoEcrou->text().trimmed()});
    if (TreeView1->operation() > 0)
        p.push_back({QStringLiteral("NUM"), TreeView1->operation()});
    return p;
}

void TfrmListDep_Cant::filterChanged()
{
    // Signals that arrive while the window is hidden, as during its setup, start no query.
    if (!isVisible())
        return;
    Requery();
    refreshTotal();
}

void TfrmListDep_Cant::refreshTotal()
{
    // The grid's rows are the sums per detainee of the same filtered rows.
    const fb::ResultSet &rows = model->result();
    // A missing MONTANT column and null amounts add nothing, and an empty grid gives a total of
    // zero.
    const int amount = rows.indexOf(QStringLiteral("MONTANT"));
    Money total;
    for (const auto &row : rows.rows)
        if (amount >= 0 && !row[size_t(amount)].isNull())
            total += row[size_t(amount)].toMoney();
    lTotal->setText(Formats::formatMoney(total).trimmed());
}

void TfrmListDep_Cant::applyControlRule()
{
    TListWindow::applyControlRule();
    // Printing is offered only when the grid has rows.
    btnPrint->setEnabled(model->rowCount() > 0);
}

void TfrmListDep_Cant::Print()
{
    if (model->rowCount() > 0)
        PrintGridAsList(grdList, QStringLiteral("Listing des dépenses cantine"));
}
