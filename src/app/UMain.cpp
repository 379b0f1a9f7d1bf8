/*
 * Builds and runs the main window: the menu from kMenu, the four floating tool panels from
 * kSections and kTools, the tiled background, the year label and seven status panels. Every menu
 * item and tool button ends in runCommand, which finds a lambda by item name in m_commands, built
 * once by registerCommands. runCommand first checks the login state and, after a lost connection,
 * reconnection. The session runs StartWorking, then LoginAndPrepare with the password dialog, then
 * ApplyMenuRights. A forced log-off from the data module closes the dialogs and logs in again on a
 * timer. Closing saves the year and may offer a backup.
 */
#include "UMain.h"

#include "AppState.h"
#include "Clock.h"
#include "Calculator.h"
#include "FiscalYears.h"
#include "Formats.h"
#include "IniFile.h"
#include "Labels.h"
#include "Pause.h"
#include "QuitSignals.h"
#include "UAwalProto.h"
#include "UCalendar.h"
#include "UChangeYear.h"
#include "UChangePassWord.h"
#include "UConnect.h"
#include "UCtrlSoldes.h"
#include "UDM.h"
#include "UGetPeriode.h"
#include "UExp_Cantine.h"
#include "UHistorique.h"
#include "UImpDepCantine.h"
#include "UImpFromExcel.h"
#include "UListDep_Cant.h"
#include "UMvt_Fonds.h"
#include "UPassWord.h"
#include "UPreview.h"
#include "USaveRestore.h"
#include "USql.h"
#include "URetrait_Verse.h"
#include "URptRecap_Periodique.h"
#include "USolde_Comptes.h"
#include "USolde_Init.h"
#include "USecure.h"
#include "UListUsers.h"
#include "UListEffet.h"
#include "UListEtab.h"
#include "UListMoney.h"
#include "UListTable.h"
#include "UListWilaya.h"
#include "UDep.h"
#include "UEntrant.h"
#include "URecette.h"
#include "UListDep.h"
#include "UListDet.h"
#include "UListRec.h"
#include "USit_Det.h"
#include "USortie.h"
#include "UListSortie.h"
#include "URecap_Det.h"
#include "UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of kMenu. A level 0 row opens a top-level menu, and the level 1 rows after it are added
// to that menu. name becomes the action's object name, which is also the command key and the
// rights key. hidden rows are built but not shown.
struct MenuDef
{
    const char *name;
    const char *caption;
    int level;        // 0 top menu, 1 item
    bool hidden = false;
};

// The main menu, in menu order; "-" captions are separators.
const MenuDef kMenu[] = {
    {"mnFichier", "&Fichier", 0},
    {"mnConnexion", "Connexion", 1, true},
    {"mnEffet", "Effets Personnels", 1},
    {"mnTypeEffet", "Type d'effets", 1},
    {"mnTypeMoney", "Types de Monnaie", 1},
    {"mnEtab", "Etablissements", 1},
    {"N1", "-", 1},
    {"mnExportToCantine", "Exporter vers la cantine", 1},
    {"mnImpDepCantine", "Importer les dépenses de la cantine", 1},
    {"N2", "-", 1},
    {"mnWilaya", "&Wilayas", 1},
    {"N3", "-", 1},
    {"mnChangerImage", "Changer l'image d'accueil", 1},
    {"mnRestaurerImage", "Restaurer l'image d'accueil", 1},
    {"Configurationdelimprimante1", "&Configuration de l'imprimante", 1},
    {"N4", "-", 1},
    {"mnClose", "&Quitter", 1},
    {"mnDetenu", "Détenu", 0},
    {"mnListDet", "&Listing des détenus", 1},
    {"mnEntrant", "Entrée", 1},
    {"mnSortie_Tr", "Sortie", 1},
    {"mnListSortie", "Listing des sorties", 1},
    {"N5", "-", 1},
    {"mnSit_Det", "Situation détenu", 1},
    {"mnRecap_Det", "Récap. Détenu", 1},
    {"N6", "-", 1},
    {"mnMAJ_Solde", "Mise à jour des soldes détenus", 1},
    {"mnCtrlSoldes", "Contrôle des soldes", 1},
    {"mnRecettes", "Recettes", 0},
    {"mnListRec", "Listing des recettes", 1},
    {"N7", "-", 1},
    {"mnRec_Mandat", "Mandats", 1},
    {"mnRec_Permission", "Entrée Permission", 1},
    {"mnRec_Travaux", "Paiement de Travaux", 1},
    {"mnRec_Diverse", "Recettes diverses", 1},
    {"mnDepenses", "Dépenses", 0},
    {"mnListDep", "Listing des dépenses", 1},
    {"N8", "-", 1},
    {"mnDep_Telex", "Télégramme", 1},
    {"mnDep_Medic", "Visite médicale", 1},
    {"mnDep_Perm", "Sortie Permission", 1},
    {"mnDep_Jrn", "Achat de journaux", 1},
    {"mnDep_Divers", "Diverses dépenses", 1},
    {"mnDep_Cantine", "Cantine", 1},
    {"N9", "-", 1},
    {"mnListDep_Cant", "Listing des dépenses de la cantine", 1},
    {"mnComptes", "Comptes", 0},
    {"mnVrs_C", "Versement - Caisse", 1},
    {"mnRetrait_C", "Retrait - Caisse", 1},
    {"N10", "-", 1},
    {"mnVrs_T", "Versement - Tresor", 1},
    {"mnRetrait_T", "Retrait - Tresor", 1},
    {"N11", "-", 1},
    {"mnTransFonds", "Transfert de fonds", 1},
    {"mnSoldeCpt", "Solde des comptes", 1},
    {"mnHistorique", "Historique des comptes", 1},
    {"mnSldInit", "Soldes initiaux - Caisse et Tresor", 1},
    {"N12", "-", 1},
    {"mnPrintRecapMens", "Imprimer la Récap. Mensuelle", 1},
    {"mnOutils", "Outils", 0},
    {"mnParam", "&Paramètres", 1},
    {"mnChangeYear", "Changer &Exercice", 1},
    {"mnTrans_Solde", "Transfert des soldes ", 1},
    {"N13", "-", 1},
    {"mnSaveRestore", "S&auvegarder", 1},
    {"Restaurer1", "Restaurer", 1},
    {"mnConnection", "Connexion", 1, true},
    {"N14", "-", 1},
    {"mnSQL", "SQL", 1},
    {"mnImporter", "Importer", 1},
    {"N15", "-", 1},
    {"mnChangePassWord", "Changement du mot de passe", 1},
    {"mnUsers", "Gestion des utilisateurs", 1},
    {"mnSecure", "Gestion de la sécurité", 1},
    {"mnSuperPW", "Mot de passe Superviseur", 1, true},
    {"N16", "-", 1},
    {"mnActiveIdx", "Activer les index", 1},
    {"mnAPropos", "A propos ...", 0},
};


