/*
 * List window of the currency denominations in T_MONEY, grouped by TYPE_MONEY, each group by
 * decreasing value. The first column has no field and is computed for each row from TYPE_MONEY and
 * VAL_MONEY. applyControlRule keeps Open available on an empty list, while Delete needs rows and
 * write access. Opening a row shows TfrmMoney.
 */
#include "UListMoney.h"

#include "UMoney.h"
#include "UiServices.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>

TfrmListMoney::TfrmListMoney(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListMoney"));
    setWindowTitle(QStringLiteral("Monaies"));
    accessObject = QStringLiteral("mnTypeMoney");
    sql = QStringLiteral("SELECT * FROM T_MONEY ORDER BY TYPE_MONEY, VAL_MONEY DESC");
    idField = QStringLiteral("ID_MONEY");
    titleSort = false;
    guardOpen = true;
    countPanel = -1;
    inUseSql = QStringLiteral("SELECT ID_MONEY FROM F_MONEY WHERE ID_MONEY=:ID_MONEY");
    inUseRefusal = QStringLiteral("Cette monnaie est déjà utilisée !\rSuppression impossible.");
    deleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer cette monnaie ?");
    deleteSql = QStringLiteral("DELETE FROM T_MONEY WHERE ID_MONEY=:ID_MONEY");
    model->setEvenRowColour(QColor(245, 245, 245));
    grdList->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(0, 0, 128); selection-color: white; }"));
    QFont bold;
    bold.setBold(true);
    addColumns({GridColumn{QString(), QStringLiteral("Monnaie"), 180, Qt::AlignLeft | Qt::AlignVCenter, {}, {},
                           [](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
                               const QString value = row[size_t(rs.indexOf(QStringLiteral("VAL_MONEY")))].toString();
                               // TYPE_MONEY 0 with value 500 gives "Billet de 500 DA"; any other
                               // type gives "Pièce de 500 DA".
                               return row[size_t(rs.indexOf(QStringLiteral("TYPE_MONEY")))].toInt() == 0
                                          ? QStringLiteral("Billet de ") + value + QStringLiteral(" DA")
                                          : QStringLiteral("Pièce de ") + value + QStringLiteral(" DA");
                           }},
                GridColumn{QStringLiteral("VAL_MONEY"), QStringLiteral("Valeur"), 80, Qt::AlignRight | Qt::AlignVCenter, bold,
                           QColor(243, 243, 243), {}},
                GridColumn{QStringLiteral("LIB_MONEY"), QStringLiteral("Obs"), 200, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}}});
    layoutWindow();
    resize(520, 400);
}

void TfrmListMoney::applyControlRule()
{
    // Open stays enabled on an empty list: the record window opens on no row,
    // where New creates the first denomination.
    const bool rows = model->rowCount() > 0;
    // Modify and Open are enabled whatever the write access.
    btnModif->setEnabled(true);
    mnOpen->setEnabled(true);
    // Delete needs at least one row and write access.
    btnDelete->setEnabled(rows && writeAllowed());
    mnDelete->setEnabled(rows && writeAllowed());
}

void TfrmListMoney::openRecord(int id)
{
    openRecordWindow<TfrmMoney>(id);
}
