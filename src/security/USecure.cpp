/*
 * The security window, which edits each user's access rights stored in T_SECUR. Choosing a user
 * first runs SyncUserRights. It inserts rows with a default right for menu items he lacks, deletes
 * his menu rows whose items no longer take part, and then lets ShowUserRights fill the grid.
 * Double-clicking a Lecture or Ecriture cell toggles flags kept in hidden columns and marks the
 * row changed. Save writes the changed rows as rights 0, 1 or 2, and Annuler rebuilds the grid
 * from the database. m_write is read once, at first showing, and checked before each change. The
 * chosen user and filter are written to the settings file when the window closes, and MenuObjects
 * flattens a menu bar into the list the caller can give as the menu.
 */
#include "USecure.h"

#include "AppState.h"
#include "Errors.h"
#include "FbValue.h"
#include "IniFile.h"
#include "TextUtil.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The user box asks for the write right before it opens.
class GuardedComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // When mayOpen is empty the popup always opens. Otherwise it opens only when mayOpen returns
    // true.
    std::function<bool()> mayOpen;
    void showPopup() override
    {
        if (!mayOpen || mayOpen())
            QComboBox::showPopup();
    }
};

// A cell that was never set reads as an empty string, which ChangeRight and Save take as a row
// with no id.
QString item(const QTableWidget *grid, int row, int col)
{
    const QTableWidgetItem *it = grid->item(row, col);
    return it ? it->text() : QString();
}

// The cell is created on first write, so later reads and paintRow always find one.
void setItem(QTableWidget *grid, int row, int col, const QString &text)
{
    auto *it = grid->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        grid->setItem(row, col, it);
    }
    it->setText(text);
    // Only the module, read and write cells can be selected. No cell is editable, since the grid
    // has no edit triggers.
    if (col != TfrmSecure::ColModule && col != TfrmSecure::ColRead && col != TfrmSecure::ColWrite)
        it->setFlags(Qt::ItemIsEnabled);
    else
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// Rights are coded 0 for none, 1 for read, and 2 for read and write. Example: a type 1 user gets 0
// on MNUSERS and 2 on any other object, while an administrator (type 0) gets 2 on everything. The
// names are compared in upper case because SyncUserRights passes them upper-cased.
int defaultRight(const QString &objectName, int userType)
{
    // A simple user manages neither the rights nor the users.
    if (userType != 0
        && (objectName == QLatin1String("MNSECURE") || objectName == QLatin1String("MNSUPERPW") || objectName == QLatin1String("MNUSERS")))
        return 0;
    return 2;
}

} // namespace

// The bar is walked depth first, each item before its children, with top-level items at level 1.
// Levels 1 to 3 are listed, and the children of a level-3 submenu are not. The child count still
// covers them, separators included. A separator's caption becomes "-". The tag comes from the
// action's "tag" property and is 0 when the property is unset.
std::vector<MenuObject> MenuObjects(const QMenuBar *menu)
{
    std::vector<MenuObject> out;
    std::function<void(QAction *, int)> walk = [&](QAction *a, int level) {
        MenuObject o;
        o.name = a->objectName();
        o.caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        o.level = level;
        o.childCount = a->menu() ? int(a->menu()->actions().size()) : 0;
        o.visible = a->isVisible();
        o.tag = a->property("tag").toInt();
        o.action = a;
        out.push_back(o);
        if (level < 3 && a->menu())
            for (QAction *child : a->menu()->actions())
                walk(child, level + 1);
    };
    for (QAction *top : menu->actions())
        walk(top, 1);
    return out;
}