// One tool button in a section panel. command is the menu item name that runCommand looks up, so
// the button runs the same lambda as that item. The icon file is named after the button.
struct ToolDef
{
    const char *panel;
    const char *name;
    const char *hint;
    const char *command;
};

const ToolDef kTools[] = {
    {"pnlDetenu", "btnListDet", "Lsiting des détenus", "mnListDet"},
    {"pnlDetenu", "btnEntrant", "Entrée normale ou transfert", "mnEntrant"},
    {"pnlDetenu", "btnListSortie", "Listing des sorties", "mnListSortie"},
    {"pnlDetenu", "btnSortie_Tr", "Sortie normale ou transfert vers un autre établissement", "mnSortie_Tr"},
    {"pnlDetenu", "btnSit_Det", "Situation détenu", "mnSit_Det"},
    {"pnlDetenu", "btnRecap_Det", "Récap. Générale", "mnRecap_Det"},
    {"pnlRecette", "btnListRec", "Listing des recettes", "mnListRec"},
    {"pnlRecette", "btnRec_Mandat", "Recette Mandat", "mnRec_Mandat"},
    {"pnlRecette", "btnRec_Permission", "Recette entrée de permission", "mnRec_Permission"},
    {"pnlRecette", "btnRec_Travaux", "Recette travaux effectués", "mnRec_Travaux"},
    {"pnlRecette", "btnRec_Diverse", "Recettes diverses", "mnRec_Diverse"},
    {"pnlDepense", "btnListDep", "Listing des dépenses", "mnListDep"},
    {"pnlDepense", "btnDep_Telex", "Dépenses Téléx/Télégrammes", "mnDep_Telex"},
    {"pnlDepense", "btnDep_Medic", "Dépense visite médicale", "mnDep_Medic"},
    {"pnlDepense", "btnDep_Perm", "Dépense sortie permission", "mnDep_Perm"},
    {"pnlDepense", "btnDep_Jrn", "Dépense achat/abonnement journaux", "mnDep_Jrn"},
    {"pnlDepense", "btnDep_Divers", "Dépenses diverses", "mnDep_Divers"},
    {"pnlDepense", "btnDep_Cantine", "Dépense cantine", "mnDep_Cantine"},
    {"pnlDepense", "btnListDep_Cant", "Listing des dépenses de la cantine", "mnListDep_Cant"},
    {"pnlCompte", "btnVrs_C", "Versement caisse", "mnVrs_C"},
    {"pnlCompte", "btnRetrait_C", "Retrait caisse", "mnRetrait_C"},
    {"pnlCompte", "btnVrs_T", "Versement tresor", "mnVrs_T"},
    {"pnlCompte", "btnRetrait_T", "Retrait tresor", "mnRetrait_T"},
    {"pnlCompte", "btnTransFonds", "Transfert de fonds caisse/tresor", "mnTransFonds"},
    {"pnlCompte", "btnSoldeCpt", "Calculer les solde des des comptes", "mnSoldeCpt"},
    {"pnlCompte", "btnHistorique", "Historique des comptes", "mnHistorique"},
    {"pnlCompte", "btnPrintRecapMens", "Imprimer la Récap. Mensuelle", "mnPrintRecapMens"},
};

// A top-bar button and the floating panel it shows, at x and y in the central widget.
struct SectionDef
{
    const char *button;
    const char *caption;
    const char *panel;
    int x, y;
};

const SectionDef kSections[] = {
    {"btnDetenus", "Détenus", "pnlDetenu", 58, 64},
    {"btnRecettes", "Recettes", "pnlRecette", 144, 64},
    {"btnDepenses", "Dépenses", "pnlDepense", 274, 64},
    {"btnComptes", "Comptes", "pnlCompte", 380, 64},
};

// The built-in background picture: 128 by 60 pixels.
QPixmap builtInBackground()
{
    QPixmap pm(128, 60);
    pm.fill(QColor(0xE8, 0xEC, 0xF2));
    QPainter p(&pm);
    p.setPen(QColor(0xDA, 0xE0, 0xEA));
    for (int x = -60; x < 128; x += 12)
        p.drawLine(x, 60, x + 60, 0);
    return pm;
}

} // namespace

// The client area: the tiled picture; a click on it hides the sections.
class TBackground : public QWidget
{
public:
    explicit TBackground(TfrmMain *owner) : QWidget(owner), m_owner(owner) { setObjectName(QStringLiteral("pnlClient")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPixmap &pm = m_owner->background();
        // A null picture leaves the area unpainted.
        if (pm.isNull())
            return;
        // The picture is repeated from the top-left corner until the widget is covered; the last
        // column and row are cut by the widget's edge.
        for (int y = 0; y < height(); y += pm.height())
            for (int x = 0; x < width(); x += pm.width())
                p.drawPixmap(x, y, pm);
    }
    // Any click on the background closes an open section panel, then goes on to the base handling.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_owner->HideSections();
        QWidget::mousePressEvent(event);
    }

private:
    TfrmMain *m_owner;
};

