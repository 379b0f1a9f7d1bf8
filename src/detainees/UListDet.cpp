/*
 * Lists the detainees who are still present, meaning those with no exit record, ordered by
 * registration number. Filters are the start of the registration number, the entry type and the
 * establishment of origin. currentSql and currentParams read the same three controls, so the
 * placeholders they add and the values they supply always match. Each change of a filter goes
 * through Filter, which resets the statement and re-queries. prepare loads the establishment names
 * both into the combo and into a hash that fills the computed establishment column. PickDetainee
 * reuses the same window as a modal picker.
 */
#include "UListDet.h"

#include "USit_Det.h"

#include "AppState.h"
#include "ClearingComboBox.h"
#include "UDM.h"
#include "UEntrant.h"
#include "UHelpers.h"
#include "URptDyn_List.h"
#include "UiServices.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

// NOT EXISTS leaves out every detainee who has a row in F_SORTIE. The WHERE clause is already
// here, so every condition added by currentSql starts with AND. It is inserted just before " ORDER
// BY", so that text must stay in this statement.
const char *const TfrmListDet::BaseSql =
    "SELECT ID_DET, NOM_AR, NO_ECROU, ID_ETAB, DATE_IN, TYPE_ENTREE, NEW_SOLDE, SOLDE_INIT FROM T_DETENU D "
    "WHERE NOT EXISTS (SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET) ORDER BY NO_ECROU";