// The menu is a function called each time the rights are synced or shown, so the rows follow the
// menu as it is at that moment.
TfrmSecure::TfrmSecure(TDM &dm, AppState &state, std::function<std::vector<MenuObject>()> menu, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_state(state), m_menu(std::move(menu))
{
    setObjectName(QStringLiteral("frmSecure"));
    setWindowTitle(QStringLiteral("Gestion de la sécurité"));
    resize(640, 520);

    auto *bar = new QMenuBar(this);
    mnSave = bar->addAction(QStringLiteral("Enregistrer"));
    mnSave->setObjectName(QStringLiteral("mnSave"));
    mnCancel = bar->addAction(QStringLiteral("Annuler"));
    mnCancel->setObjectName(QStringLiteral("mnCancel"));
    mnUsersUpdate = bar->addAction(QStringLiteral("Mise à jour des  utilisateurs"));
    mnUsersUpdate->setObjectName(QStringLiteral("mnUsersUpdate"));
    // This entry stays disabled and has no handler.
    mnUsersUpdate->setEnabled(false);
    mnReset = bar->addAction(QStringLiteral("Réinitialiser "));
    mnReset->setObjectName(QStringLiteral("mnReset"));
    mnClose = bar->addAction(QStringLiteral("Fermer"));
    mnClose->setObjectName(QStringLiteral("mnClose"));

    cmbObject = new QComboBox(this);
    cmbObject->setObjectName(QStringLiteral("cmbObject"));
    // Index 0 shows every row, 1 only menu rows (OBJECT_TYPE 0) and 2 only reports (OBJECT_TYPE
    // 2), as ShowUserRights maps them.
    cmbObject->addItems({QStringLiteral("<Tous>"), QStringLiteral("Menus"), QStringLiteral("Rapports")});
    auto *users = new GuardedComboBox(this);
    users->mayOpen = [this]() { return guardWrite(); };
    cmbUser = users;
    cmbUser->setObjectName(QStringLiteral("cmbUser"));
    cmbUser->setMinimumWidth(200);
    btnUsers = new QPushButton(QStringLiteral("..."), this);
    btnUsers->setObjectName(QStringLiteral("btnUsers"));
    btnUsers->setToolTip(QStringLiteral("Mise à jour des utilisateurs"));
    btnSave = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(QStringLiteral("Valider les informations"));
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Annuler les modifications"));
    btnClose = new QPushButton(QStringLiteral("Fermer"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));

    grdSecure = new QTableWidget(this);
    grdSecure->setObjectName(QStringLiteral("grdSecure"));
    grdSecure->setColumnCount(ColumnCount);
    grdSecure->setHorizontalHeaderLabels({QStringLiteral("N°"), QStringLiteral("Module"), QStringLiteral("Lecture"),
                                          QStringLiteral("Ecriture")});
    // Every column from ColId to the last is hidden. Their cells carry the row's data for the
    // handlers rather than for the clerk.
    for (int c = ColId; c < ColumnCount; ++c)
        grdSecure->setColumnHidden(c, true);
    grdSecure->verticalHeader()->hide();
    grdSecure->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSecure->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSecure->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdSecure->setColumnWidth(ColNum, 40);
    grdSecure->setColumnWidth(ColRead, 60);
    grdSecure->setColumnWidth(ColWrite, 60);
    // The module takes what the other columns leave, whatever the window's width.
    grdSecure->horizontalHeader()->setSectionResizeMode(ColModule, QHeaderView::Stretch);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Objets : "), this));
    top->addWidget(cmbObject);
    top->addWidget(new QLabel(QStringLiteral("Utilisateur :"), this));
    top->addWidget(cmbUser, 1);
    top->addWidget(btnUsers);
    top->addWidget(btnSave);
    top->addWidget(btnCancel);
    top->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(top);
    layout->addWidget(grdSecure, 1);

    // A user picked by hand is resynced with the menu and redisplayed, which discards any unsaved
    // toggles. A filter change only redisplays the rows already stored.
    connect(cmbUser, &QComboBox::activated, this, [this]() {
        if (chosenUser() != -1)
            SyncUserRights(chosenUser());
    });
    connect(cmbObject, &QComboBox::activated, this, [this]() {
        if (chosenUser() != -1)
            ShowUserRights(chosenUser());
    });
    connect(grdSecure, &QTableWidget::cellDoubleClicked, this, &TfrmSecure::ChangeRight);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSecure::Save);
    connect(mnSave, &QAction::triggered, this, &TfrmSecure::Save);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSecure::CancelChanges);
    connect(mnCancel, &QAction::triggered, this, &TfrmSecure::CancelChanges);
    connect(btnUsers, &QPushButton::clicked, this, &TfrmSecure::OpenUsers);
    connect(mnReset, &QAction::triggered, this, &TfrmSecure::Reset);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(mnClose, &QAction::triggered, this, &QDialog::accept);

    // The users are loaded before the first showing. Save and Annuler start disabled, since
    // nothing has been changed yet.
    loadUsers();
    setChangeCommands(false);
}

TfrmSecure::~TfrmSecure() = default;

