/*
 * A dialog that chooses and opens a year database, either local or on a server given by its IPv4
 * address. The constructor fills the fields from AppState and from the PARAM section of the
 * settings file, then connects the signals so that any later edit runs changed and disables OK
 * again. OK is enabled only by a successful Test on the current values. Test opens and closes a
 * throwaway fb::Connection and leaves AppState alone. Connect writes the new names into AppState,
 * reopens through the data module and reads the town from FDOS; on failure it restores the whole
 * previous AppState. done saves the server choice and address on every close.
 */
#include "UConnect.h"

#include "AppState.h"
#include "IniFile.h"
#include "Ping.h"
#include "TextUtil.h"
#include "UDM.h"
#include "UiServices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmConnect::TfrmConnect(TDM &dm, AppState &state, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_state(state)
{
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connection"));

    cmbServer = new QComboBox(this);
    cmbServer->setObjectName(QStringLiteral("cmbServer"));
    cmbServer->addItems({QStringLiteral("Local"), QStringLiteral("Distant")});
    edAdrIP = new QLineEdit(this);
    edAdrIP->setObjectName(QStringLiteral("edAdrIP"));
    edAdrIP->setToolTip(QStringLiteral("L'adresse IP ou le Nom de l'ordinateur ou se trouve la base de données\n"
                                       "ex : 192.168.0.17 ou PC_ SERVEUR"));
    lAdrIP = new QLabel(QStringLiteral("Adresse : "), this);
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setToolTip(QStringLiteral("Le disque et le dossier ou se trouve la base de données"));
    btnPath = new QToolButton(this);
    btnPath->setObjectName(QStringLiteral("btnPath"));
    btnPath->setText(QStringLiteral("..."));
    btnPath->setToolTip(QStringLiteral("Sélectionner le chemin de la base de données"));
    cmbDossier = new QComboBox(this);
    cmbDossier->setObjectName(QStringLiteral("cmbDossier"));
    cmbExer = new QComboBox(this);
    cmbExer->setObjectName(QStringLiteral("cmbExer"));

    btnConnect = new QPushButton(QStringLiteral("Tester"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setToolTip(QStringLiteral("Tester la connection à la base de données indiquée"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lMonoPoste = new QLabel(QStringLiteral("Monoposte"), this);
    lMonoPoste->setObjectName(QStringLiteral("lMonoPoste"));
    lMonoPoste->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Serveur : "), this), 0, 0);
    grid->addWidget(cmbServer, 0, 1);
    grid->addWidget(lMonoPoste, 0, 2);
    grid->addWidget(lAdrIP, 1, 0);
    grid->addWidget(edAdrIP, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Chemin : "), this), 2, 0);
    grid->addWidget(edPath, 2, 1);
    grid->addWidget(btnPath, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Dossier : "), this), 3, 0);
    grid->addWidget(cmbDossier, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Exercice : "), this), 4, 0);
    grid->addWidget(cmbExer, 4, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnConnect);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Two status panels, filled below with the current login and the fiscal year.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QLabel(status);
        status->addWidget(panel);
        m_panels << panel;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(status);
    setTabOrder(cmbServer, edAdrIP);
    setTabOrder(edAdrIP, edPath);
    setTabOrder(edPath, cmbDossier);
    setTabOrder(cmbDossier, cmbExer);
    setFixedWidth(460);

    // Opening
    for (int year = FirstYear; year <= LastYear; ++year)
        cmbExer->addItem(QString::number(year));
    int year = m_state.FiscalYear;
    const QString base = QFileInfo(m_state.DatabaseFileName).completeBaseName();
    // When the database file's base name ends in four digits, they override the fiscal year; for
    // example a base name "name2023" gives 2023.
    if (base.size() >= 4 && IsNumericText(base.right(4)))
        year = base.right(4).toInt();
    // Out-of-range years are clamped: 1995 selects index 0 (2000), and 2150 selects index 99
    // (2099).
    cmbExer->setCurrentIndex(std::clamp(year, FirstYear, LastYear) - FirstYear);
    if (const int folder = cmbDossier->findText(m_state.DatabaseFileName.left(3)); folder >= 0)
        cmbDossier->setCurrentIndex(folder);
    cmbServer->setEnabled(m_state.NetworkEdition);
    lMonoPoste->setVisible(!m_state.NetworkEdition);
    edAdrIP->clear();
    // The folder of the database in use (the folder list has no entries).
    edPath->setText(m_state.DatabaseFolder.isEmpty() ? m_state.DatabaseRoot : m_state.DatabaseFolder);
    const IniFile settings(m_state.MainSettingsFile, IniFile::Access::OwnerOnly);
    // The stored server index is forced into 0..1, and defaults to 0 (local) when missing.
    cmbServer->setCurrentIndex(std::clamp(settings.readInteger(QStringLiteral("PARAM"), QStringLiteral("SERVER"), 0), 0, 1));
    edAdrIP->setText(settings.readString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR")));
    // Without the network edition the choice is forced back to local, whatever the settings file
    // says; the combo is already disabled above.
    if (!m_state.NetworkEdition)
        cmbServer->setCurrentIndex(0);
    edAdrIP->setEnabled(distant());
    lAdrIP->setEnabled(distant());
    m_panels[0]->setText(m_state.CurrentLogin);
    m_panels[1]->setText(QString::number(m_state.FiscalYear));

    // Signals are connected only after the initial fill, so setting up the fields does not call
    // changed; OK starts disabled anyway.
    connect(cmbServer, &QComboBox::currentIndexChanged, this, [this]() {
        edAdrIP->setEnabled(distant());
        lAdrIP->setEnabled(distant());
        changed();
    });
    connect(edAdrIP, &QLineEdit::textChanged, this, &TfrmConnect::changed);
    connect(edPath, &QLineEdit::textChanged, this, &TfrmConnect::changed);
    connect(cmbDossier, &QComboBox::currentIndexChanged, this, &TfrmConnect::changed);
    connect(cmbExer, &QComboBox::currentIndexChanged, this, &TfrmConnect::changed);
    connect(btnPath, &QToolButton::clicked, this, [this]() {
        const QString folder = ui().chooseFolder(QStringLiteral("Choisir le chemin de la BDD"), edPath->text());
        // A cancelled chooser gives an empty string and leaves the path as it was; a chosen folder
        // always gets a trailing slash.
        if (!folder.isEmpty())
            edPath->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    });
    connect(btnConnect, &QPushButton::clicked, this, &TfrmConnect::Test);
    connect(btnOk, &QPushButton::clicked, this, &TfrmConnect::Connect);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmConnect::~TfrmConnect() = default;

bool TfrmConnect::distant() const
{
    return cmbServer->currentIndex() == 1;
}

int TfrmConnect::chosenYear() const
{
    return FirstYear + cmbExer->currentIndex();
}

void TfrmConnect::changed()
{
    // Any edit voids an earlier successful test, so OK cannot connect to values that were not
    // tested.
    btnOk->setEnabled(false);
}

bool TfrmConnect::checkAddress(bool ping, const QString &incorrect)
{
    // The address is trimmed even for a local server, so the value later saved by done is also
    // trimmed.
    edAdrIP->setText(edAdrIP->text().trimmed());
    if (!distant())
        return true;
    QString refusal;
    {
        BusyCursor busy;
        // Checked in order: missing, then not an IPv4 address (with the caller's wording), then
        // unreachable, but the ping only runs when the caller asks (Test does, Connect does not).
        if (edAdrIP->text().isEmpty())
            refusal = QStringLiteral("L'adresse du serveur est manquante !");
        else if (!IsIPv4Address(edAdrIP->text()))
            refusal = incorrect;
        else if (ping && !PingHost(edAdrIP->text(), 1000))
            refusal = QStringLiteral("Impossible d'atteindre l'adresse indiquée !");
    }
    if (refusal.isEmpty())
        return true;
    // Shown after the busy block ends, so the message box gets the normal cursor.
    ShowInfoBox(refusal);
    edAdrIP->setFocus();
    return false;
}

TfrmConnect::DatabaseName TfrmConnect::buildDatabaseName() const
{
    DatabaseName n;
    n.root = edPath->text();
    if (!n.root.endsWith(QLatin1Char('/')))
        n.root += QLatin1Char('/');
    // A folder is added only when one is selected with non-empty text. For example, path "D:/data"
    // becomes root "D:/data/", and with no folder the folder is also "D:/data/"; the full path is
    // folder plus file locally, and "host:" + folder + file for a remote server.
    n.folder = cmbDossier->currentIndex() >= 0 && !cmbDossier->currentText().isEmpty()
                   ? n.root + cmbDossier->currentText() + QLatin1Char('/')
                   : n.root;
    n.file = AppState::yearFileName(chosenYear());
    n.path = distant() ? edAdrIP->text() + QLatin1Char(':') + n.folder + n.file : n.folder + n.file;
    return n;
}

void TfrmConnect::apply(const DatabaseName &n)
{
    m_state.DatabaseRoot = n.root;
    m_state.DatabaseFolder = n.folder;
    m_state.DatabaseFileName = n.file;
    m_state.DatabasePath = n.path;
}

void TfrmConnect::Test()
{
    // The address is checked with the hourglass; a refusal leaves everything as it was.
    if (!checkAddress(true, QStringLiteral("L'adresse indiquée est incorrecte !")))
        return;
    // The shared database name changes only with "OK": a test that is then
    // cancelled leaves the program on the database it has.
    const DatabaseName name = buildDatabaseName();
    bool ok = false;
    {
        BusyCursor busy;
        try {
            // A connection of its own, closed right away; only an fb::Error counts as a failed
            // test, and any other exception passes through.
            fb::Connection test;
            test.open(m_dm.connectParams(name.path));
            test.close();
            ok = true;
        } catch (const fb::Error &) {
        }
    }
    if (ok) {
        ShowInfoBox(QStringLiteral("Brevant peut se connecter à cette base de données."));
        // A successful test is the only place that enables OK.
        btnOk->setEnabled(true);
    } else {
        ShowInfoBox(QStringLiteral("Impossible de se connecter à la base de données :\rBase de données : ") + name.path);
    }
}

void TfrmConnect::Connect()
{
    if (!checkAddress(false, QStringLiteral("L'adresse du serveur est incorrecte !")))
        return;
    // The full state is copied so the catch below can put every field back at once, not only the
    // names that apply() changes.
    const AppState before = m_state;
    apply(buildDatabaseName());
    // The server address is kept only for a remote server and cleared for a local one.
    m_state.RemoteServerAddress = distant() ? edAdrIP->text() : QString();
    try {
        std::unique_ptr<InfoWindow> info;
        {
            BusyCursor busy;
            m_dm.Disconnect();
            const int year = chosenYear();
            m_dm.OpenYearDatabase();
            // The year is stored only once the open has returned without throwing.
            m_state.FiscalYear = year;
        }
        // An open that returns but leaves the state disconnected raises an fb::Error with empty
        // fields, so the catch below treats it as a failure.
        if (!m_state.DatabaseConnected)
            throw fb::Error(QString(), QString(), QString(), 0);
        info = ui().openInfos(QStringLiteral("Vous êtes connecté à la base de données : ") + m_state.DatabasePath, false);
        fb::Query fdos(m_dm.MAIN_DB, QStringLiteral("SELECT * FROM FDOS"));
        fdos.exec();
        // The town comes from the first FDOS row, or is empty when the table has no rows.
        m_state.EstablishmentTown = fdos.next() ? fdos.value(QStringLiteral("VILLE")).toString() : QString();
        fdos.close();
        ui().pause(2000);
        // The info window closes after the 2 s pause and before the dialog accepts.
        info.reset();
        accept();
    } catch (const AppError &) {
        // Taken before the state is restored, so the message names the database that failed rather
        // than the previous one.
        const QString failed = m_state.DatabasePath;
        // Back to the database the program had, so that the clerk can go on.
        m_state = before;
        try {
            m_dm.Disconnect();
            // The previous database is reopened only if there was one; if that reopen fails too,
            // the state is simply marked disconnected.
            if (!m_state.DatabasePath.isEmpty())
                m_dm.OpenYearDatabase();
        } catch (const AppError &) {
            m_state.DatabaseConnected = false;
        }
        ShowInfoBox(QStringLiteral("Impossible de se connecter à la base de données :\rBase de données : ") + failed);
    }
}

void TfrmConnect::done(int result)
{
    // Runs for OK, Annuler, Esc and the close box alike, so the server choice and address are
    // saved even after a cancel.
    IniFile settings(m_state.MainSettingsFile, IniFile::Access::OwnerOnly);
    settings.writeInteger(QStringLiteral("PARAM"), QStringLiteral("SERVER"), cmbServer->currentIndex());
    settings.writeString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR"), edAdrIP->text());
    QDialog::done(result);
}