TfrmListDet::TfrmListDet(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListDet"));
    setWindowTitle(QStringLiteral("Détenus"));
    accessObject = QStringLiteral("mnListDet");
    sql = QLatin1String(BaseSql);
    idField = QStringLiteral("ID_DET");
    countPanel = 2;
    countWord = QStringLiteral(" Détenus");
    saveGridLayout = true;
    rememberPlacement = true;
    // PickDetainee takes the first of the selected labels as the picked number, so the
    // registration number has to be the first result field.
    resultFields = {QStringLiteral("NO_ECROU")};
    grdList->setObjectName(QStringLiteral("grdListDet"));

    QFont bold;
    bold.setBold(true);
    QFont arabic = ArabicFont(15);
    addColumns({GridColumn{QStringLiteral("NO_ECROU"), QStringLiteral("No Ecrou"), 80, Qt::AlignCenter, {}, {}, {}},
                GridColumn{QStringLiteral("NOM_AR"), QStringLiteral("Nom et Prénoms"), 220,
                           Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, arabic, {}, {}},
                GridColumn{QStringLiteral("DATE_IN"), QStringLiteral("Date entrée"), 80, Qt::AlignCenter, {}, {}, {}},
                GridColumn{QStringLiteral("SOLDE_INIT"), QStringLiteral("Solde entrée"), 100, Qt::AlignRight | Qt::AlignVCenter, {},
                           QColor(0xD2, 0xFD, 0xB9), {}},
                GridColumn{QStringLiteral("NEW_SOLDE"), QStringLiteral("Solde actuel "), 100, Qt::AlignRight | Qt::AlignVCenter, bold, {}, {}},
                GridColumn{QString(), QStringLiteral("Etablissement"), 140, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, arabic, {},
                           [this](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
                               // The establishment name comes from m_establishments rather than
                               // from SQL. Until loadEstablishments has run, or for an id missing
                               // from T_ETAB, QHash::value returns an empty string and the cell is
                               // blank.
                               return m_establishments.value(row[size_t(rs.indexOf(QStringLiteral("ID_ETAB")))].toInt());
                           }}});
    // Detainees admitted by transfer in grey.
    model->setRowStyle([](const fb::ResultSet &rs, const std::vector<fb::Value> &row) {
        TQueryModel::RowStyle style;
        if (row[size_t(rs.indexOf(QStringLiteral("TYPE_ENTREE")))].toInt() == 1)
            style.background = QColor(0xCA, 0xCA, 0xCA);
        return style;
    });

    btnModif->setToolTip(QStringLiteral("Modifier les informations"));
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));
    btnMenu->setText(QStringLiteral("Menu"));
    btnMenu->setToolTip(QStringLiteral("Afficher le menu contextuel"));
    btnPrint = CommandButton(this, "btnPrint", QStringLiteral("Imprimer"), QStringLiteral("Imprimer le listing"));
    // Deleting a detainee is the admission window's, under its rules.
    btnDelete->hide();
    // The menu entry is hidden as well as the button, so neither path can reach deletion from this
    // list.
    mnDelete->setVisible(false);
    mnOpen->setText(QStringLiteral("Entrant"));
    mnStatement = new QAction(QStringLiteral("Situation detenu"), this);
    mnClearFilter = new QAction(QStringLiteral("Annuler le filtre"), this);
    mnPrint = new QAction(QStringLiteral("Imprimer le listing"), this);
    popup->insertAction(mnClose, mnStatement);
    popup->insertAction(mnClose, mnClearFilter);
    popup->insertAction(mnClose, mnPrint);
    popup->insertSeparator(mnClose);
    // The action is added to the window itself so that Ctrl+F closes it even while the popup menu
    // is not shown.
    mnClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(mnClose);

    // The search bar, at the bottom.
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    edSearch = new QLineEdit(pnlSearch);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(10);
    cmbType = new QComboBox(pnlSearch);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    // The item order is significant: currentSql maps index 1 to TYPE_ENTREE = 0 and index 2 to
    // TYPE_ENTREE = 1, and index 0 adds no condition.
    cmbType->addItems({QStringLiteral("Toutes entrées"), QStringLiteral("Entrée normale"), QStringLiteral("Transfert")});
    cmbEtab = new TClearingComboBox(pnlSearch);
    cmbEtab->setObjectName(QStringLiteral("cmbEtab"));
    cmbEtab->setFont(ArabicFont(14));
    lEtab = new QLabel(QStringLiteral("Ets d'origine : "), pnlSearch);
    auto *search = new QHBoxLayout(pnlSearch);
    search->setContentsMargins(0, 0, 0, 0);
    search->addWidget(new QLabel(QStringLiteral("Chercher ..."), pnlSearch));
    search->addWidget(edSearch);
    search->addWidget(new QLabel(QStringLiteral("Type d'entrée : "), pnlSearch));
    search->addWidget(cmbType);
    search->addWidget(lEtab);
    search->addWidget(cmbEtab, 1);

    layoutWindow();
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    // The button row is taken to be the outer layout's first item. If it is not a box layout, the
    // print button and the counter are never added, lCount stays null, and applyControlRule tests
    // for that.
    if (auto *buttons = qobject_cast<QBoxLayout *>(outer->itemAt(0)->layout())) {
        buttons->insertWidget(buttons->indexOf(btnMenu), btnPrint);
        auto *count = new QLabel(QStringLiteral("Nbre détenus"), this);
        lCount = new QLabel(this);
        lCount->setObjectName(QStringLiteral("lCount"));
        QFont big = lCount->font();
        big.setBold(true);
        lCount->setFont(big);
        buttons->insertWidget(buttons->indexOf(btnClose), count);
        buttons->insertWidget(buttons->indexOf(btnClose), lCount);
    }
    // The search bar sits directly under the grid and above whatever layoutWindow placed after it.
    outer->insertWidget(outer->indexOf(grdList) + 1, pnlSearch);
    resize(820, 480);

    // mnStatement is enabled only while this callback is set and rows exist. A caller that clears
    // it disables the menu entry.
    openStatement = [this](int id) {
        TfrmSit_Det statement(this->dm(), this->state(), this);
        statement.setDetainee(id);
        ui().execModal(&statement);
    };
    connect(mnStatement, &QAction::triggered, this, [this] {
        if (openStatement && currentId() >= 0)
            openStatement(currentId());
    });
    connect(mnClearFilter, &QAction::triggered, this, &TfrmListDet::ClearSearch);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmListDet::Print);
    connect(mnPrint, &QAction::triggered, this, &TfrmListDet::Print);
    connect(edSearch, &QLineEdit::textChanged, this, [this] { Filter(); });
    // In picker mode, Enter in the search box accepts the dialog with the current row. Otherwise
    // it opens the admission record.
    connect(edSearch, &QLineEdit::returnPressed, this, [this] {
        if (selectionMode)
            accept();
        else
            OpenRow();
    });
    connect(cmbType, &QComboBox::activated, this, [this] { Filter(); });
    cmbEtab->closed = [this] { Filter(); };
    m_keys = ListKeys{pnlSearch, edSearch, grdList, [this] { ClearSearch(); }, [this] { OpenRow(); }, [this] { reject(); }};
    edSearch->installEventFilter(this);
    grdList->installEventFilter(this);
}

void TfrmListDet::loadEstablishments()
{
    // Both the hash and the combo are rebuilt from scratch. Index -1 leaves no establishment
    // chosen, so a reload never leaves a stale filter applied.
    m_establishments.clear();
    cmbEtab->clear();
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_ETAB, LIBELLE_AR FROM T_ETAB"));
    for (const auto &row : q.fetchAll().rows) {
        const QString label = row[1].toString().trimmed();
        m_establishments.insert(row[0].toInt(), label);
        cmbEtab->addItem(label, row[0].toInt());
    }
    cmbEtab->setCurrentIndex(-1);
}

int TfrmListDet::chosenEstablishment() const
{
    // Returns -1 when nothing is chosen. Callers test for > 0, so an establishment with id 0 is
    // treated the same as no choice.
    return cmbEtab->currentIndex() >= 0 ? cmbEtab->currentData().toInt() : -1;
}

void TfrmListDet::prepare()
{
    // The type and establishment filters are reset before TListWindow::prepare runs, so at that
    // point they are in their neutral state.
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    cmbType->setCurrentIndex(0);
    loadEstablishments();
    TListWindow::prepare();
    edSearch->setFocus();
    fitNameColumn();
}