bool TfrmSecure::guardWrite()
{
    if (!m_write)
        WriteRefused();
    return true;
}

// The previous choice is kept by id. If that user is gone, findData gives -1 and nothing is
// selected.
void TfrmSecure::loadUsers()
{
    const int current = chosenUser();
    cmbUser->clear();
    fb::Query q(m_dm.MAIN_DB, QStringLiteral("SELECT ID_USER, NOM, PRENOM FROM T_USERS ORDER BY NOM, PRENOM"));
    q.exec();
    while (q.next())
        cmbUser->addItem(q.value(1).toString().trimmed() + QStringLiteral("  ") + q.value(2).toString().trimmed(), q.value(0).toInt());
    cmbUser->setCurrentIndex(cmbUser->findData(current));
}

int TfrmSecure::chosenUser() const
{
    // -1 means no user is chosen. Every caller tests for it before syncing or showing.
    return cmbUser->currentIndex() >= 0 ? cmbUser->currentData().toInt() : -1;
}

// activated fires only on a choice made in the box, not on setCurrentIndex, so this method runs
// the sync itself.
void TfrmSecure::chooseUser(int userId)
{
    cmbUser->setCurrentIndex(cmbUser->findData(userId));
    if (chosenUser() != -1)
        SyncUserRights(chosenUser());
}

// Save and Annuler are enabled only while the grid holds toggles that have not been saved.
void TfrmSecure::setChangeCommands(bool enabled)
{
    btnSave->setEnabled(enabled);
    btnCancel->setEnabled(enabled);
    mnSave->setEnabled(enabled);
    mnCancel->setEnabled(enabled);
}

void TfrmSecure::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every showing. The flag limits reading the right and restoring the last
    // user to the first one.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_write = m_dm.HasWriteAccess(QStringLiteral("mnSecure"), m_state.CurrentUserId);
    const IniFile settings(m_state.WindowSettingsFile);
    const int user = settings.readInteger(QStringLiteral("SEC"), QStringLiteral("ID_USER"), -1);
    settings.readInteger(QStringLiteral("SEC"), QStringLiteral("OBJECT"), 0);
    // The object filter always starts on <Tous>.
    cmbObject->setCurrentIndex(0);
    // The remembered user is chosen again only if he is still in the list.
    if (cmbUser->findData(user) >= 0)
        chooseUser(user);
}

// accept, reject and the Fermer commands all pass through done, so the choice is saved however the
// window closes. A user id of -1 is saved when nobody is chosen. Nothing is saved when no settings
// file is set.
void TfrmSecure::done(int result)
{
    if (!m_state.WindowSettingsFile.isEmpty()) {
        IniFile settings(m_state.WindowSettingsFile);
        settings.writeInteger(QStringLiteral("SEC"), QStringLiteral("ID_USER"), chosenUser());
        settings.writeInteger(QStringLiteral("SEC"), QStringLiteral("OBJECT"), cmbObject->currentIndex());
    }
    QDialog::done(result);
}

