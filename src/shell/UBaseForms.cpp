/*
 * Base windows for the list and record screens. TQueryModel shows an fb::ResultSet through
 * GridColumn descriptions. TBaseForm adds the status bar, the write right (read once, at the first
 * show), window placement and the shared delete path. TListWindow runs currentSql into the model
 * and handles open, delete, column sort and row selection. TRecordWindow keeps the fetched rows
 * with a current index and a Browsing/Inserting/Editing mode, and calls the derived window's hooks
 * (displayRow, checks, insertRow, updateRow, deleteRow) in a fixed order. Changes of rows or mode
 * end in applyControlRule, which decides which commands are enabled.
 */
#include "UBaseForms.h"

#include "AppState.h"
#include "Application.h"
#include "Formats.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- model

void TQueryModel::setColumns(std::vector<GridColumn> columns)
{
    // Columns and rows each replace the model wholesale through a reset, so attached views reread
    // everything and lose their current index.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void TQueryModel::setResult(fb::ResultSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

fb::Value TQueryModel::value(int row, const QString &field) const
{
    // A row out of range or an unknown field gives a default fb::Value instead of indexing past
    // the result.
    const int col = m_rows.indexOf(field);
    if (row < 0 || row >= int(m_rows.rows.size()) || col < 0)
        return {};
    return m_rows.rows[size_t(row)][size_t(col)];
}

int TQueryModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.rows.size());
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &c = m_columns[size_t(index.column())];
    const auto &row = m_rows.rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // A computed column takes precedence over its field. Otherwise the field is looked up by
        // name on each call; Money is formatted with Formats::formatMoney and any other value with
        // toString.
        if (c.compute)
            return c.compute(m_rows, row);
        const int col = m_rows.indexOf(c.field);
        if (col < 0)
            return {};
        const fb::Value &v = row[size_t(col)];
        if (const auto *m = std::get_if<Money>(&v.data()))
            return Formats::formatMoney(*m);
        return v.toString();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.alignment);
    case Qt::FontRole:
        // Font order: the row style's font if it gives one, then the column's own font, else none.
        if (m_rowStyle)
            if (const auto f = m_rowStyle(m_rows, row).font)
                return *f;
        return c.font ? QVariant(*c.font) : QVariant();
    case Qt::BackgroundRole:
        // Background order: the row style's colour, then the alternating m_even colour, then the
        // column's own background.
        if (m_rowStyle)
            if (const auto b = m_rowStyle(m_rows, row).background)
                return *b;
        // Record numbers count from 1: the even ones are the odd indexes.
        if (m_even && index.row() % 2 == 1)
            return *m_even;
        return c.background ? QVariant(*c.background) : QVariant();
    default:
        return {};
    }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles are given only for the horizontal header, and only for sections that have a column.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_columns.size()))
        return m_columns[size_t(section)].title;
    return {};
}

