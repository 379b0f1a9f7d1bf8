/*
 * Shows and edits the personal effects a detainee holds. NewEffectsGrid and ShowEffects build and
 * fill the read-only four-column grid that other windows show, with two effects per row.
 * TfrmGetEffet edits the holdings in the database through EffectsHeld: it lists the held kinds
 * beside the kinds not yet held, optionally filtered by category. Every add, removal or quantity
 * change is written first and then the lists are read again, so the grids always mirror the
 * tables. Each label item stores its effect kind id in Qt::UserRole; kindOf reads it back to know
 * which kind a row stands for. TfrmQte_Effet is the small modal dialog used to change one
 * quantity.
 */
#include "UGetEffet.h"

#include "AppState.h"
#include "ClearingComboBox.h"
#include "Effects.h"
#include "ReferenceRules.h"
#include "UDM.h"
#include "UEffet.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget *effectGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    // Builds a read-only table that selects whole rows, has one column per title and stretches its
    // first column.
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return g;
}

QTableWidgetItem *labelItem(const QString &text, int kind)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    item->setFont(ArabicFont(15));
    // The effect kind id rides in the item's UserRole, where kindOf finds it.
    item->setData(Qt::UserRole, kind);
    return item;
}

} // namespace

QTableWidget *NewEffectsGrid(QWidget *parent, const char *name, bool titles)
{
    auto *g = new QTableWidget(0, 4, parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Qté"), QStringLiteral("Libellé"), QStringLiteral("Qté")});
    g->horizontalHeader()->setVisible(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont title = g->horizontalHeader()->font();
    title.setPointSize(9);
    g->horizontalHeader()->setFont(title);
    g->horizontalHeader()->setFixedHeight(19);
    // The two pairs of columns take 432 pixels; the grid is fixed at 440 wide.
    const int widths[] = {180, 36, 180, 36};
    for (int c = 0; c < 4; ++c)
        g->setColumnWidth(c, widths[c]);
    g->setFixedWidth(440);
    return g;
}

void ShowEffects(QTableWidget *grid, TDM &dm, int detaineeId, Qt::Alignment labelAlignment)
{
    grid->setRowCount(0);
    // A negative id leaves the grid empty without querying.
    if (detaineeId < 0)
        return;
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_EFFET, QTE FROM F_EFFET WHERE ID_DET=:ID_DET ORDER BY NUM"));
    q.bind(QStringLiteral("ID_DET"), detaineeId);
    const fb::ResultSet rs = q.fetchAll();
    QFont labelFont = ArabicFont(16);
    labelFont.setPointSize(12);
    QFont quantityFont = grid->font();
    quantityFont.setPointSize(10);
    // Two per row, from right to left: the first on the right pair.
    grid->setRowCount(int((rs.rows.size() + 1) / 2));
    for (int i = 0; i < int(rs.rows.size()); ++i) {
        // Even positions go to the right pair (columns 2–3), odd ones to the left pair (0–1). With
        // 3 effects: 0 at row 0 right, 1 at row 0 left, 2 at row 1 right, leaving row 1 left
        // empty.
        const int row = i / 2, column = i % 2 == 0 ? 2 : 0;
        auto *label = new QTableWidgetItem(dm.EffectLabel(rs.rows[size_t(i)][0].toInt()).trimmed() + QStringLiteral("  "));
        label->setTextAlignment(labelAlignment);
        label->setFont(labelFont);
        auto *quantity = new QTableWidgetItem(rs.rows[size_t(i)][1].toString());
        quantity->setTextAlignment(Qt::AlignCenter);
        quantity->setFont(quantityFont);
        quantity->setBackground(QColor(0xDF, 0xDF, 0xDF));
        grid->setItem(row, column, label);
        grid->setItem(row, column + 1, quantity);
    }
}

TfrmQte_Effet::TfrmQte_Effet(const QString &label, int quantity, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQte_Effet"));
    setWindowTitle(QStringLiteral("Quantité d'effet"));
    lLibelle = new QLabel(label, this);
    lLibelle->setObjectName(QStringLiteral("lLibelle"));
    lLibelle->setAlignment(Qt::AlignCenter);
    lLibelle->setFont(ArabicFont(16));
    lLibelle->setStyleSheet(QStringLiteral("QLabel { border: 2px solid red; padding: 4px; }"));
    edQte = new QSpinBox(this);
    edQte->setObjectName(QStringLiteral("edQte"));
    // Zero or fewer effects is not a deposit: the box starts at 1.
    edQte->setRange(1, EffectsHeld::MaxQuantity);
    // An incoming quantity of 0 (or a non-number read as 0) starts at 1; one above the maximum
    // starts at EffectsHeld::MaxQuantity.
    edQte->setValue(std::clamp(quantity, 1, EffectsHeld::MaxQuantity));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Quantité : "), edQte);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lLibelle);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edQte->setFocus();
}

TfrmGetEffet::TfrmGetEffet(TDM &dm, AppState &state, int detaineeId, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_state(state), m_detainee(detaineeId)
{
    setObjectName(QStringLiteral("frmGetEffet"));
    setWindowTitle(QStringLiteral("Sélection des effets personnels"));

    grdDetenu = effectGrid(this, "grdDetenu", {QStringLiteral("Effet"), QStringLiteral("Qté")});
    // One held row at a time, since removal and quantity editing act on a single kind. Several
    // available rows can be added in one go.
    grdDetenu->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDetenu->setColumnWidth(1, 40);
    grdDisponible = effectGrid(this, "grdDisponible", {QStringLiteral("Effet")});
    grdDisponible->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmbTypeEffet = new TClearingComboBox(this);
    cmbTypeEffet->setObjectName(QStringLiteral("cmbTypeEffet"));

    auto button = [this](const char *name, const QString &text, const QString &hint) { return CommandButton(this, name, text, hint); };
    btnEffets = button("btnEffets", QStringLiteral("Effets"), QStringLiteral("Mise à jour des effets"));
    btnAjouter = button("btnAjouter", QStringLiteral("Ajouter"), QStringLiteral("Ajouter l'effet"));
    btnRetirer = button("btnRetirer", QStringLiteral("Retire"), QStringLiteral("Retirer l'effet sélectionner"));
    btnRetirerTout = button("btnRetirerTout", QStringLiteral("Retirer tout"), QStringLiteral("Retirer tous les effets"));
    btnFermer = button("btnFermer", QStringLiteral("Fermer"), QStringLiteral("Fermer cet écran"));

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Effets du détenu"), this));
    left->addWidget(grdDetenu, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton *b : {btnEffets, btnAjouter, btnRetirer, btnRetirerTout})
        middle->addWidget(b);
    middle->addStretch(1);
    middle->addWidget(btnFermer);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Effets disponibles"), this));
    right->addWidget(grdDisponible, 1);
    right->addWidget(new QLabel(QStringLiteral("Type d'effet"), this));
    right->addWidget(cmbTypeEffet);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(right, 1);
    resize(640, 420);

    connect(btnEffets, &QPushButton::clicked, this, &TfrmGetEffet::OpenEffectKinds);
    connect(btnAjouter, &QPushButton::clicked, this, &TfrmGetEffet::AddSelected);
    connect(grdDisponible, &QTableWidget::cellDoubleClicked, this, [this]() { AddSelected(); });
    // "Retirer tout" removes the selected kind, as "Retire" does.
    connect(btnRetirer, &QPushButton::clicked, this, &TfrmGetEffet::RemoveSelected);
    connect(btnRetirerTout, &QPushButton::clicked, this, &TfrmGetEffet::RemoveSelected);
    connect(grdDetenu, &QTableWidget::cellDoubleClicked, this, [this](int row) { EditQuantity(row); });
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::reject);
    // The available list follows the category box when its drop-down closes, not on every index
    // change.
    cmbTypeEffet->closed = [this]() { ReloadAvailable(); };

    // Starting with no category means ReloadAvailable applies no category filter.
    ReferenceRules::LoadCategories(m_dm, cmbTypeEffet);
    cmbTypeEffet->setCurrentIndex(-1);
    reloadHeld();
    ReloadAvailable();
}

int TfrmGetEffet::kindOf(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TfrmGetEffet::reloadHeld()
{
    fb::Query q(m_dm.MAIN_DB, QStringLiteral("SELECT E.ID_EFFET, E.QTE, T.LIBELLE_AR FROM F_EFFET E "
                                             "LEFT JOIN T_EFFET T ON T.ID_EFFET = E.ID_EFFET "
                                             "WHERE E.ID_DET=:ID_DET ORDER BY E.NUM"));
    q.bind(QStringLiteral("ID_DET"), m_detainee);
    const fb::ResultSet rs = q.fetchAll();
    grdDetenu->clearSelection();
    grdDetenu->setRowCount(int(rs.rows.size()));
    for (int r = 0; r < int(rs.rows.size()); ++r) {
        const auto &row = rs.rows[size_t(r)];
        grdDetenu->setItem(r, 0, labelItem(row[2].toString().trimmed(), row[0].toInt()));
        auto *quantity = new QTableWidgetItem(row[1].toString());
        quantity->setTextAlignment(Qt::AlignCenter);
        grdDetenu->setItem(r, 1, quantity);
    }
}

void TfrmGetEffet::ReloadAvailable()
{
    // With no category chosen, -1 is used; only a positive id adds the filter.
    const int category = cmbTypeEffet->currentIndex() >= 0 ? cmbTypeEffet->currentData().toInt() : -1;
    // Kinds the detainee already holds are left out, so a kind cannot be added twice from this
    // list.
    QString sql = QStringLiteral("SELECT T.ID_EFFET, T.LIBELLE_AR FROM T_EFFET T WHERE NOT EXISTS "
                                 "(SELECT 1 FROM F_EFFET E WHERE E.ID_DET=:ID_DET AND E.ID_EFFET=T.ID_EFFET)");
    fb::Params params{{"ID_DET", m_detainee}};
    if (category > 0) {
        sql += QStringLiteral(" AND T.TYPE_EFFET=:TYPE_EFFET");
        params.push_back({"TYPE_EFFET", category});
    }
    sql += QStringLiteral(" ORDER BY T.NO_ORD");
    fb::Query q(m_dm.MAIN_DB, sql);
    q.bind(params);
    const fb::ResultSet rs = q.fetchAll();
    grdDisponible->clearSelection();
    grdDisponible->setRowCount(int(rs.rows.size()));
    for (int r = 0; r < int(rs.rows.size()); ++r)
        grdDisponible->setItem(r, 0, labelItem(rs.rows[size_t(r)][1].toString().trimmed(), rs.rows[size_t(r)][0].toInt()));
}

void TfrmGetEffet::AddSelected()
{
    QList<int> rows;
    for (const QModelIndex &i : grdDisponible->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty())
        return;
    // The selection model returns rows in the order they were clicked; sorting adds the kinds in
    // list order.
    std::sort(rows.begin(), rows.end()); // in the order of the available list
    QList<int> kinds;
    for (const int r : rows)
        kinds << kindOf(grdDisponible, r);
    EffectsHeld::add(m_dm, m_detainee, kinds);
    reloadHeld();
    // Both lists are reloaded, as the added kinds move from the available list to the held one.
    ReloadAvailable();
}

void TfrmGetEffet::RemoveSelected()
{
    const QModelIndexList rows = grdDetenu->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Only the first selected row is removed; with single selection that is the one row selected.
    EffectsHeld::remove(m_dm, m_detainee, kindOf(grdDetenu, rows.first().row()));
    reloadHeld();
    ReloadAvailable();
}

void TfrmGetEffet::EditQuantity(int row)
{
    // Guards against a row index outside the grid.
    if (row < 0 || row >= grdDetenu->rowCount())
        return;
    // The quantity cell's text is read as an int; text that is not a number gives 0, which the
    // dialog raises to 1.
    TfrmQte_Effet dialog(grdDetenu->item(row, 0)->text(), grdDetenu->item(row, 1)->text().toInt(), this);
    if (ui().execModal(&dialog) == QDialog::Accepted)
        EffectsHeld::setQuantity(m_dm, m_detainee, kindOf(grdDetenu, row), dialog.edQte->value());
    // The grid is reloaded even after Cancel, which changes nothing.
    reloadHeld();
}

void TfrmGetEffet::OpenEffectKinds()
{
    TfrmEffet kinds(m_dm, m_state, this);
    ui().execModal(&kinds);
    // Kinds may have been added, renamed or deleted in the dialog, so the available list is read
    // again.
    ReloadAvailable();
}