QString TfrmListDet::currentSql() const
{
    // For the text "12", type index 2 and establishment 5, the conditions are " AND NO_ECROU
    // STARTING WITH :P AND TYPE_ENTREE = 1 AND ID_ETAB = :ID_ETAB", inserted before the
    // case-insensitively found " ORDER BY".
    QString conditions;
    if (!edSearch->text().isEmpty())
        conditions += QStringLiteral(" AND NO_ECROU STARTING WITH :P");
    const int type = cmbType->currentIndex();
    if (type == 1)
        conditions += QStringLiteral(" AND TYPE_ENTREE = 0");
    else if (type == 2)
        conditions += QStringLiteral(" AND TYPE_ENTREE = 1");
    // The establishment does not apply to normal entries.
    if (type != 1 && chosenEstablishment() > 0)
        conditions += QStringLiteral(" AND ID_ETAB = :ID_ETAB");
    QString s = sql;
    const int at = s.indexOf(QLatin1String(" ORDER BY"), 0, Qt::CaseInsensitive);
    return s.insert(at, conditions);
}

fb::Params TfrmListDet::currentParams() const
{
    fb::Params params;
    if (!edSearch->text().isEmpty())
        params.push_back({QStringLiteral("P"), edSearch->text()});
    // This test must stay identical to the one in currentSql. Otherwise :ID_ETAB would be bound
    // without appearing in the statement, or would appear without being bound.
    if (cmbType->currentIndex() != 1 && chosenEstablishment() > 0)
        params.push_back({QStringLiteral("ID_ETAB"), chosenEstablishment()});
    return params;
}

void TfrmListDet::Filter()
{
    // The signal is blocked while the trimmed text is written back, so that textChanged does not
    // call Filter again from inside Filter.
    const QString trimmed = edSearch->text().trimmed();
    if (trimmed != edSearch->text()) {
        const QSignalBlocker block(edSearch);
        edSearch->setText(trimmed);
    }
    // With normal entries chosen, the establishment controls are greyed out, matching currentSql,
    // which then ignores the establishment.
    const bool normal = cmbType->currentIndex() == 1;
    cmbEtab->setEnabled(!normal);
    lEtab->setEnabled(!normal);
    sql = QLatin1String(BaseSql); // any column sort is dropped
    Requery();
}

void TfrmListDet::applyControlRule()
{
    TListWindow::applyControlRule();
    // Print and the statement need at least one row. The counter shows the same row count.
    const bool rows = model->rowCount() > 0;
    btnPrint->setEnabled(rows);
    mnPrint->setEnabled(rows);
    mnStatement->setEnabled(rows && openStatement != nullptr);
    if (lCount)
        lCount->setText(QString::number(model->rowCount()));
}

void TfrmListDet::ShowSearch(const QString &text)
{
    pnlSearch->show();
    edSearch->setText(text);
    edSearch->setFocus();
}

void TfrmListDet::ClearSearch()
{
    // Clearing non-empty text also fires textChanged, and the explicit Filter call covers the case
    // where the box was already empty.
    edSearch->clear();
    pnlSearch->hide();
    Filter();
    grdList->setFocus();
}

void TfrmListDet::Print()
{
    if (model->rowCount() > 0)
        PrintGridAsList(grdList, QStringLiteral("Listing des détenus"));
}

QString TfrmListDet::currentNumber() const
{
    const QModelIndex i = grdList->currentIndex();
    // Returns an empty string when the grid has no current row.
    return i.isValid() ? model->value(i.row(), QStringLiteral("NO_ECROU")).toString().trimmed() : QString();
}

void TfrmListDet::openRecord(int id)
{
    openRecordWindow<TfrmEntrant>(id);
}

void TfrmListDet::keyPressEvent(QKeyEvent *event)
{
    if (!m_keys.windowKey(event))
        TListWindow::keyPressEvent(event);
}

bool TfrmListDet::eventFilter(QObject *watched, QEvent *event)
{
    return m_keys.filter(watched, event) || TListWindow::eventFilter(watched, event);
}

void TfrmListDet::fitNameColumn()
{
    // Widens the name column, column 1, into the space the other columns leave. With an 820-pixel
    // window and the other initial widths adding up to 80+80+100+100+140 = 500, it gets 820-500-50
    // = 270. It never goes below 100.
    int others = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (c != 1)
            others += grdList->columnWidth(c);
    grdList->setColumnWidth(1, std::max(100, width() - others - 50));
}

void TfrmListDet::resizeEvent(QResizeEvent *event)
{
    TListWindow::resizeEvent(event);
    fitNameColumn();
}

std::optional<PickedDetainee> PickDetainee(TDM &dm, AppState &state, int preselect, QWidget *parent)
{
    TfrmListDet list(dm, state, parent);
    list.selectionMode = true;
    list.selectedId = preselect;
    // Gives nothing when the dialog is cancelled or is accepted without a valid id. The
    // preselected id is handed to the list as its initial selection.
    if (ui().execModal(&list) != QDialog::Accepted || list.selectedId < 0)
        return std::nullopt;
    return PickedDetainee{list.selectedId, list.selectedLabels.value(0).trimmed()};
}