// The about box.
class TfrmSplashEx : public QDialog
{
public:
    TfrmSplashEx(const AppState &st, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmSplashEx"));
        setWindowTitle(QStringLiteral("A propos ..."));
        auto *layout = new QVBoxLayout(this);
        auto add = [&](const QString &text, const char *name, int px, bool bold) {
            auto *l = new QLabel(text, this);
            l->setObjectName(QLatin1String(name));
            QFont f(QStringLiteral("Liberation Sans"));
            f.setPixelSize(px);
            f.setBold(bold);
            l->setFont(f);
            l->setAlignment(Qt::AlignCenter);
            layout->addWidget(l);
        };
        add(QStringLiteral("Gestion des détenus"), "lProduit", 28, true);
        add(st.AppTitle, "lTitre", 16, true);
        add(QStringLiteral("Version : ") + st.AppTitle, "lVersion", 13, false);
        add(QStringLiteral("Client : ") + st.EstablishmentName, "lClientAbout", 13, false);
        add(QStringLiteral("Network : ") + (st.NetworkEdition ? QStringLiteral("MULTI") : QStringLiteral("MONO")), "lNetwork", 13, false);
        setFixedSize(420, 220);
        // The box starts almost opaque, at 250 of 255, which is where the fade in done begins.
        setWindowOpacity(250.0 / 255.0);
    }
    // A visible box fades from 250 down to 10 in steps of 5, 49 steps with a 2 ms pause each,
    // before closing. A hidden one closes at once.
    void done(int r) override
    {
        if (isVisible())
            for (int opacity = 250; opacity >= 10; opacity -= 5) {
                setWindowOpacity(opacity / 255.0);
                Pause(2);
            }
        QDialog::done(r);
    }
};

// The pictures are compiled into this library: a static library's resources
// are registered by hand.
static void registerPictures()
{
    // This must run before any ":/icons/" path is used, so it is the constructor's first step.
    Q_INIT_RESOURCE(icons);
}

// The order matters: resources before the icons, the background before the central widget paints,
// the panels before the tool loop looks them up by name, and the status panels before RunStartup's
// edition text is put into panel 5.
TfrmMain::TfrmMain(AppState &state, const QString &exeFolder, const QString &exeName, QWidget *parent)
    : QMainWindow(parent), m_state(state)
{
    registerPictures();
    setObjectName(QStringLiteral("frmMain"));
    QIcon programIcon;
    programIcon.addFile(QStringLiteral(":/icons/app-32.png"));
    programIcon.addFile(QStringLiteral(":/icons/app-48.png"));
    QApplication::setWindowIcon(programIcon);
    resize(990, 673);
    setMinimumSize(502, 300);
    m_background = builtInBackground();
    buildMenus();

    auto *central = new TBackground(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Top bar: the four sections and the quit button.
    auto *top = new QWidget(central);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setAutoFillBackground(true);
    top->setStyleSheet(QStringLiteral("#pnlTop { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a4a6a, stop:1 #10182a); }"
                                      "#pnlTop QPushButton { color: white; font-weight: bold; border: 2px outset #5a6a8a; "
                                      "padding: 4px 10px; background: transparent; }"
                                      "#pnlTop QPushButton:pressed { border-style: inset; }"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(50, 6, 8, 6);
    // Each panel is a child of the central widget but is not in its layout: it floats at the fixed
    // position of its row and starts hidden. A click shows only that panel, on top.
    for (const SectionDef &d : kSections) {
        auto *b = new QPushButton(QString::fromUtf8(d.caption), top);
        b->setObjectName(QLatin1String(d.button));
        topLayout->addWidget(b);
        auto *panel = new QFrame(central);
        panel->setObjectName(QLatin1String(d.panel));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(1);
        panel->move(d.x, d.y);
        panel->hide();
        m_sections << panel;
        connect(b, &QPushButton::clicked, this, [this, panel]() {
            HideSections();
            panel->show();
            panel->raise();
        });
    }
    topLayout->addStretch(1);
    auto *quit = new QPushButton(QStringLiteral("Quitter l'application"), top);
    quit->setObjectName(QStringLiteral("btnQuitter"));
    topLayout->addWidget(quit);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(top);
    layout->addStretch(1);

    // Each tool's panel must be one of the kSections panels built above, since findChild looks it
    // up by object name.
    for (const ToolDef &t : kTools) {
        QFrame *panel = central->findChild<QFrame *>(QLatin1String(t.panel));
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(t.name));
        b->setToolTip(QString::fromUtf8(t.hint));
        b->setFixedSize(42, 42);
        // The icon is ":/icons/" plus the button name plus ".png".
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(t.name))));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        panel->layout()->addWidget(b);
        const QString command = QLatin1String(t.command);
        connect(b, &QToolButton::clicked, this, [this, command]() {
            HideSections();
            runCommand(command);
        });
    }
    // Panels are resized only after all their buttons are added, so each fits its whole row.
    for (QFrame *panel : std::as_const(m_sections))
        panel->adjustSize();

    // The large year label belongs to the main window, not to a layout; placeYearLabel moves it.
    // It lets mouse clicks through, so a click on it still reaches the background and hides the
    // sections.
    lExer = new QLabel(this);
    lExer->setObjectName(QStringLiteral("lExer"));
    QFont yearFont(QStringLiteral("Liberation Serif")); // Times
    yearFont.setPixelSize(107);
    yearFont.setBold(true);
    lExer->setFont(yearFont);
    lExer->setStyleSheet(QStringLiteral("color: grey;"));
    lExer->setAttribute(Qt::WA_TransparentForMouseEvents);

    lClient = new QLabel(central);
    lClient->setObjectName(QStringLiteral("lClient"));
    lClient->setAlignment(Qt::AlignCenter);
    lClient->setFrameShape(QFrame::Panel);
    lClient->setFrameShadow(QFrame::Raised);
    lClient->setAutoFillBackground(true);
    QFont bandFont(QStringLiteral("Liberation Sans"));
    bandFont.setPixelSize(16);
    bandFont.setBold(true);
    lClient->setFont(bandFont);
    lClient->setFixedHeight(28);
    layout->addWidget(lClient);

    // There are seven panels, widths from PanelWidths. This file uses them as 0 date, 1 year, 2
    // title, 3 cleared when the menu is reduced, 4 login, 5 edition, 6 database path.
    for (int i = 0; i < 7; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(PanelWidths[i]);
        panel->setIndent(1);
        QFont small = panel->font();
        small.setPixelSize(11);
        panel->setFont(small);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panel);
        m_panels << panel;
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    registerCommands();
    // Installed for the whole application, so eventFilter sees every key press; the destructor
    // removes it.
    qApp->installEventFilter(this);

    // The startup result is kept: its status decides in closeEvent whether the year is saved.
    m_startup = RunStartup(m_state, exeFolder, exeName);
    lClient->setText(m_state.EstablishmentName);
    m_panels[5]->setText(m_startup.editionPanel);
    // Maximizing shows the window; showEvent then runs firstShowing a single time.
    setWindowState(Qt::WindowMaximized);
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
}