std::optional<QString> SortedSql(const QString &sql, const QString &field)
{
    // Only the first "ORDER BY " is found, in any case; without one the sort is refused with
    // nullopt. Everything after it is replaced, so the clause must end the query.
    const int at = sql.indexOf(QLatin1String("ORDER BY "), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // At most 60 characters after the clause are compared, trimmed and uppercased.
    const QString current = sql.mid(at + 9, 60).trimmed().toUpper();
    QString order = field.toUpper();
    // Example: "... ORDER BY NOM, PRENOM" with field "nom" gives "ORDER BY NOM", because "NOM,
    // PRENOM" is not "NOM". A second click gives "ORDER BY NOM DESCENDING", and a third finds "NOM
    // DESCENDING", which differs, so it returns to "ORDER BY NOM".
    if (order == current)
        order += QStringLiteral(" DESCENDING");
    return sql.left(at) + QStringLiteral(" ORDER BY ") + order;
}

// ---------------------------------------------------------------- base

TBaseForm::TBaseForm(TDM &dm, AppState &state, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_state(state)
{
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // Five panels, indexed 0 to 4. Panel 0 holds the login and is wider; the record window writes
    // its mode into panel 3, and list windows write their row count into countPanel.
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(m_status);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(i == 0 ? 90 : 60);
        m_status->addWidget(panel);
        m_panels << panel;
    }
}

QLabel *TBaseForm::statusPanel(int i) const
{
    // i must be 0 to 4.
    return m_panels.at(i);
}

void TBaseForm::guardWrite() const
{
    // Commands call this before doing anything else. m_write is known only after the first show.
    if (!m_write)
        WriteRefused();
}

void TBaseForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The preparation runs once per window: the write right, the login panel, the placement and
    // prepare happen on the first show only. A window shown again keeps its first right and its
    // rows.
    if (m_prepared)
        return;
    m_prepared = true;
    // A window with no accessObject has no right to check and may write.
    m_write = accessObject.isEmpty() || m_dm.HasWriteAccess(accessObject, m_state.CurrentUserId);
    m_panels[0]->setText(m_state.CurrentLogin);
    if (rememberPlacement)
        RestoreFormPlacement(this);
    prepare();
}

void TBaseForm::done(int result)
{
    // Placement is saved only when rememberPlacement is set and the window is still visible.
    if (rememberPlacement && isVisible())
        SaveFormPlacement(this);
    QDialog::done(result);
}

void TBaseForm::deleteRecord(int id, const std::function<bool(int)> &allowed, const std::function<void(int)> &remove)
{
    BusyCursor busy;
    const fb::Params key{{idField, id}};
    // The id is bound under the name idField, so inUseSql, and deleteSql below, must name their
    // parameter after the key field.
    if (!inUseSql.isEmpty() && !m_dm.MAIN_DB.selectValue(inUseSql, key).isNull()) {
        ShowInfoBox(inUseRefusal);
    } else if (deletableBeforeAsking && !deletableBeforeAsking(id)) {
        return;
    } else if (ShowMessageDialog(deleteQuestion, Msg::Confirmation, Msg::YesNo) == Msg::mrYes && (!allowed || allowed(id))) {
        fb::Transaction transaction(m_dm.MAIN_DB);
        if (remove)
            remove(id);
        else
            m_dm.MAIN_DB.execute(deleteSql, key);
        // The result of CommitOrRestore is not used here; both callers refetch their rows whatever
        // happened.
        m_dm.CommitOrRestore(transaction);
    }
}

// ---------------------------------------------------------------- list