void TfrmSecure::SyncUserRights(int userId)
{
    BusyCursor busy;
    const int userType = m_dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_USER FROM T_USERS WHERE ID_USER=:ID_USER"),
                                                  {{"ID_USER", userId}}).toInt();
    // The stored names are trimmed so that they compare equal to the prepared menu names below.
    QStringList existing;
    {
        fb::Query q(m_dm.MAIN_DB, QStringLiteral("SELECT * FROM T_SECUR WHERE ID_USER=:ID_USER ORDER BY NUM_ORD"));
        q.bind(QStringLiteral("ID_USER"), userId);
        q.exec();
        while (q.next())
            existing << q.value(QStringLiteral("OBJECT_NAME")).toString().trimmed();
    }
    // Every item of the menu takes part, whatever the person at the keyboard
    // may see, so that each user's rights stay complete.
    QStringList takingPart;
    int running = 0;
    {
        fb::Transaction transaction(m_dm.MAIN_DB);
        for (const MenuObject &o : m_menu()) {
            // Separators, actions with a tag above 0 and unnamed actions are left out. They get no
            // row, and any row they had is deleted below.
            if (o.caption == QLatin1String("-") || o.tag > 0 || o.name.isEmpty())
                continue;
            // Names are upper-cased and cut to 20 characters. Two actions that differ only by case
            // or after the 20th character share one row, because each new name is added to
            // existing below.
            const QString name = o.name.toUpper().left(20);
            takingPart << name;
            if (existing.contains(name))
                continue;
            // The description is cut to 60 characters after the & marks are stripped and the text
            // is folded by fb::ascii.
            const QString desc = fb::ascii(StripAmpersand(o.caption)).toString().left(60);
            // NUM_ORD is null for top-level items. Deeper items get a running number that counts
            // only the rows inserted in this call. Example: new items File (level 1), Open and
            // Save (level 2) get null, 1 and 2.
            fb::Params params{{"ID_SECUR", m_dm.NextId(QStringLiteral("GEN_ID_SECUR"))},
                              {"ID_USER", userId},
                              {"OBJECT_TYPE", 0},
                              {"OBJECT_NAME", name},
                              {"OBJECT_DESC", desc},
                              {"TYPE_ACCES", defaultRight(name, userType)},
                              {"TV_LEVEL", o.level},
                              {"NB_CHILD", o.childCount},
                              {"NUM_ORD", o.level >= 2 ? fb::Value(++running) : fb::Value()}};
            m_dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_TYPE, OBJECT_NAME, OBJECT_DESC, "
                                                "TYPE_ACCES, TV_LEVEL, NB_CHILD, NUM_ORD) VALUES (:ID_SECUR, :ID_USER, :OBJECT_TYPE, "
                                                ":OBJECT_NAME, :OBJECT_DESC, :TYPE_ACCES, :TV_LEVEL, :NB_CHILD, :NUM_ORD)"),
                               params);
            existing << name;
        }
        // All inserts are committed together before the pass over stale rows.
        m_dm.CommitOrRestore(transaction);
    }

    // Stale rows: menu objects that no longer take part. Rows of other kinds
    // (reports, written by other programs) are not the menu's to remove.
    fb::Query rows(m_dm.MAIN_DB, QStringLiteral("SELECT ID_SECUR, OBJECT_NAME FROM T_SECUR WHERE ID_USER=:ID_USER AND OBJECT_TYPE=0"));
    rows.bind(QStringLiteral("ID_USER"), userId);
    // Every matching row is fetched before any of them is deleted.
    const fb::ResultSet rs = rows.fetchAll();
    for (const auto &row : rs.rows)
        if (!takingPart.contains(row[1].toString().trimmed()))
            m_dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_SECUR WHERE ID_SECUR=:ID_SECUR"), {{"ID_SECUR", row[0]}});
    // The deletions are committed without a transaction object.
    m_dm.CommitOrRestore();

    // The grid is rebuilt from the database, so any toggles not yet saved are lost.
    setChangeCommands(false);
    ShowUserRights(userId);
}

