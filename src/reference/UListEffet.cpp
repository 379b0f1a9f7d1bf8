/*
 * List window of the effect kinds in T_EFFET, with a category combo above the grid. Choosing a
 * category, or closing the combo, calls filterOn, which sets the selection and requeries. The base
 * list then reads currentSql and currentParams, which add a TYPE_EFFET condition only when a
 * positive category is chosen. prepare reloads the categories and empties the filter before the
 * base preparation. Opening a row shows TfrmEffet.
 */
#include "UListEffet.h"

#include "AppState.h"
#include "ClearingComboBox.h"
#include "ReferenceRules.h"
#include "UDM.h"
#include "UEffet.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>



TfrmListEffet::TfrmListEffet(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListEffet"));
    setWindowTitle(QStringLiteral("Autres Organismes"));
    sql = QStringLiteral("SELECT * FROM T_EFFET ORDER BY NO_ORD");
    idField = QStringLiteral("ID_EFFET");
    countPanel = 2;
    countWord = QStringLiteral(" Effets");
    inUseSql = QStringLiteral("SELECT ID_EFFET FROM F_EFFET WHERE ID_EFFET=:ID_EFFET");
    deleteSql = QStringLiteral("DELETE FROM T_EFFET WHERE ID_EFFET=:ID_EFFET");
    model->setEvenRowColour(QColor(234, 234, 234));
    addColumns({GridColumn{QStringLiteral("NO_ORD"), QStringLiteral("N° Ordre"), 70, Qt::AlignRight | Qt::AlignVCenter, {}, {}, {}},
                GridColumn{QStringLiteral("LIBELLE_AR"), QStringLiteral("Libellé en arabe"), 220, Qt::AlignRight | Qt::AlignVCenter,
                           ArabicFont(18), {}, {}},
                GridColumn{QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 260, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}}});
    auto *bar = new QWidget(this);
    auto *filter = new TClearingComboBox(bar);
    // Closing the drop-down also refilters, with whatever choice the combo then holds.
    filter->closed = [this]() { filterOn(category()); };
    cmbFiltre = filter;
    cmbFiltre->setObjectName(QStringLiteral("cmbFiltre"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Type Effet : "), bar));
    row->addWidget(cmbFiltre, 1);
    layoutWindow(bar);
    resize(600, 450);
    connect(cmbFiltre, &QComboBox::activated, this, [this]() { filterOn(category()); });
}

int TfrmListEffet::category() const
{
    return cmbFiltre->currentIndex() >= 0 ? cmbFiltre->currentData().toInt() : -1;
}

void TfrmListEffet::prepare()
{
    ReferenceRules::LoadCategories(dm(), cmbFiltre);
    // The filter starts empty each time the list is prepared, even when a category had been
    // chosen.
    cmbFiltre->setCurrentIndex(-1);
    TListWindow::prepare();
}

void TfrmListEffet::filterOn(int categoryId)
{
    // An id not in the combo leaves no selection, so the requery shows every row.
    cmbFiltre->setCurrentIndex(cmbFiltre->findData(categoryId));
    Requery();
}

QString TfrmListEffet::currentSql() const
{
    // A category of 0 or below means no filter, and the plain sql is used.
    if (category() <= 0)
        return sql;
    QString s = sql;
    // The condition goes just before ORDER BY, giving "SELECT * FROM T_EFFET WHERE
    // TYPE_EFFET=:TYPE_EFFET ORDER BY NO_ORD"; this needs sql to hold an ORDER BY and no WHERE.
    const int at = s.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    return s.insert(at, QStringLiteral("WHERE TYPE_EFFET=:TYPE_EFFET "));
}

fb::Params TfrmListEffet::currentParams() const
{
    // Parameters follow currentSql: none when unfiltered, so the two must change together.
    if (category() <= 0)
        return {};
    return {{"TYPE_EFFET", category()}};
}

void TfrmListEffet::openRecord(int id)
{
    openRecordWindow<TfrmEffet>(id);
}
