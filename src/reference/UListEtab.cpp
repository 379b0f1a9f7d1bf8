/*
 * List window of the establishments in T_ETAB, ordered by French label but showing only the Arabic
 * label, in a larger Arabic font. Rows found in T_DETENU count as in use, and opening a row shows
 * TfrmEtab.
 */
#include "UListEtab.h"

#include "UEtab.h"
#include "UHelpers.h"
#include "UiServices.h"

TfrmListEtab::TfrmListEtab(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListEtab"));
    setWindowTitle(QStringLiteral("Autres Organismes"));
    sql = QStringLiteral("SELECT * FROM T_ETAB ORDER BY LIBELLE");
    idField = QStringLiteral("ID_ETAB");
    countPanel = 2;
    inUseSql = QStringLiteral("SELECT ID_ETAB FROM T_DETENU WHERE ID_ETAB=:ID_ETAB");
    deleteSql = QStringLiteral("DELETE FROM T_ETAB WHERE ID_ETAB=:ID_ETAB");
    model->setEvenRowColour(QColor(234, 234, 234));
    // The single column takes nearly all of the window's 440-pixel width.
    addColumns({GridColumn{QStringLiteral("LIBELLE_AR"), QStringLiteral("Libellé en arabe"), 380, Qt::AlignRight | Qt::AlignVCenter,
                           ArabicFont(18), {}, {}}});
    layoutWindow();
    resize(440, 450);
}

void TfrmListEtab::openRecord(int id)
{
    openRecordWindow<TfrmEtab>(id);
}