void TfrmSecure::ShowUserRights(int userId)
{
    grdSecure->setRowCount(0);
    QString filter;
    if (cmbObject->currentIndex() == 1)
        filter = QStringLiteral(" AND OBJECT_TYPE=0");
    else if (cmbObject->currentIndex() == 2)
        filter = QStringLiteral(" AND OBJECT_TYPE=2");
    // The query has no ORDER BY, so the rows come in whatever order the database returns them.
    fb::Query q(m_dm.MAIN_DB, QStringLiteral("SELECT * FROM T_SECUR WHERE ID_USER=:ID_USER") + filter);
    q.bind(QStringLiteral("ID_USER"), userId);
    const fb::ResultSet rs = q.fetchAll();
    const int id = rs.indexOf(QStringLiteral("ID_SECUR")), name = rs.indexOf(QStringLiteral("OBJECT_NAME")),
              desc = rs.indexOf(QStringLiteral("OBJECT_DESC")), level = rs.indexOf(QStringLiteral("TV_LEVEL")),
              children = rs.indexOf(QStringLiteral("NB_CHILD")), access = rs.indexOf(QStringLiteral("TYPE_ACCES"));
    // The menu's own captions, accented as the clerk reads them in the menu;
    // the stored description (folded to plain letters) serves for the rest.
    QHash<QString, QString> captions;
    if (m_menu)
        for (const MenuObject &o : m_menu())
            if (!o.name.isEmpty())
                captions.insert(o.name.toUpper().left(20), StripAmpersand(o.caption));
    // One row more than the result is allocated. The last one gets no cells and no id, so
    // ChangeRight and Save ignore it.
    grdSecure->setRowCount(int(rs.rows.size()) + 1);
    for (int r = 0; r < int(rs.rows.size()); ++r) {
        const auto &row = rs.rows[size_t(r)];
        const int depth = row[size_t(level)].toInt();
        // Level 1 gets no indent, level 2 four spaces, and level 3 or deeper ten spaces.
        const QString indent = depth == 2 ? QString(4, QLatin1Char(' ')) : depth >= 3 ? QString(10, QLatin1Char(' ')) : QString();
        const int right = row[size_t(access)].toInt();
        setItem(grdSecure, r, ColNum, QString::number(r + 1));
        setItem(grdSecure, r, ColId, row[size_t(id)].toString());
        setItem(grdSecure, r, ColName, row[size_t(name)].toString().trimmed());
        // The menu's caption is used when the name is found in the current menu. Otherwise the
        // stored description is shown.
        setItem(grdSecure, r, ColModule, indent + captions.value(row[size_t(name)].toString().trimmed(), row[size_t(desc)].toString()));
        setItem(grdSecure, r, ColLevel, QString::number(depth));
        setItem(grdSecure, r, ColChildren, row[size_t(children)].toString());
        setItem(grdSecure, r, ColChanged, QStringLiteral("0"));
        // Example: TYPE_ACCES 2 sets both flags to 1, 1 sets only the read flag, and 0 sets
        // neither.
        setItem(grdSecure, r, ColReadFlag, right >= 1 ? QStringLiteral("1") : QStringLiteral("0"));
        setItem(grdSecure, r, ColWriteFlag, right == 2 ? QStringLiteral("1") : QStringLiteral("0"));
        paintRow(r);
    }
    setChangeCommands(false);
}

// The OUI/NON text and colours are worked out from the hidden flags. A top-level row's module is
// red, bold and underlined on a yellow background. A deeper row with children is bold navy on
// grey. Other rows keep their default look.
void TfrmSecure::paintRow(int row)
{
    const bool read = item(grdSecure, row, ColReadFlag) == QLatin1String("1");
    const bool write = item(grdSecure, row, ColWriteFlag) == QLatin1String("1");
    setItem(grdSecure, row, ColRead, read ? QStringLiteral("OUI") : QStringLiteral("NON"));
    setItem(grdSecure, row, ColWrite, write ? QStringLiteral("OUI") : QStringLiteral("NON"));
    for (int col : {int(ColRead), int(ColWrite)}) {
        QTableWidgetItem *it = grdSecure->item(row, col);
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
        it->setTextAlignment(Qt::AlignCenter);
        it->setForeground(it->text() == QLatin1String("OUI") ? QColor(Qt::darkGreen) : QColor(Qt::red));
    }
    QTableWidgetItem *module = grdSecure->item(row, ColModule);
    const int depth = item(grdSecure, row, ColLevel).toInt();
    QFont f(QStringLiteral("Liberation Sans"));
    if (depth == 1) {
        f.setPointSize(12);
        f.setBold(true);
        f.setUnderline(true);
        module->setFont(f);
        module->setForeground(QColor(Qt::red));
        module->setBackground(QColor(0xFD, 0xF1, 0x9F));
    } else if (item(grdSecure, row, ColChildren).toInt() > 0) {
        f.setPointSize(10);
        f.setBold(true);
        module->setFont(f);
        module->setForeground(QColor(0, 0, 128));
        module->setBackground(QColor(0xCF, 0xCF, 0xCF));
    }
}

