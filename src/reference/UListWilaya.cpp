/*
 * Lists T_WIL sorted by label and opens TfrmWilaya on the chosen row; it uses the same
 * WilayaInUseSql as the record window, so both apply one in-use test.
 */
#include "UListWilaya.h"

#include "UWilaya.h"
#include "UiServices.h"

#include <QAction>

TfrmListWilaya::TfrmListWilaya(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListWilaya"));
    setWindowTitle(QStringLiteral("Listing des Wilayas"));
    accessObject = QStringLiteral("mnWilaya");
    rememberPlacement = true;
    sql = QStringLiteral("SELECT * FROM T_WIL ORDER BY LIBELLE");
    idField = QStringLiteral("ID_WIL");
    countPanel = 1;
    countWord = QStringLiteral(" Wilayas");
    enterOpens = true;
    inUseSql = QLatin1String(WilayaInUseSql);
    deleteSql = QStringLiteral("DELETE FROM T_WIL WHERE ID_WIL=:ID_WIL");
    // Adding mnClose to the window makes its Ctrl+F shortcut work while this window has focus.
    mnClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(mnClose);
    addColumns({GridColumn{QStringLiteral("CODE"), QStringLiteral("Code"), 60, Qt::AlignCenter, {}, {}, {}},
                GridColumn{QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 300, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}}});
    layoutWindow();
    setMaximumWidth(678);
    resize(460, 500);
}

void TfrmListWilaya::openRecord(int id)
{
    openRecordWindow<TfrmWilaya>(id);
}