TListWindow::TListWindow(TDM &dm, AppState &state, QWidget *parent)
    : TBaseForm(dm, state, parent)
{
    grdList = new QTableView(this);
    grdList->setObjectName(QStringLiteral("grdList"));
    model = new TQueryModel(this);
    grdList->setModel(model);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->verticalHeader()->hide();
    grdList->horizontalHeader()->setSectionsClickable(true);
    grdList->installEventFilter(this);

    btnModif = new QPushButton(QStringLiteral("Ouvrir"), this);
    btnModif->setObjectName(QStringLiteral("btnModif"));
    btnModif->setToolTip(QStringLiteral("Détails des informations"));
    btnDelete = new QPushButton(QStringLiteral("Supprimer"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(QStringLiteral("Supprimer l'enregistrement courant"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnMenu = new QPushButton(QStringLiteral("&Menu..."), this);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    btnMenu->setToolTip(QStringLiteral("Afficher un menu contextuel"));
    btnClose = new QPushButton(QStringLiteral("Fermer"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    popup = new QMenu(this);
    mnOpen = popup->addAction(QStringLiteral("Ajouter/Modifier"));
    mnDelete = popup->addAction(QStringLiteral("Supprimer l'enregistrement"));
    mnClose = popup->addAction(QStringLiteral("Fermer"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { popup->popup(mapToGlobal(p)); });

    connect(btnModif, &QPushButton::clicked, this, &TListWindow::OpenRow);
    connect(mnOpen, &QAction::triggered, this, &TListWindow::OpenRow);
    connect(btnDelete, &QPushButton::clicked, this, &TListWindow::DeleteRow);
    connect(mnDelete, &QAction::triggered, this, &TListWindow::DeleteRow);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(mnClose, &QAction::triggered, this, &QDialog::reject);
    connect(btnMenu, &QPushButton::clicked, this, [this]() { popup->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
    // In selection mode a double click chooses the row and closes the window; otherwise it opens
    // the row as the Open button does.
    connect(grdList, &QTableView::doubleClicked, this, [this]() {
        if (selectionMode)
            accept();
        else
            OpenRow();
    });
    connect(grdList->horizontalHeader(), &QHeaderView::sectionClicked, this, &TListWindow::sortByColumn);
}

void TListWindow::addColumns(std::vector<GridColumn> columns)
{
    model->setColumns(std::move(columns));
    // Widths are set only after the model holds the columns, since a column width needs its
    // section to exist.
    for (int i = 0; i < int(model->gridColumns().size()); ++i)
        grdList->setColumnWidth(i, model->gridColumns()[size_t(i)].width);
}

// Turns the list into a read-only listing: the open, delete and menu buttons and their menu
// entries are hidden. The returned print button is left for the caller to connect and pass to
// layoutWindow.
QPushButton *TListWindow::listOnly()
{
    for (QWidget *w : {static_cast<QWidget *>(btnModif), static_cast<QWidget *>(btnDelete), static_cast<QWidget *>(btnMenu)})
        w->hide();
    mnOpen->setVisible(false);
    mnDelete->setVisible(false);
    return CommandButton(this, "btnPrint", QStringLiteral("Imprimer le listing"), QStringLiteral("Imprimer le listing"));
}

void TListWindow::layoutWindow(QWidget *filterBar, const QList<QPushButton *> &leading, QWidget *side)
{
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : leading)
        buttons->addWidget(b);
    // The caller's leading buttons come first, then the base buttons, with Close alone at the
    // right.
    for (QPushButton *b : {btnModif, btnDelete, btnOk, btnMenu})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    if (filterBar)
        layout->addWidget(filterBar);
    if (side) {
        auto *body = new QHBoxLayout;
        body->addWidget(side);
        body->addWidget(grdList, 1);
        layout->addLayout(body, 1);
    } else {
        layout->addWidget(grdList, 1);
    }
    layout->addWidget(m_status);
}

int TListWindow::rowCount() const
{
    return model->rowCount();
}

int TListWindow::currentId() const
{
    // -1 means there is no current row. OpenRow passes it to openRecord as it is.
    const QModelIndex i = grdList->currentIndex();
    if (!i.isValid())
        return -1;
    return model->value(i.row(), idField).toInt();
}

void TListWindow::moveTo(int id)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->value(r, idField).toInt() == id) {
            grdList->setCurrentIndex(model->index(r, 0));
            return;
        }
    if (model->rowCount() > 0)
        grdList->setCurrentIndex(model->index(0, 0));
}

void TListWindow::Requery(std::optional<int> moveToId)
{
    // Without an id, -1 goes to moveTo, which lands on the first row unless some row has id -1.
    const int keep = moveToId.value_or(-1);
    fb::Query q(dm().MAIN_DB, currentSql());
    q.bind(currentParams());
    fb::ResultSet rows = q.fetchAll();
    // filterRows may remove fetched rows before the model sees them, so the count and the ids come
    // from what remains.
    filterRows(rows);
    model->setResult(std::move(rows));
    moveTo(keep);
    if (countPanel >= 0)
        statusPanel(countPanel)->setText(QString::number(model->rowCount()) + countWord);
    applyControlRule();
}

void TListWindow::applyControlRule()
{
    // Delete needs both the write right and at least one row.
    const bool enabled = writeAllowed() && model->rowCount() > 0;
    btnDelete->setEnabled(enabled);
    mnDelete->setEnabled(enabled);
}

void TListWindow::prepare()
{
    btnOk->setVisible(selectionMode);
    // A selectedId left by an earlier choice, or set by the caller, puts the cursor back on that
    // row.
    Requery(selectedId >= 0 ? std::optional<int>(selectedId) : std::nullopt);
}

void TListWindow::OpenRow()
{
    // Opening checks the right only when guardOpen is set. Afterwards the list is refetched and
    // stays on the same id, so changes made in the opened record are shown.
    if (guardOpen)
        guardWrite();
    const int id = currentId();
    openRecord(id);
    Requery(id);
}

void TListWindow::DeleteRow()
{
    guardWrite();
    // An empty list asks nothing.
    if (model->rowCount() == 0)
        return;
    // The list is refetched whether the delete succeeded, was refused or threw; an exception is
    // passed on after the refresh.
    try {
        deleteRecord(currentId());
    } catch (...) {
        Requery();
        throw;
    }
    Requery();
}

void TListWindow::sortByColumn(int column)
{
    // Sorting needs titleSort and a column backed by a plain field; computed columns and columns
    // with no field are skipped. The row that was current stays current after the refetch.
    if (!titleSort || column < 0 || column >= int(model->gridColumns().size()))
        return;
    const GridColumn &c = model->gridColumns()[size_t(column)];
    if (c.field.isEmpty() || c.compute)
        return;
    if (const auto next = SortedSql(sql, c.field)) {
        const int id = currentId();
        sql = *next;
        Requery(id);
    }
}

void TListWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc always closes the list as rejected; Enter opens the current row only when enterOpens is
    // set.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (enterOpens && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        OpenRow();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TListWindow::done(int result)
{
    // A choice is recorded only on an accept in selection mode with at least one row. Otherwise
    // selectedId is -1 and each field of resultFields gives an empty label, so selectedLabels
    // always has one entry per field.
    const bool chosen = selectionMode && result == QDialog::Accepted && model->rowCount() > 0;
    selectedId = chosen ? currentId() : -1;
    selectedLabels.clear();
    for (const QString &field : std::as_const(resultFields))
        selectedLabels << (chosen ? model->value(grdList->currentIndex().row(), field).toString() : QString());
    // The grid's layout is saved under the login and the grid's object name only when
    // saveGridLayout is set and the window is still visible.
    if (saveGridLayout && isVisible()) {
        std::vector<GridColumnLayout> layout;
        const QHeaderView *header = grdList->horizontalHeader();
        for (int i = 0; i < int(model->gridColumns().size()); ++i) {
            const GridColumn &c = model->gridColumns()[size_t(i)];
            GridColumnLayout l;
            l.fieldName = c.field;
            l.title = c.title;
            // Alignment codes are 1 for centred, 2 for right and 0 for anything else; centre is
            // tested first.
            l.alignment = (c.alignment & Qt::AlignHCenter) ? 1 : (c.alignment & Qt::AlignRight) ? 2 : 0;
            l.width = grdList->columnWidth(i);
            l.visible = !header->isSectionHidden(i);
            // A column with no colour or font of its own saves the grid's base colour and font.
            // The text colour always comes from the grid's palette.
            const QColor bg = c.background.value_or(grdList->palette().color(QPalette::Base));
            l.color = ColorRef(bg.red(), bg.green(), bg.blue());
            const QFont f = c.font.value_or(grdList->font());
            const QColor fg = grdList->palette().color(QPalette::Text);
            l.fontColor = ColorRef(fg.red(), fg.green(), fg.blue());
            l.fontName = f.family();
            // A font sized in pixels reports pointSize -1, so its pixel size is stored instead.
            l.fontSize = f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
            l.bold = f.bold();
            l.italic = f.italic();
            l.underline = f.underline();
            l.strikeOut = f.strikeOut();
            layout.push_back(l);
        }
        dm().SaveGridLayout(state().CurrentLogin, grdList->objectName(), layout);
    }
    // The base done comes last because it hides the window, and both saves above depend on
    // isVisible.
    TBaseForm::done(result);
}

// ---------------------------------------------------------------- record

QString TRecordWindow::modeWord(Mode mode)
{
    switch (mode) {
    case Inserting: return QStringLiteral("Insertion");
    case Editing: return QStringLiteral("Edition");
    default: return QStringLiteral("Affichage");
    }
}

TRecordWindow::TRecordWindow(TDM &dm, AppState &state, QWidget *parent)
    : TBaseForm(dm, state, parent)
{
    auto button = [this](const char *name, const QString &text, const QString &hint) { return CommandButton(this, name, text, hint); };
    btnAdd = button("btnAdd", QStringLiteral("Nouveau"), QString());
    btnEdit = button("btnEdit", QStringLiteral("Modifier"), QString());
    btnDelete = button("btnDelete", QStringLiteral("Supprimer"), QString());
    btnPost = button("btnPost", QStringLiteral("Valider"), QStringLiteral("Valider les informations"));
    btnCancel = button("btnCancel", QStringLiteral("Annuler"), QStringLiteral("Annuler les modifications"));
    btnClose = button("btnClose", QStringLiteral("Fermer"), QString());
    btnMenu = button("btnMenu", QStringLiteral("&Menu"), QString());

    MyNavigator = new QWidget(this);
    MyNavigator->setObjectName(QStringLiteral("MyNavigator"));
    auto *nav = new QHBoxLayout(MyNavigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    const char *arrows[] = {"|<", "<", ">", ">|"};
    const char *names[] = {"btnFirst", "btnPrior", "btnNext", "btnLast"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(MyNavigator);
        b->setObjectName(QLatin1String(names[i]));
        b->setText(QLatin1String(arrows[i]));
        nav->addWidget(b);
        // Buttons 0 to 3 call navigate with their index: first, prior, next, last.
        connect(b, &QToolButton::clicked, this, [this, i]() { navigate(i); });
    }

    popup = new QMenu(this);
    mnNew = popup->addAction(QStringLiteral("&Nouveau"));
    mnModify = popup->addAction(QStringLiteral("Modifier"));
    mnDelete = popup->addAction(QStringLiteral("&Supprimer"));
    popup->addSeparator();
    mnSave = popup->addAction(QStringLiteral("&Enregistrer"));
    mnCancel = popup->addAction(QStringLiteral("&Annuler"));
    popup->addSeparator();
    mnClose = popup->addAction(QStringLiteral("&Fermer"));
    // The actions are also added to the window so that their shortcuts work while the menu is
    // closed.
    for (QAction *a : popup->actions())
        addAction(a);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { popup->popup(mapToGlobal(p)); });

    connect(btnAdd, &QPushButton::clicked, this, &TRecordWindow::Add);
    connect(mnNew, &QAction::triggered, this, &TRecordWindow::Add);
    connect(btnEdit, &QPushButton::clicked, this, &TRecordWindow::Edit);
    connect(mnModify, &QAction::triggered, this, &TRecordWindow::Edit);
    connect(btnDelete, &QPushButton::clicked, this, &TRecordWindow::Delete);
    connect(mnDelete, &QAction::triggered, this, &TRecordWindow::Delete);
    connect(btnPost, &QPushButton::clicked, this, &TRecordWindow::Save);
    connect(mnSave, &QAction::triggered, this, &TRecordWindow::Save);
    connect(btnCancel, &QPushButton::clicked, this, &TRecordWindow::Cancel);
    connect(mnCancel, &QAction::triggered, this, &TRecordWindow::Cancel);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(mnClose, &QAction::triggered, this, &QWidget::close);
    connect(btnMenu, &QPushButton::clicked, this, [this]() { popup->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
}

void TRecordWindow::layoutWindow(QWidget *fieldsWidget)
{
    // The derived constructor must call this before the first show; applyControlRule uses pnlMain
    // when fieldPanel is set.
    pnlMain = fieldsWidget;
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnPost, btnCancel})
        buttons->addWidget(b);
    buttons->addWidget(MyNavigator);
    buttons->addStretch(1);
    buttons->addWidget(btnMenu);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(pnlMain, 1);
    layout->addWidget(m_status);
}

void TRecordWindow::prepare()
{
    // The flags are read here, at the first show, so a derived constructor may still change them.
    if (shortcuts) {
        mnNew->setShortcut(QKeySequence(Qt::Key_Insert));
        mnModify->setShortcut(QKeySequence(Qt::Key_F2));
        mnDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
        mnSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        mnCancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
    MyNavigator->setVisible(navigator);
    btnDelete->setVisible(hasDelete);
    mnDelete->setVisible(hasDelete);
    // With enterMovesFocus, Enter in any of the fields goes through eventFilter and moves the
    // focus.
    if (enterMovesFocus)
        for (QWidget *f : fields())
            f->installEventFilter(this);
    // The first fetch tries to show shownId, which the caller may set before showing the window.
    Requery(shownId);
}

void TRecordWindow::Requery(std::optional<int> moveToId)
{
    // The whole result is fetched again, and the current row is found again by its id.
    fb::Query q(dm().MAIN_DB, sql);
    q.bind(recordParams());
    m_rows = q.fetchAll();
    m_current = -1;
    const int col = m_rows.indexOf(idField);
    if (moveToId)
        for (size_t r = 0; r < m_rows.rows.size(); ++r)
            if (m_rows.rows[r][size_t(col)].toInt() == *moveToId)
                m_current = int(r);
    // An id that is missing, or not given, falls back on the first row, or on the last one when
    // lastWhenMissing. Example: after the shown record is deleted, Requery(shownId) finds nothing,
    // so row 0 (or the last row) is shown.
    if (m_current < 0 && !m_rows.rows.empty())
        m_current = lastWhenMissing ? int(m_rows.rows.size()) - 1 : 0;
    displayCurrent();
}

void TRecordWindow::displayCurrent()
{
    // Showing a row (or none) is Browsing, already while the fields are filled.
    m_mode = Browsing;
    // With no row, shownId becomes -1 and the fields are cleared, which turns Edit and Delete off
    // in applyControlRule.
    if (m_current < 0 || m_rows.rows.empty()) {
        shownId = -1;
        clearFields();
    } else {
        const auto &row = m_rows.rows[size_t(m_current)];
        shownId = row[size_t(m_rows.indexOf(idField))].toInt();
        displayRow(m_rows, row);
    }
    // Set again after displayRow, so the window ends in Browsing whatever the derived code did
    // while filling the fields.
    m_mode = Browsing;
    applyControlRule();
}

void TRecordWindow::applyControlRule()
{
    const bool browsing = m_mode == Browsing;
    // A shown id is needed as well as rows for Edit and Delete.
    const bool hasRows = !m_rows.rows.empty() && shownId != -1;
    // With gated off, Add, Edit and Delete are enabled even without the write right; each command
    // still calls guardWrite.
    const bool gate = !gated || writeAllowed();
    btnAdd->setEnabled(browsing && gate);
    btnEdit->setEnabled(browsing && hasRows && gate);
    btnDelete->setEnabled(browsing && hasRows && gate);
    btnPost->setEnabled(!browsing);
    btnCancel->setEnabled(!browsing);
    mnSave->setEnabled(!browsing);
    mnCancel->setEnabled(!browsing);
    mnNew->setEnabled(btnAdd->isEnabled());
    mnModify->setEnabled(btnEdit->isEnabled());
    mnDelete->setEnabled(btnDelete->isEnabled());
    // With movesDropEdits the navigator stays enabled while editing, but only prior and next;
    // first and last follow browsing.
    MyNavigator->setEnabled(browsing || movesDropEdits);
    if (movesDropEdits)
        for (const char *name : {"btnFirst", "btnLast"})
            if (auto *b = MyNavigator->findChild<QToolButton *>(QLatin1String(name)))
                b->setEnabled(browsing);
    // With fieldPanel the whole panel is enabled and recoloured; otherwise each widget of fields()
    // is enabled on its own.
    if (fieldPanel) {
        pnlMain->setEnabled(!browsing);
        ColourEditPanel(pnlMain, !browsing);
    } else {
        for (QWidget *f : fields())
            f->setEnabled(!browsing);
    }
    if (showMode)
        statusPanel(3)->setText(modeWord(m_mode));
}

void TRecordWindow::Add()
{
    guardWrite();
    if (!addAllowed())
        return;
    // The mode is set before the fields are cleared so that applyControlRule enables them.
    // setDefaults runs after clearFields so its values are not wiped.
    m_mode = Inserting;
    applyControlRule();
    clearFields();
    setDefaults();
    if (QWidget *f = focusOnAdd())
        f->setFocus();
}

void TRecordWindow::Edit()
{
    guardWrite();
    if (!editAllowed())
        return;
    m_mode = Editing;
    applyControlRule();
    if (QWidget *f = focusOnEdit())
        f->setFocus();
}

void TRecordWindow::priorNextOnly(const QString &priorHint, const QString &nextHint)
{
    // The navigator buttons are found by object name; all four are created in the constructor.
    for (const char *name : {"btnFirst", "btnLast"})
        MyNavigator->findChild<QToolButton *>(QLatin1String(name))->hide();
    MyNavigator->findChild<QToolButton *>(QStringLiteral("btnPrior"))->setToolTip(priorHint);
    MyNavigator->findChild<QToolButton *>(QStringLiteral("btnNext"))->setToolTip(nextHint);
}

void TRecordWindow::useSheetVariations()
{
    // Sheet windows change all seven flags at once. The call must come before the first show,
    // since prepare and applyControlRule read them.
    gated = false;
    shortcuts = false;
    showMode = false;
    savePrompt = false;
    fieldPanel = true;
    lastWhenMissing = true;
    movesDropEdits = true;
}

void TRecordWindow::nameSheetCommands(const QString &addHint, const QString &deleteHint, const QString &closeHint)
{
    btnEdit->setObjectName(QStringLiteral("btnModif"));
    btnAdd->setToolTip(addHint);
    btnEdit->setToolTip(QStringLiteral("Modifier les informations"));
    btnDelete->setToolTip(deleteHint);
    btnClose->setToolTip(closeHint);
    mnNew->setText(QStringLiteral("Nouveau"));
    mnDelete->setText(QStringLiteral("Supprimer"));
    mnSave->setText(QStringLiteral("Enregistrer"));
    mnCancel->setText(QStringLiteral("Annuler"));
    mnClose->setText(QStringLiteral("Quitter"));
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TRecordWindow::trimTextFields()
{
    for (QWidget *f : fields())
        if (auto *e = qobject_cast<QLineEdit *>(f))
            e->setText(e->text().trimmed());
}

bool TRecordWindow::refuse(const QString &message, QWidget *field, int kind)
{
    // Returns false so that checks can end with return refuse(...).
    ShowMessageDialog(message, kind, Msg::Ok);
    if (field)
        field->setFocus();
    return false;
}

bool TRecordWindow::Save()
{
    guardWrite();
    // Save while Browsing does nothing and counts as success.
    if (m_mode == Browsing)
        return true;
    // Line edits are trimmed before checks, so the checks and the writes see the same trimmed
    // text.
    trimTextFields();
    if (!checks())
        return false;
    BusyCursor busy;
    int id = shownId;
    {
        fb::Transaction transaction(dm().MAIN_DB);
        if (m_mode == Inserting) {
            // The new id is taken inside the transaction from generator, and is also the id the
            // refetch below moves to.
            id = dm().NextId(generator);
            insertRow(id);
        } else {
            updateRow(id);
        }
        // A commit refused (its message shown): the window keeps its mode and what was typed.
        if (!dm().CommitOrRestore(transaction))
            return false;
    }
    // The refetch moves to the saved id, so a new record becomes the current row.
    Requery(id);
    return true;
}

void TRecordWindow::Cancel()
{
    // Redisplaying the current row, or clearing the fields when there is none, drops what was
    // typed and returns to Browsing.
    displayCurrent();
}

void TRecordWindow::deleteRow(int id)
{
    dm().MAIN_DB.execute(deleteSql, {{idField, id}});
}

void TRecordWindow::Delete()
{
    guardWrite();
    try {
        // deleteRecord receives deleteAllowed as the veto after confirmation and deleteRow as the
        // remover, so a derived deleteRow replaces deleteSql.
        deleteRecord(shownId, [this](int id) { return deleteAllowed(id); }, [this](int id) { deleteRow(id); });
    } catch (...) {
        Requery(shownId);
        throw;
    }
    Requery(shownId);
    // Without clearAfterDelete, the row that Requery falls back on is shown after the delete.
    if (clearAfterDelete) {
        m_current = -1;
        displayCurrent();
    }
}

void TRecordWindow::navigate(int where)
{
    // where is 0 for first, 1 for prior, 2 for next and 3 for last. While editing, only prior and
    // next move, and only with movesDropEdits; they drop the edit because displayCurrent returns
    // to Browsing.
    const bool dropping = m_mode != Browsing && movesDropEdits && (where == 1 || where == 2);
    if (m_mode != Browsing && !dropping)
        return;
    if (m_rows.rows.empty()) {
        if (dropping)
            displayCurrent();
        return;
    }
    const int last = int(m_rows.rows.size()) - 1;
    switch (where) {
    case 0: m_current = 0; break;
    // Moves are clamped: prior on the first row and next on the last row stay put but still
    // redisplay.
    case 1: m_current = std::max(0, m_current - 1); break;
    case 2: m_current = std::min(last, m_current + 1); break;
    default: m_current = last; break;
    }
    displayCurrent();
}

bool TRecordWindow::showRow(int id)
{
    const int col = m_rows.indexOf(idField);
    bool found = false;
    // If the id is not found, m_current is left as it was, that row is shown again and false is
    // returned.
    for (size_t r = 0; r < m_rows.rows.size() && !found; ++r)
        if (m_rows.rows[r][size_t(col)].toInt() == id) {
            m_current = int(r);
            found = true;
        }
    displayCurrent();
    return found;
}

bool TRecordWindow::closeAsked()
{
    // Only a window in Inserting or Editing with savePrompt asks. Yes saves, No cancels and lets
    // the window close, and Cancel (or any other answer) keeps it open.
    if (m_mode == Browsing || !savePrompt)
        return true;
    const int answer = ShowMessageDialog(savePromptText, promptKind, Msg::YesNoCancel);
    if (answer == Msg::mrYes) {
        // A save that fails here must not close the window: its error is
        // shown and the window stays in its mode with what was typed.
        try {
            // Saved, the window either closes or, where it stays, shows the saved row.
            return Save() && !savePromptStays;
        } catch (...) {
            HandleUncaught(std::current_exception());
            return false;
        }
    }
    if (answer == Msg::mrNo) {
        Cancel();
        return true;
    }
    return false;
}

void TRecordWindow::closeEvent(QCloseEvent *event)
{
    // Once closing has begun, further close events are accepted without asking. The first accepted
    // close ends the dialog as Accepted through the base done, which also saves the placement.
    if (m_closing || closeAsked()) {
        event->accept();
        if (!m_closing) {
            m_closing = true;
            TBaseForm::done(QDialog::Accepted);
        }
        return;
    }
    event->ignore();
}

void TRecordWindow::reject()
{
    // Esc: Cancel when it is enabled, otherwise close.
    if (btnCancel->isEnabled())
        Cancel();
    else
        close();
}

void TRecordWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

bool TRecordWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves the focus and is consumed, so it never reaches the dialog's default button.
    if (enterMovesFocus && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}
