/*
 * Builds the main window from a static menu table, runs the start-up routine in the constructor
 * and, on the first showing, either asks for a login or cuts the menus down to File, Quit and
 * About. Menu items are found later by object name through allMenuItems, which walks the menu bar
 * two levels deep. The year label floats over the central area and is placed again on every
 * resize. Closing saves the fiscal year unless start-up stopped or the window was terminated, and
 * disconnects the data module when there is one.
 */
#include "UMain.h"

#include "AppState.h"
#include "Formats.h"
#include "IniFile.h"
#include "Labels.h"
#include "UDM.h"
#include "UPassWord.h"
#include "UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// One row of the menu table: a level-0 row opens a new top menu, and level-1 rows go under the
// last menu opened.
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

} // namespace

TfrmMain::TfrmMain(AppState &state, const QString &exeFolder, const QString &exeName, QWidget *parent)
    : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmMain"));
    resize(990, 673);
    setMinimumSize(502, 300);
    buildMenus();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlClient"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);

    // Parented to the window rather than added to the layout, so it floats over the central area
    // and placeYearLabel positions it by hand.
    lExer = new QLabel(this);
    lExer->setObjectName(QStringLiteral("lExer"));
    QFont yearFont(QStringLiteral("Liberation Serif")); // Times
    yearFont.setPixelSize(107);
    yearFont.setBold(true);
    lExer->setFont(yearFont);
    lExer->setStyleSheet(QStringLiteral("color: grey;"));

    lClient = new QLabel(central);
    lClient->setObjectName(QStringLiteral("lClient"));
    lClient->setAlignment(Qt::AlignCenter);
    lClient->setFrameShape(QFrame::Panel);
    lClient->setFrameShadow(QFrame::Raised);
    QFont bandFont(QStringLiteral("Liberation Sans"));
    bandFont.setPixelSize(16);
    bandFont.setBold(true);
    lClient->setFont(bandFont);
    lClient->setFixedHeight(28);
    layout->addWidget(lClient);

    // The code addresses the seven panels by index: 0 date, 1 fiscal year, 2 title, 3 cleared by
    // reduceMenus, 4 login, 5 edition, 6 database path.
    for (int i = 0; i < 7; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(PanelWidths[i]);
        panel->setIndent(1);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panel);
        m_panels << panel;
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // Start-up runs before the window is shown, and its status is checked again in closeEvent.
    m_startup = RunStartup(m_state, exeFolder, exeName);
    lClient->setText(m_state.EstablishmentName);
    m_panels[5]->setText(m_startup.editionPanel);
    setWindowState(Qt::WindowMaximized);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildMenus()
{
    QMenu *current = nullptr;
    for (const MenuDef &d : kMenu) {
        const QString name = QLatin1String(d.name);
        const QString caption = QString::fromUtf8(d.caption);
        if (d.level == 0) {
            // About is a plain action on the menu bar rather than a menu; current becomes null,
            // and the table puts About last, so no level-1 row follows it.
            if (name == QLatin1String("mnAPropos")) {
                QAction *a = menuBar()->addAction(caption);
                a->setObjectName(name);
                current = nullptr;
                continue;
            }
            current = menuBar()->addMenu(caption);
            current->setObjectName(name);
            // The menu's action gets the same name, so menuItem finds top menus through
            // menuBar()->actions().
            current->menuAction()->setObjectName(name);
            continue;
        }
        // A "-" caption becomes a separator, which still gets its name and is listed by
        // allMenuItems.
        QAction *a = caption == QLatin1String("-") ? current->addSeparator() : current->addAction(caption);
        a->setObjectName(name);
        // Reparented to its menu, so the action is owned and deleted with that menu.
        a->setParent(current);
        if (d.hidden)
            a->setVisible(false);
    }
    // Quit is the only item connected here.
    if (QAction *quit = menuItem(QStringLiteral("mnClose")))
        connect(quit, &QAction::triggered, this, &QWidget::close);
}

QList<QAction *> TfrmMain::allMenuItems() const
{
    QList<QAction *> out;
    // Depth 0 holds the menu-bar actions and depth 1 their items; the level < 2 test would also
    // take a submenu's items, and the table builds no submenus.
    std::function<void(QAction *, int)> walk = [&](QAction *a, int level) {
        out << a;
        if (level < 2 && a->menu())
            for (QAction *child : a->menu()->actions())
                walk(child, level + 1);
    };
    for (QAction *top : menuBar()->actions())
        walk(top, 0);
    return out;
}

