#pragma once

#include "FbQuery.h"
#include "UiServices.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;
class TDM;
struct AppState;

// One column of a list grid.
struct GridColumn
{
    QString field;                 // field of the query; empty for a computed column
    QString title;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<QFont> font;
    std::optional<QColor> background;
    std::function<QString(const fb::ResultSet &, const std::vector<fb::Value> &)> compute; // computed text
};

// A read-only model over rows fetched at once (display formats, even-row colour).
class TQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TQueryModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    void setColumns(std::vector<GridColumn> columns);
    void setResult(fb::ResultSet rows);
    void setEvenRowColour(std::optional<QColor> colour) { m_even = colour; }
    // A colour and a font for some whole rows (transfers in grey, an opening line
    // in bold): they take precedence over the columns' own.
    struct RowStyle
    {
        std::optional<QColor> background;
        std::optional<QFont> font;
    };
    using RowStyleRule = std::function<RowStyle(const fb::ResultSet &, const std::vector<fb::Value> &)>;
    void setRowStyle(RowStyleRule rule) { m_rowStyle = std::move(rule); }
    const fb::ResultSet &result() const { return m_rows; }
    const std::vector<GridColumn> &gridColumns() const { return m_columns; }
    fb::Value value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<GridColumn> m_columns;
    fb::ResultSet m_rows;
    std::optional<QColor> m_even;
    RowStyleRule m_rowStyle;
};

// Title-click sorting: the new SQL for a click on a column showing this field,
// or nothing when the SQL has no "ORDER BY ".
std::optional<QString> SortedSql(const QString &sql, const QString &field);

// What list and record windows share: the connection, the write flag, the status bar.
class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    TBaseForm(TDM &dm, AppState &state, QWidget *parent);

    TDM &dm() const { return m_dm; }
    AppState &state() const { return m_state; }
    bool writeAllowed() const { return m_write; }
    QLabel *statusPanel(int i) const;

    // Variations
    QString accessObject;          // empty: the write flag is set when shown
    bool rememberPlacement = false;

    // The rows' key, and how a row is deleted.
    QString idField;
    QString deleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?");
    QString inUseRefusal = QStringLiteral("Cet élement est déjà utilisé !\rSuppression impossible.");
    QString inUseSql;              // with :<idField>; empty: no in-use test
    QString deleteSql;             // with :<idField>
    // A refusal that does not depend on the clerk's answer, checked before the
    // question (it says why itself); empty: none.
    std::function<bool(int)> deletableBeforeAsking;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Runs once, when the window is first shown, after the write flag is taken.
    virtual void prepare() {}
    void guardWrite() const;
    // The deletion of a row: in-use test and refusal, the question, a last
    // word of the window (allowed), then the deletion (remove, by default
    // deleteSql) and its commit. An error rolls back and goes on to the caller.
    void deleteRecord(int id, const std::function<bool(int)> &allowed = {}, const std::function<void(int)> &remove = {});
    QStatusBar *m_status = nullptr;
    QList<QLabel *> m_panels;

private:
    TDM &m_dm;
    AppState &m_state;
    bool m_write = false;
    bool m_prepared = false;
};

class TRecordWindow;

// A list window: a grid over a query, opening its record window on the current row.
class TListWindow : public TBaseForm
{
    Q_OBJECT
public:
    TListWindow(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QTableView *grdList = nullptr;
    TQueryModel *model = nullptr;
    QPushButton *btnModif = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnMenu = nullptr;
    QMenu *popup = nullptr;
    QAction *mnOpen = nullptr;
    QAction *mnDelete = nullptr;
    QAction *mnClose = nullptr;

    // Variations and the owning window's own parts
    QString sql;                   // with its ORDER BY
    int countPanel = 2;            // index of the panel showing the row count
    QString countWord = QStringLiteral(" Elément(s)");
    bool titleSort = true;
    bool guardOpen = false;        // opening a row starts with the write guard
    bool enterOpens = false;
    bool saveGridLayout = false;   // the grid's columns stored for the user when the list closes
    // Selection mode, set by the opener; the result: the chosen id and the labels of resultFields.
    bool selectionMode = false;
    int selectedId = -1;
    QStringList resultFields;
    QStringList selectedLabels;

    void Requery(std::optional<int> moveTo = std::nullopt);
    int currentId() const;
    int rowCount() const;
    void moveTo(int id);
    void OpenRow();
    virtual void DeleteRow();
    void sortByColumn(int column);

protected:
    void prepare() override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;
    // Creates the record window on the id (the list re-reads afterwards).
    virtual void openRecord(int id) { (void)id; }
    // The usual opening: the record window W, modal, on the id.
    template <class W, class... Args>
    void openRecordWindow(int id, Args &&...args)
    {
        W record(dm(), state(), std::forward<Args>(args)..., this);
        record.shownId = id;
        ui().execModal(&record);
    }
    virtual void applyControlRule();
    virtual QString currentSql() const { return sql; }
    virtual fb::Params currentParams() const { return {}; }
    // Rows kept after each re-reading (a type-ahead filter, for instance).
    virtual void filterRows(fb::ResultSet &rows) const { (void)rows; }
    void addColumns(std::vector<GridColumn> columns);
    // The buttons, the filter bar, the grid and the status bar; leading
    // buttons come first in the button row, a side widget left of the grid.
    void layoutWindow(QWidget *filterBar = nullptr, const QList<QPushButton *> &leading = {}, QWidget *side = nullptr);
    // A list that only shows and prints: nothing to open, delete or choose;
    // returns its "Imprimer le listing" button.
    QPushButton *listOnly();
};

// A record window: one row in edit fields, with its modes and commands.
class TRecordWindow : public TBaseForm
{
    Q_OBJECT
public:
    enum Mode { Browsing, Inserting, Editing };