// Connections to a previous data module are dropped first, so a replaced module cannot trigger a
// log-off.
void TfrmMain::setDataModule(TDM *dm)
{
    if (m_dm)
        disconnect(m_dm, nullptr, this, nullptr);
    m_dm = dm;
    // A forced log-off ends the session: every window of the user closes,
    // then the login window comes back (Cancel ends the program).
    if (m_dm)
        connect(m_dm, &TDM::forcedLogOff, this, [this]() {
            // After terminate, or with no database, a forced log-off is ignored.
            if (!m_terminated && m_state.DatabaseConnected)
                ForcedLogOff();
        });
}

// At most 100 nested modal dialogs are rejected, always the active one first, until none is left.
// QDialog::done is called by name, so overrides such as the about box's fade are skipped. Then any
// other visible top-level dialog is rejected. The login is only scheduled, since these loops end
// only as their calls unwind.
void TfrmMain::ForcedLogOff()
{
    // The windows close without saving: the data module has already ended
    // the transaction, and the next user may not have the right to write.
    // Their modal loops end as the calls unwind; the login waits for that.
    m_loginPending = true;
    m_loggedIn = false;
    for (int guard = 0; guard < 100; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            break;
        dialog->QDialog::done(QDialog::Rejected);
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->QDialog::done(QDialog::Rejected);
    QTimer::singleShot(0, this, &TfrmMain::loginAfterLogOff);
}

// While any modal widget is still up, the check repeats every 50 ms. The flag is cleared before
// logging in, so a second scheduled call returns at once.
void TfrmMain::loginAfterLogOff()
{
    if (!m_loginPending || m_terminated)
        return;
    if (QApplication::activeModalWidget()) { // a modal loop still unwinding
        QTimer::singleShot(50, this, &TfrmMain::loginAfterLogOff);
        return;
    }
    m_loginPending = false;
    if (m_state.DatabaseConnected)
        LoginAndPrepare();
}

// current follows the last level 0 menu. mnAPropos is a bare menu-bar action and sets current to
// null, so no level 1 row may follow it. A top menu gets its name on both the menu and its action,
// so lookups through the action list find it too.
void TfrmMain::buildMenus()
{
    QMenu *current = nullptr;
    for (const MenuDef &d : kMenu) {
        const QString name = QLatin1String(d.name);
        const QString caption = QString::fromUtf8(d.caption);
        if (d.level == 0) {
            if (name == QLatin1String("mnAPropos")) {
                QAction *a = menuBar()->addAction(caption);
                a->setObjectName(name);
                current = nullptr;
                continue;
            }
            current = menuBar()->addMenu(caption);
            current->setObjectName(name);
            current->menuAction()->setObjectName(name);
            continue;
        }
        // A "-" caption makes a separator that still carries its name, so the row's name is kept
        // for the rights.
        QAction *a = caption == QLatin1String("-") ? current->addSeparator() : current->addAction(caption);
        a->setObjectName(name);
        a->setParent(current);
        if (d.hidden)
            a->setVisible(false);
    }
    // The menu is built once: its items and their names are kept (the rights
    // look names up once per item at each login).
    for (const MenuObject &o : MenuObjects(menuBar())) {
        m_menuItems << o.action;
        m_menuNames << o.name;
    }
    // Items that never take part in the access rights.
    for (const char *name : {"Configurationdelimprimante1", "mnClose", "mnAPropos"})
        menuItem(QLatin1String(name))->setProperty("tag", 1);
    // Separators and submenu actions run nothing; every other item calls runCommand with its own
    // name. The lambda is found only when the item is triggered, so registerCommands may run
    // afterwards.
    for (QAction *a : allMenuItems())
        if (!a->isSeparator() && !a->menu())
            connect(a, &QAction::triggered, this, [this, name = a->objectName()]() { runCommand(name); });
}

// Each command builds its window on the stack and runs it modally through ui().execModal; the
// window is destroyed when the lambda returns.
void TfrmMain::registerCommands()
{
    // F6: the calendar without a modal loop, once.
    openCalendar = [this]() {
        // The calendar is not modal and deletes itself when closed.
        if (m_calendar)
            return;
        m_calendar = new TfrmCalendar(this);
        m_calendar->setAttribute(Qt::WA_DeleteOnClose);
        m_calendar->show();
    };
    auto modal = [this](QDialog &dlg) { return ui().execModal(&dlg); };
    m_commands.insert(QStringLiteral("mnClose"), [this]() { close(); });
    m_commands.insert(QStringLiteral("mnAPropos"), [this, modal]() {
        TfrmSplashEx about(m_state, this);
        modal(about);
    });
    m_commands.insert(QStringLiteral("mnChangerImage"), [this]() { ChangeBackground(); });
    m_commands.insert(QStringLiteral("mnRestaurerImage"), [this]() {
        IniFile(m_state.WindowSettingsFile).writeString(QStringLiteral("PARAMS"), QStringLiteral("IMAGE"), QString());
        ShowInfoBox(QStringLiteral("L'image sera active au prochain démarrage du programme"));
    });
    m_commands.insert(QStringLiteral("Configurationdelimprimante1"), [this, modal]() {
        QPrinter printer;
        QPageSetupDialog setup(&printer, this);
        setup.setObjectName(QStringLiteral("dlgPrinterSetup"));
        modal(setup);
    });
    m_commands.insert(QStringLiteral("mnActiveIdx"), [this]() {
        if (m_dm)
            m_dm->ActivateIndexes();
    });
    // StartWorking runs whatever the dialog's answer: a connection leads to the login, no
    // connection to the reduced menu.
    m_commands.insert(QStringLiteral("mnConnexion"), [this, modal]() {
        TfrmConnect dlg(*m_dm, m_state, this);
        modal(dlg);
        StartWorking();
    });
    m_commands.insert(QStringLiteral("mnConnection"), [this, modal]() {
        TfrmConnect dlg(*m_dm, m_state, this);
        // Ends the program only when the dialog is not accepted and there is still no database;
        // otherwise it logs in again.
        if (modal(dlg) != QDialog::Accepted && !m_state.DatabaseConnected) {
            terminate();
            return;
        }
        LoginAndPrepare();
        showYear();
    });
    m_commands.insert(QStringLiteral("mnChangePassWord"), [this, modal]() {
        TfrmChangePassWord dlg(*m_dm, m_state, this);
        modal(dlg);
    });
    m_commands.insert(QStringLiteral("mnSuperPW"), [this, modal]() {
        TfrmAwalProto dlg(m_state, this);
        modal(dlg);
    });
    // Reference tables.
    m_commands.insert(QStringLiteral("mnEffet"), [this, modal]() {
        TfrmListEffet list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnTypeEffet"), [this, modal]() {
        TfrmListTable list(*m_dm, m_state, QStringLiteral("mnTypeEffet"), QStringLiteral("T_TYPE_EFFET"), QStringLiteral("ID_TYPE"),
                           QStringLiteral("LIBELLE_AR"), QStringLiteral("Type d'effets"), this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnTypeMoney"), [this, modal]() {
        TfrmListMoney list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnEtab"), [this, modal]() {
        TfrmListEtab list(*m_dm, m_state, this);
        modal(list);
    });
    // The receipt and expense sheets, one per type.
    const std::pair<const char *, int> expenseItems[] = {{"mnDep_Telex", 0}, {"mnDep_Medic", 1}, {"mnDep_Perm", 2},
                                                          {"mnDep_Jrn", 3},   {"mnDep_Cantine", 4}, {"mnDep_Divers", 5}};
    for (const auto &[item, code] : expenseItems)
        m_commands.insert(QLatin1String(item), [this, modal, code = code]() {
            TfrmDep sheet(*m_dm, m_state, code, this);
            modal(sheet);
        });
    const std::pair<const char *, int> receiptItems[] = {{"mnRec_Mandat", 0}, {"mnRec_Travaux", 1}, {"mnRec_Permission", 2},
                                                          {"mnRec_Diverse", 3}};
    for (const auto &[item, code] : receiptItems)
        m_commands.insert(QLatin1String(item), [this, modal, code = code]() {
            TfrmRecette sheet(*m_dm, m_state, code, this);
            modal(sheet);
        });
    m_commands.insert(QStringLiteral("mnListRec"), [this, modal]() {
        TfrmListRec list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnListDep"), [this, modal]() {
        TfrmListDep list(*m_dm, m_state, this);
        modal(list);
    });
    // The establishment's accounts.
    const std::tuple<const char *, int, int> movementItems[] = {{"mnVrs_C", Accounts::CashBox, Accounts::Deposit},
                                                                {"mnRetrait_C", Accounts::CashBox, Accounts::Withdrawal},
                                                                {"mnVrs_T", Accounts::Treasury, Accounts::Deposit},
                                                                {"mnRetrait_T", Accounts::Treasury, Accounts::Withdrawal}};
    for (const auto &[item, account, direction] : movementItems)
        m_commands.insert(QLatin1String(item), [this, modal, account = account, direction = direction]() {
            if (account == Accounts::CashBox) {
                TfrmRetrait_Verse_C window(*m_dm, m_state, direction, this);
                modal(window);
            } else {
                TfrmRetrait_Verse_T window(*m_dm, m_state, direction, this);
                modal(window);
            }
        });
    m_commands.insert(QStringLiteral("mnTransFonds"), [this, modal]() {
        TfrmMvt_Fonds window(*m_dm, m_state, this);
        modal(window);
    });
    // Fiscal years.
    m_commands.insert(QStringLiteral("mnChangeYear"), [this, modal]() {
        const int before = m_state.FiscalYear;
        TfrmChangeYear window(*m_dm, m_state, this);
        modal(window);
        // Nothing more is done unless the window changed the year.
        if (m_state.FiscalYear == before)
            return;
        // Whoever logs into the new year works with his own rights there.
        LoginAndPrepare();
        // LoginAndPrepare terminates when the login is cancelled, and then the year is not shown.
        if (m_terminated)
            return;
        showYear();
    });
    m_commands.insert(QStringLiteral("mnTrans_Solde"), [this]() {
        // Nothing happens unless the answer is Yes.
        if (ShowMessageDialog(QStringLiteral("Etes-vous sûr de vouloir retransférer les soldes vers l'exercice suivant ?"), Msg::Confirmation, Msg::YesNo)
            != Msg::mrYes)
            return;
        FiscalYears::ClosingReport report;
        try {
            report = FiscalYears::CarryAgain(*m_dm);
        } catch (const AppError &e) {
            // On an AppError the message names the following year, FiscalYear + 1, as the one left
            // unchanged.
            ShowErrorBox(e.message() + QStringLiteral("\rRien n'a été modifié dans l'exercice ") + QString::number(m_state.FiscalYear + 1) + QLatin1Char('.'));
            return;
        }
        {
            // The inner block closes the info window after its one-second pause, before any report
            // is shown.
            auto info = ui().openInfos(QStringLiteral("Clôture terminée."), false);
            ui().pause(1000);
        }
        // The report box appears only when reportText returns something.
        const QString notes = FiscalYears::reportText(report, m_state.FiscalYear);
        if (!notes.isEmpty())
            ShowInfoBox(notes);
    });
    m_commands.insert(QStringLiteral("mnMAJ_Solde"), [this]() {
        {
            // The busy cursor, the info window and the transaction live only in this block. A
            // failed commit returns from inside it, so all three end before the lambda returns and
            // no success box is shown.
            BusyCursor busy;
            auto info = ui().openInfos(QStringLiteral("Mise à jour des soldes en cours ..."), false);
            fb::Transaction transaction(m_dm->MAIN_DB);
            FiscalYears::RecomputeBalances(m_dm->MAIN_DB);
            if (!m_dm->CommitOrRestore(transaction))
                return;
            ui().pause(500);
        }
        // This is shown after the block, once the info window and busy cursor are gone.
        ShowInfoBox(QStringLiteral("Mise à jour terminée !"));
    });
    // Maintenance.
    m_commands.insert(QStringLiteral("mnSaveRestore"), [this, modal]() {
        TfrmSaveRestore window(*m_dm, m_state, TfrmSaveRestore::Save, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("Restaurer1"), [this, modal]() {
        TfrmSaveRestore window(*m_dm, m_state, TfrmSaveRestore::Restore, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnSQL"), [this]() { OpenSqlConsole(); });
    // This is kept apart from the menu entry so that the menu and Ctrl+Shift+S both go through
    // OpenSqlConsole's password check.
    openSqlConsole = [this, modal]() {
        TfrmSql console(*m_dm, m_state, this);
        modal(console);
    };
    m_commands.insert(QStringLiteral("mnSldInit"), [this, modal]() {
        TfrmSolde_Init window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnSoldeCpt"), [this, modal]() {
        TfrmSolde_Comptes window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnCtrlSoldes"), [this, modal]() {
        TfrmCtrlSoldes window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnImporter"), [this, modal]() {
        TfrmImpFromExcel window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnExportToCantine"), [this, modal]() {
        TfrmExp_Cantine window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnImpDepCantine"), [this, modal]() {
        TfrmImpDepCantine window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnListDep_Cant"), [this, modal]() {
        TfrmListDep_Cant window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnHistorique"), [this, modal]() {
        TfrmHistorique window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnPrintRecapMens"), [this, modal]() {
        TfrmGetPeriode period(*m_dm, m_state, QStringLiteral("Impression de la Récap. Mensuelle"), false, this);
        // An accepted period dialog leaves its dates in sharedPeriod(), which is read just after.
        if (modal(period) != QDialog::Accepted)
            return;
        const SharedPeriod &p = sharedPeriod();
        PreviewReport(TfrmRptRecap_Periodique::RptRecap_Periodique(MonthlyRecap::compute(*m_dm, p.start, p.end), p.start, p.end, m_state), this);
    });
    m_commands.insert(QStringLiteral("mnRecap_Det"), [this, modal]() {
        TfrmRecap_Det recap(*m_dm, m_state, this);
        modal(recap);
    });
    m_commands.insert(QStringLiteral("mnListSortie"), [this, modal]() {
        TfrmListSortie list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnSortie_Tr"), [this, modal]() {
        TfrmSortie window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnSit_Det"), [this, modal]() {
        TfrmSit_Det statement(*m_dm, m_state, this);
        modal(statement);
    });
    m_commands.insert(QStringLiteral("mnListDet"), [this, modal]() {
        TfrmListDet list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnEntrant"), [this, modal]() {
        TfrmEntrant window(*m_dm, m_state, this);
        modal(window);
    });
    m_commands.insert(QStringLiteral("mnWilaya"), [this, modal]() {
        TfrmListWilaya list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnUsers"), [this, modal]() {
        TfrmListUsers list(*m_dm, m_state, this);
        modal(list);
    });
    m_commands.insert(QStringLiteral("mnSecure"), [this, modal]() {
        // The rights window gets a function that reads the menu bar's objects when it needs them.
        // Its users list opens modally over the rights window, not over the main window.
        TfrmSecure dlg(*m_dm, m_state, [this]() { return MenuObjects(menuBar()); }, this);
        dlg.openUsersList = [this, &dlg]() {
            TfrmListUsers list(*m_dm, m_state, &dlg);
            ui().execModal(&list);
        };
        modal(dlg);
    });
}

// An unknown name does nothing. The login gate comes before reconnection, so without a user only
// quit and about run, printer setup included.
void TfrmMain::runCommand(const QString &name)
{
    const auto it = m_commands.constFind(name);
    if (it == m_commands.constEnd())
        return;
    // After a lost connection, the next command opens the year again first.
    static const QStringList withoutDatabase = {QStringLiteral("mnClose"), QStringLiteral("mnAPropos"),
                                                QStringLiteral("Configurationdelimprimante1")};
    // Without a logged-in user, only what the reduced menu shows.
    if (!m_loggedIn && name != QLatin1String("mnClose") && name != QLatin1String("mnAPropos"))
        return;
    // After a lost connection a failed Reconnect drops the command. The three listed commands run
    // without trying to reconnect.
    if (m_dm && m_dm->connectionLost() && !withoutDatabase.contains(name) && !m_dm->Reconnect())
        return;
    (*it)();
}

QStringList TfrmMain::builtCommands() const
{
    return m_commands.keys();
}

// m_terminated makes closeEvent accept at once and makes forced log-off and the delayed login do
// nothing. exit(0) ends the event loop once control returns to it.
void TfrmMain::terminate()
{
    m_loggedIn = false;
    if (m_dm)
        m_dm->Disconnect();
    m_terminated = true;
    QCoreApplication::exit(0);
    hide();
}

void TfrmMain::HideSections()
{
    for (QFrame *panel : std::as_const(m_sections))
        panel->hide();
}

bool TfrmMain::AnySectionVisible() const
{
    for (const QFrame *panel : m_sections)
        if (panel->isVisible())
            return true;
    return false;
}

QFrame *TfrmMain::section(const QString &name) const
{
    for (QFrame *panel : m_sections)
        if (panel->objectName() == name)
            return panel;
    return nullptr;
}

// The chosen file must load as BMP. It is then copied into DataFolder unless it already is that
// file; an old copy is removed first, since QFile::copy does not overwrite. The ini stores only
// the file name, which LoginAndPrepare joins to DataFolder. On any failure the ini entry is
// cleared and the picture is kept.
void TfrmMain::ChangeBackground()
{
    const QString file = ui().chooseOpenFile(QStringLiteral("Changer l'image d'accueil"), m_state.DataFolder,
                                             QStringLiteral("Fichiers bitmap (*.bmp)|*.BMP"));
    if (file.isEmpty())
        return;
    IniFile settings(m_state.WindowSettingsFile);
    QImage image;
    const QString name = QFileInfo(file).fileName();
    const QString copy = m_state.DataFolder + name;
    bool ok = image.load(file, "BMP");
    if (ok && QFileInfo(file) != QFileInfo(copy)) {
        QFile::remove(copy);
        ok = QFile::copy(file, copy);
    }
    ok = ok && settings.writeString(QStringLiteral("PARAMS"), QStringLiteral("IMAGE"), name);
    if (!ok) {
        settings.writeString(QStringLiteral("PARAMS"), QStringLiteral("IMAGE"), QString());
        ShowMessageDialog(QStringLiteral("Format d'image incorrect !"), Msg::Warning, Msg::Ok);
        return;
    }
    m_background = QPixmap::fromImage(image);
    centralWidget()->update();
    ShowInfoBox(QStringLiteral("L'image sera active au prochain démarrage du programme"));
}

// A supervisor sees every item. Anyone else needs the data module: with no security rows for the
// user, SyncUserRights creates them from the menu and the rows are opened again. Each item then
// shows only with read access under its object name. Last, SQL, import and supervisor password are
// shown to the supervisor alone, whatever the rights say.
void TfrmMain::ApplyMenuRights()
{
    const QList<QAction *> items = allMenuItems();
    if (m_state.IsSupervisor) {
        for (QAction *a : items)
            a->setVisible(true);
    } else if (m_dm) {
        m_dm->OpenSecurity(m_state.CurrentUserId);
        if (m_dm->securityRowCount() == 0) {
            TfrmSecure rights(*m_dm, m_state, [this]() { return MenuObjects(menuBar()); }, this);
            rights.SyncUserRights(m_state.CurrentUserId);
            m_dm->OpenSecurity(m_state.CurrentUserId);
        }
        for (QAction *a : items)
            a->setVisible(m_dm->HasReadAccess(a->objectName(), m_state.CurrentUserId));
    }
    for (const char *name : {"mnSQL", "mnImporter", "mnSuperPW"})
        menuItem(QLatin1String(name))->setVisible(m_state.IsSupervisor);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses are handled only while the main window is active and shortcuts are not
    // suspended, which they are during the login.
    if (event->type() != QEvent::KeyPress || m_shortcutsSuspended || QApplication::activeWindow() != this)
        return QMainWindow::eventFilter(watched, event);
    // The keys of the main window only: not those of an open menu, a popup
    // or a window of its own (a drop-down closed by Esc must not ask to quit).
    const auto *target = qobject_cast<QWidget *>(watched);
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || !target || target->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    // With a section open, Esc only closes it; otherwise it asks before closing.
    case Qt::Key_Escape:
        if (AnySectionVisible())
            HideSections();
        else if (ShowMessageDialog(QStringLiteral("Quitter l'application ?"), Msg::Confirmation, Msg::YesNo) == Msg::mrYes)
            close();
        return true;
    case Qt::Key_F5:
        switch (StartCalculator()) {
        case CalculatorStart::NotFound:
            ShowErrorBox(QStringLiteral("Le fichier : 'Calc.exe' est introuvable."));
            break;
        case CalculatorStart::OutOfMemory:
            ShowErrorBox(QStringLiteral("Mémoire insuffisante pour cette opération."));
            break;
        default:
            break;
        }
        return true;
    case Qt::Key_F6:
        if (openCalendar)
            openCalendar();
        return true;
    case Qt::Key_F8:
    // F8 and F10 are swallowed and do nothing.
    case Qt::Key_F10:
        return true;
    case Qt::Key_S:
        // The mask keeps only Shift and Control, so Ctrl+Shift+Alt+S also opens the console, but
        // Ctrl+S alone does not.
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == (Qt::ShiftModifier | Qt::ControlModifier)) {
            OpenSqlConsole();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::OpenSqlConsole()
{
    // Unrestricted SQL on every account: the supervisor passes, anyone else
    // first gives the supervisor password.
    if (!m_state.IsSupervisor) {
        TfrmAwalProto check(m_state, this);
        // The password dialog only checks the supervisor password; only Accepted lets the console
        // open.
        check.setCheckOnly(true);
        if (ui().execModal(&check) != QDialog::Accepted)
            return;
    }
    if (openSqlConsole)
        openSqlConsole();
}

QList<QAction *> TfrmMain::allMenuItems() const
{
    return m_menuItems;
}

// The match ignores case and returns null when nothing matches; the fixed names this file
// dereferences must exist in kMenu.
QAction *TfrmMain::menuItem(const QString &objectName) const
{
    for (QAction *a : allMenuItems())
        if (a->objectName().compare(objectName, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

QStringList TfrmMain::menuObjectNames() const
{
    return m_menuNames;
}

// The user counts as logged out, so runCommand then accepts only quit and about. Every item is
// hidden except the File menu's own action, Quit and About.
void TfrmMain::reduceMenus()
{
    m_loggedIn = false;
    for (QAction *a : allMenuItems())
        a->setVisible(false);
    for (const char *name : {"mnFichier", "mnClose", "mnAPropos"})
        if (QAction *a = menuItem(QLatin1String(name)))
            a->setVisible(true);
    m_panels[3]->clear();
}

void TfrmMain::StartWorking()
{
    if (m_state.DatabaseConnected)
        LoginAndPrepare();
    else
        reduceMenus();
}

// The saved background is reloaded from DataFolder on each login, and a file that fails to load
// only warns.
void TfrmMain::LoginAndPrepare()
{
    const IniFile windowSettings(m_state.WindowSettingsFile);
    const QString image = windowSettings.readString(QStringLiteral("PARAMS"), QStringLiteral("IMAGE"));
    if (!image.isEmpty()) {
        QImage picture;
        if (picture.load(m_state.DataFolder + image, "BMP"))
            m_background = QPixmap::fromImage(picture);
        else
            ShowMessageDialog(QStringLiteral("Format d'image incorrect !"), Msg::Warning, Msg::Ok);
    }

    // Any error from here until the rights are applied counts as a
    // cancelled login: no menu opens without a user whose rights were read.
    try {
        if (m_dm) {
            // The guard sets the flag back on every exit, exceptions included, so the main
            // window's keys come back after the login.
            m_shortcutsSuspended = true;
            const auto restore = qScopeGuard([this]() { m_shortcutsSuspended = false; });
            TfrmPassWord login(*m_dm, m_state, this);
            if (ui().execModal(&login) != QDialog::Accepted) {
                // Cancelling the login ends the program.
                terminate();
                return;
            }
        }

        m_panels[4]->setText(m_state.CurrentLogin);
        m_panels[6]->setText(m_state.DatabasePath);
        // Rights come before m_loggedIn, so an AppError thrown while reading them leaves the user
        // logged out, with the reduced menu, and ends the program.
        ApplyMenuRights();
        m_loggedIn = true;
    } catch (const AppError &e) {
        reduceMenus();
        ShowErrorBox(e.message());
        terminate();
        return;
    }

    if (m_dm) {
        // The system table is counted to see whether FDOS has a NOM column; when none exists it is
        // added and committed, and a failed ALTER is rolled back without a message.
        const int hasName = m_dm->MAIN_DB
                                .selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                                            "WHERE RDB$RELATION_NAME='FDOS' AND RDB$FIELD_NAME='NOM'"))
                                .toInt();
        if (hasName == 0) {
            try {
                m_dm->MAIN_DB.execute(QStringLiteral("ALTER TABLE FDOS ADD NOM CHAR_40"));
                m_dm->MAIN_DB.commit();
            } catch (const fb::Error &) {
                m_dm->MAIN_DB.rollback();
            }
        }
    }
    m_state.ArabicTownName = Labels::ArabicTownName();
}

void TfrmMain::firstShowing()
{
    // StartWorking may have terminated the program, and then nothing else is set up.
    StartWorking();
    if (m_terminated)
        return;
    HideSections();
    setWindowTitle(QStringLiteral("Gestion monétaire des détenus - ") + m_state.AppTitle);
    lExer->raise();
    showYear();
    m_panels[0]->setText(Formats::formatDate(Clock::today()));
    m_panels[2]->setText(m_state.AppTitle);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show runs the session start.
    if (!m_shown) {
        m_shown = true;
        firstShowing();
    }
}

void TfrmMain::showYear()
{
    lExer->setText(QString::number(m_state.FiscalYear));
    lExer->adjustSize();
    placeYearLabel();
    m_panels[1]->setText(QString::number(m_state.FiscalYear));
    m_panels[6]->setText(m_state.DatabasePath);
}

void TfrmMain::placeYearLabel()
{
    // Centred across the window and always 255 pixels above its bottom edge. Example: a width of
    // 990 with a label of 300 puts it at x = 345.
    lExer->move((width() - lExer->width()) / 2, height() - 255);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeYearLabel();
}

bool TfrmMain::asksBackupOnClose() const
{
    // A backup is offered only to a logged-in user on a connected local database, one without a
    // remote server address, and not when QuitRequested reports a quit request.
    return m_loggedIn && m_dm && m_state.DatabaseConnected && m_state.RemoteServerAddress.isEmpty() && !QuitRequested();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_terminated) {
        event->accept();
        return;
    }
    // ask is worked out before anything is written or disconnected.
    const bool ask = asksBackupOnClose();
    // The year is saved for the next start unless startup stopped, no settings file is known, or
    // no year is set.
    if (m_startup.status != StartupOutcome::Stop && !m_state.MainSettingsFile.isEmpty() && m_state.FiscalYear > 0)
        IniFile(m_state.MainSettingsFile, IniFile::Access::OwnerOnly).writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), m_state.FiscalYear);
    if (ask) {
        // Asked while the year is still open: staying open needs nothing more.
        const int answer = ShowMessageDialog(QStringLiteral("Voulez-vous faire une sauvegarde ?"), Msg::Confirmation, Msg::YesNoCancel);
        // Cancel, or a dialog closed with no answer, keeps the window open.
        if (answer == Msg::mrCancel || answer == Msg::mrNone) {
            event->ignore();
            return;
        }
        if (answer == Msg::mrYes) {
            TfrmAutoSave backup(*m_dm, m_state, this);
            // A failed backup also keeps the window open, and the database stays connected.
            if (!backup.Run()) {
                event->ignore();
                return;
            }
        }
    }
    if (m_dm)
        m_dm->Disconnect();
    event->accept();
}