void TfrmSecure::ChangeRight(int row, int column)
{
    // Only the Lecture and Ecriture columns react, so a double click on a number or module cell
    // does nothing.
    if (column != ColRead && column != ColWrite)
        return;
    if (!m_write)
        WriteRefused();
    // This skips the empty last row and any row without an id.
    if (row < 0 || row >= grdSecure->rowCount() || item(grdSecure, row, ColId).isEmpty())
        return;
    const int userType = m_dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_USER FROM T_USERS WHERE ID_USER=:ID_USER"),
                                                  {{"ID_USER", chosenUser()}}).toInt();
    // For an administrator's MNSECURE row, both questions must be answered Yes. Otherwise the row
    // is left untouched, whichever column was clicked.
    if (item(grdSecure, row, ColName) == QLatin1String("MNSECURE") && userType == 0) {
        if (ShowMessageDialog(QStringLiteral("Vous êtes en train de retirer les droits de sécurité pour un utilisateur de type "
                                             "\"MANAGER\" !\r\rSi vous continuer, cet utilisateur n'aura plus la possibilité de "
                                             "contrôler les accés aux différents modules d'BREVANT !\r\rEtes-vous sûr de vouloir "
                                             "continuer ?"),
                              Msg::Warning, Msg::YesNo)
                != Msg::mrYes
            || ShowMessageDialog(QStringLiteral("Confirmer la modification de l'accés au module de sécurité.\r\rConfirmer ?"),
                                 Msg::Confirmation, Msg::YesNo)
                   != Msg::mrYes)
            return;
    }
    if (column == ColRead) {
        // Taking the read right away also takes the write right away. Giving it leaves the write
        // flag as it was.
        if (item(grdSecure, row, ColReadFlag) == QLatin1String("1")) {
            setItem(grdSecure, row, ColReadFlag, QStringLiteral("0"));
            setItem(grdSecure, row, ColWriteFlag, QStringLiteral("0"));
        } else {
            setItem(grdSecure, row, ColReadFlag, QStringLiteral("1"));
        }
    } else {
        setItem(grdSecure, row, ColWriteFlag,
                item(grdSecure, row, ColWriteFlag) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // The row is marked so that Save writes it.
    setItem(grdSecure, row, ColChanged, QStringLiteral("1"));
    paintRow(row);
    setChangeCommands(true);
}

void TfrmSecure::Save()
{
    if (!m_write)
        WriteRefused();
    BusyCursor busy;
    {
        fb::Transaction transaction(m_dm.MAIN_DB);
        for (int r = 0; r < grdSecure->rowCount(); ++r) {
            // Only marked rows with a numeric id are written.
            if (item(grdSecure, r, ColChanged) != QLatin1String("1") || !IsNumericText(item(grdSecure, r, ColId)))
                continue;
            const bool read = item(grdSecure, r, ColReadFlag) == QLatin1String("1");
            const bool write = item(grdSecure, r, ColWriteFlag) == QLatin1String("1");
            // Example: read 1 and write 1 give 2, read 1 and write 0 give 1, and read 0 gives 0
            // whatever the write flag.
            const int right = read ? (write ? 2 : 1) : 0;
            m_dm.MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET TYPE_ACCES=:TYPE_ACCES WHERE ID_SECUR=:ID_SECUR"),
                                 {{"TYPE_ACCES", right}, {"ID_SECUR", item(grdSecure, r, ColId).toInt()}});
        }
        m_dm.CommitOrRestore(transaction);
    }
    setChangeCommands(false);
}

// Rereading through SyncUserRights throws away every toggle that was not saved.
void TfrmSecure::CancelChanges()
{
    if (!m_write)
        WriteRefused();
    if (chosenUser() != -1)
        SyncUserRights(chosenUser());
}

void TfrmSecure::OpenUsers()
{
    if (!m_write)
        WriteRefused();
    // The callback is optional. The user box is reloaded in any case, keeping the chosen user if
    // he still exists.
    if (openUsersList)
        openUsersList();
    loadUsers();
}

void TfrmSecure::Reset()
{
    if (!m_write)
        WriteRefused();
    // Both questions must be answered Yes before anything is deleted.
    if (ShowMessageDialog(QStringLiteral("Etes-vous sûr de vouloir réinitialiser le système de sécurité ?"), Msg::Warning, Msg::YesNo)
            != Msg::mrYes
        || ShowMessageDialog(QStringLiteral("Confirmer la réinitialisation du système de sécurité ?"), Msg::Confirmation, Msg::YesNo)
               != Msg::mrYes)
        return;
    BusyCursor busy;
    auto info = ui().openInfos(QStringLiteral("Réinitialisation en cours ..."), false);
    // Every user's rows are deleted, not only the chosen user's.
    m_dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_SECUR"));
    m_dm.CommitOrRestore();
    ui().pause(1200);
    info->setText(QStringLiteral("Réinitialisation terminée !"));
    // The chosen user's rows are rebuilt at once with default rights. Other users get theirs back
    // the next time they are chosen here.
    if (chosenUser() != -1)
        SyncUserRights(chosenUser());
    ui().pause(800);
}