    TRecordWindow(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnPost = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnMenu = nullptr;
    QWidget *MyNavigator = nullptr;
    QWidget *pnlMain = nullptr;
    QMenu *popup = nullptr;
    QAction *mnNew = nullptr;
    QAction *mnModify = nullptr;
    QAction *mnDelete = nullptr;
    QAction *mnSave = nullptr;
    QAction *mnCancel = nullptr;
    QAction *mnClose = nullptr;

    // Variations and the owning window's own parts
    QString sql;                   // the rows browsed
    QString generator;
    bool gated = true;             // Add, Edit, Delete enabled only with the write flag
    bool lastWhenMissing = false;  // the row shown when the opener's id is not found
    bool fieldPanel = false;       // fields enabled through pnlMain and ColourEditPanel
    bool savePrompt = true;
    QString savePromptText = QStringLiteral("Voulez-vous enregistrer les modifications apportées à cet élément ?");
    int promptKind = 0;            // kind of the save prompt (warning)
    bool navigator = true;
    bool shortcuts = true;
    bool showMode = true;
    bool enterMovesFocus = false;
    bool hasDelete = true;
    bool clearAfterDelete = false; // after a deletion: no row shown (id -1)
    // Previous and Next stay usable while Inserting or Editing: moving drops
    // what was typed and returns to Browsing (First and Last stay Browsing only).
    bool movesDropEdits = false;
    // Yes at the closing prompt saves and leaves the window open.
    bool savePromptStays = false;

    int shownId = -1;              // set by the opener before showing
    Mode mode() const { return m_mode; }
    int rowCount() const { return int(m_rows.rows.size()); }
    const fb::ResultSet &rows() const { return m_rows; }

    void Add();
    void Edit();
    bool Save();
    void Cancel();
    void Delete();
    void navigate(int where);      // 0 first, 1 prior, 2 next, 3 last
    // Shows the row of that id, whatever the mode (what was typed is dropped);
    // false, and the current row shown again, when there is none.
    bool showRow(int id);

    static QString modeWord(Mode mode);

protected:
    void prepare() override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The owning window's parts.
    virtual void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) = 0;
    virtual void clearFields() = 0;
    virtual void setDefaults() {}
    virtual QWidget *focusOnAdd() const { return nullptr; }
    virtual QWidget *focusOnEdit() const { return nullptr; }
    virtual QList<QWidget *> fields() const = 0;
    virtual bool checks() { return true; }
    virtual void insertRow(int id) = 0;
    virtual void updateRow(int id) = 0;
    // A refusal of the deletion shown by the window itself (false stops it).
    virtual bool deleteAllowed(int id) { (void)id; return true; }
    // Refusals of Add and Edit shown by the window itself (false: the mode stays Browsing).
    virtual bool addAllowed() { return true; }
    virtual bool editAllowed() { return true; }
    // The values of the parameters of `sql`.
    virtual fb::Params recordParams() const { return {}; }
    virtual void deleteRow(int id);

    // A check that fails: an information box (or the given kind), focus on the field.
    bool refuse(const QString &message, QWidget *field, int kind = 2);
    // The enabled states of the commands and fields, after each change of mode.
    virtual void applyControlRule();
    void Requery(std::optional<int> moveTo);
    void layoutWindow(QWidget *fieldsWidget);
    void trimTextFields();
    // Only Previous and Next in the navigator, with these hints.
    void priorNextOnly(const QString &priorHint, const QString &nextHint);
    // An entry sheet (receipts, expenses, account movements): no shortcuts,
    // navigator arrows, mode panel or closing prompt; fields through the
    // field panel; the latest row shown when the opener's is not found;
    // Previous and Next drop an entry.
    void useSheetVariations();
    // The commands as the sheets name them: "Modifier" as btnModif, the
    // pop-up's plain captions (opened from "Menu" only), and these hints.
    void nameSheetCommands(const QString &addHint, const QString &deleteHint, const QString &closeHint);

private:
    void displayCurrent();
    bool closeAsked();

    Mode m_mode = Browsing;
    fb::ResultSet m_rows;
    int m_current = -1;
    bool m_closing = false;
};