QAction *TfrmMain::menuItem(const QString &objectName) const
{
    // The comparison ignores case, and the first match in menu order wins.
    for (QAction *a : allMenuItems())
        if (a->objectName().compare(objectName, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

QStringList TfrmMain::menuObjectNames() const
{
    QStringList names;
    for (QAction *a : allMenuItems())
        names << a->objectName();
    return names;
}

// Everything is hidden, separators and top menus included, then File, Quit and About are shown
// again; File has to be visible for Quit inside it to be reachable.
void TfrmMain::reduceMenus()
{
    for (QAction *a : allMenuItems())
        a->setVisible(false);
    for (const char *name : {"mnFichier", "mnClose", "mnAPropos"})
        if (QAction *a = menuItem(QLatin1String(name)))
            a->setVisible(true);
    m_panels[3]->clear();
}

void TfrmMain::StartWorking()
{
    // Without a database connection no login is asked and only the reduced menus remain.
    if (m_state.DatabaseConnected)
        LoginAndPrepare();
    else
        reduceMenus();
}

void TfrmMain::LoginAndPrepare()
{
    const IniFile windowSettings(m_state.WindowSettingsFile);
    const QString image = windowSettings.readString(QStringLiteral("PARAMS"), QStringLiteral("IMAGE"));
    // The image name is relative to the data folder. An empty name keeps the current background; a
    // failed load shows a warning and start-up continues.
    if (!image.isEmpty() && !m_background.load(m_state.DataFolder + image))
        ShowMessageDialog(QStringLiteral("Format d'image incorrect !"), Msg::Warning, Msg::Ok);

    if (m_dm) {
        // Shortcuts are flagged off while the login dialog runs and flagged back on right after
        // it, whatever the result.
        m_shortcutsSuspended = true;
        TfrmPassWord login(*m_dm, m_state, this);
        const bool ok = ui().execModal(&login) == QDialog::Accepted;
        m_shortcutsSuspended = false;
        // A refused login disconnects, marks the window terminated and asks the event loop to
        // exit; m_terminated makes firstShowing stop early and closeEvent skip saving.
        if (!ok) {
            m_dm->Disconnect();
            m_terminated = true;
            QCoreApplication::exit(0);
            return;
        }
    }

    m_panels[4]->setText(m_state.CurrentLogin);
    m_panels[6]->setText(m_state.DatabasePath);

    if (m_dm) {
        // Counts the entries in the Firebird system table for column NOM of table FDOS; a count of
        // zero means the column is missing.
        const int hasName = m_dm->MAIN_DB
                                .selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                                            "WHERE RDB$RELATION_NAME='FDOS' AND RDB$FIELD_NAME='NOM'"))
                                .toInt();
        if (hasName == 0) {
            // The column is added and committed; any database error is rolled back and the window
            // carries on without it.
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
    // StartWorking may end the run, so the title, year label and panels are filled only when it
    // did not.
    StartWorking();
    if (m_terminated)
        return;
    setWindowTitle(QStringLiteral("Gestion monétaire des détenus - ") + m_state.AppTitle);
    lExer->setText(QString::number(m_state.FiscalYear));
    lExer->adjustSize();
    lExer->raise();
    placeYearLabel();
    m_panels[0]->setText(Formats::formatDate(QDate::currentDate()));
    m_panels[1]->setText(QString::number(m_state.FiscalYear));
    m_panels[2]->setText(m_state.AppTitle);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_shown limits this to the first showing; later show events do nothing more.
    if (!m_shown) {
        m_shown = true;
        firstShowing();
    }
}

void TfrmMain::placeYearLabel()
{
    // Centred horizontally and placed 255 pixels above the window's bottom edge; a 990-pixel
    // window with a 300-pixel label puts it at x 345.
    lExer->move((width() - lExer->width()) / 2, height() - 255);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeYearLabel();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_terminated) {
        event->accept();
        return;
    }
    // These conditions keep a stopped start-up or an unset year from overwriting the stored year
    // in PARAM/EXER.
    if (m_startup.status != StartupOutcome::Stop && !m_state.MainSettingsFile.isEmpty() && m_state.FiscalYear > 0)
        IniFile(m_state.MainSettingsFile).writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), m_state.FiscalYear);
    if (m_dm)
        m_dm->Disconnect();
    event->accept();
}
