/*
 * Dialogs for saving and restoring the year database, where the window gathers choices and
 * confirmations and Backup does the work. TfrmSaveRestore shows the save or the restore button
 * according to its mode. busy() locks its buttons and shows a progress bar that moves in fixed
 * steps, not with the tools' progress. TfrmAutoSave makes the weekday folder and drives a
 * TfrmSaveRestore that is never shown, using only its BackupTo, to write the automatic backup
 * there.
 */
#include "USaveRestore.h"

#include "AppState.h"
#include "Backup.h"
#include "Clock.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmSaveRestore::TfrmSaveRestore(TDM &dm, AppState &state, Mode mode, QWidget *parent) : QDialog(parent), m_dm(dm), m_state(state)
{
    setObjectName(QStringLiteral("frmSaveRestore"));
    setWindowTitle(mode == Save ? QStringLiteral("Sauvegarde") : QStringLiteral("Restaure"));
    btnSave = CommandButton(this, "btnSave", QStringLiteral("&Sauvegarder"), QStringLiteral("Préparer la sauvegarde"));
    btnRestore = CommandButton(this, "btnRestore", QStringLiteral("&Restaurer"), QStringLiteral("Préparer la restauration"));
    btnClose = CommandButton(this, "btnClose", QStringLiteral("Fermer"), QString());
    // Only one action button is visible, chosen by the mode; the other still exists and is
    // disabled with it by busy().
    btnSave->setVisible(mode == Save);
    btnRestore->setVisible(mode == Restore);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // The bar lives in the status bar and stays hidden until busy(true) shows it.
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    StatusBar1->addWidget(ProgressBar1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnRestore);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(25);
    layout->addLayout(buttons);
    layout->addStretch(1);
    layout->addWidget(StatusBar1);
    resize(360, 120);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSaveRestore::Sauvegarder);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmSaveRestore::Restaurer);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSaveRestore::busy(bool on, int maximum, int position)
{
    btnSave->setEnabled(!on);
    btnRestore->setEnabled(!on);
    btnClose->setEnabled(!on);
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(position);
    ProgressBar1->setVisible(on);
    // Besides this dialog's buttons, the whole interface is marked busy for the duration of the
    // run.
    ui().setBusy(on);
}

bool TfrmSaveRestore::BackupTo(const QString &file, bool tellSuccess)
{
    // The bar stands at 4 of 5 while the backup runs and moves to 5 only when it returns.
    busy(true, 5, 4);
    Backup::Outcome out;
    try {
        out = Backup::backup(m_dm, file);
    } catch (...) {
        busy(false, 5, 5);
        throw;
    }
    ProgressBar1->setValue(5);
    // The 100 ms pause lets the full bar be seen before it is hidden.
    ui().pause(100);
    busy(false, 5, 5);
    // A failure is always shown; success is announced only when tellSuccess is true, which the
    // automatic backup leaves false.
    if (!out.ok)
        ShowErrorBox(out.message);
    else if (tellSuccess)
        ShowInfoBox(out.message);
    return out.ok;
}

void TfrmSaveRestore::Sauvegarder()
{
    // The remote refusal is told before the folder dialog opens, so nobody picks a folder for
    // nothing.
    if (const QString refusal = Backup::remoteRefusal(m_state, false); !refusal.isEmpty()) {
        ShowInfoBox(refusal);
        return;
    }
    const QString folder = ui().chooseFolder(QStringLiteral("Choisir l'endroit où sauvegarder."), QDir::homePath());
    if (folder.isEmpty())
        return;
    // The file is named after today, so a second manual backup on the same day into the same
    // folder replaces the first, once verified.
    BackupTo(Backup::manualFile(folder, Clock::today()), true);
}

void TfrmSaveRestore::Restaurer()
{
    if (const QString refusal = Backup::remoteRefusal(m_state, true); !refusal.isEmpty()) {
        ShowInfoBox(refusal);
        return;
    }
    if (ShowMessageDialog(QStringLiteral("Etes-vous sûr de vouloir procéder à la restauration ?"), Msg::Confirmation, Msg::YesNo) != Msg::mrYes)
        return;
    const QString file = ui().chooseOpenFile(QStringLiteral("Restaurer"), m_state.DataFolder,
                                             QStringLiteral("Fichiers Backup FB|*.fbk|Fichiers zip|*.zip|Tous|*.*"));
    if (file.isEmpty())
        return;
    // The check ignores case; the filter also offers .zip files, which are refused here.
    if (!file.toUpper().endsWith(QLatin1String(".FBK"))) {
        ShowInfoBox(QStringLiteral("Seul un fichier de sauvegarde (.fbk) peut être restauré."));
        return;
    }
    if (ShowMessageDialog(QStringLiteral("La base de données ne doit pas être en utilisation pendant la restauration.\r\r"
                                         "Etes-vous sûr de vouloir procéder à la restauration ?"),
                          Msg::Confirmation, Msg::YesNo)
        != Msg::mrYes)
        return;
    if (ShowMessageDialog(QStringLiteral("Toutes les données actuelles seront remplacées par celles contenues dans le fichier sélectionné !\r\r"
                                         "Procéder à la restauration ?"),
                          Msg::Confirmation, Msg::YesNo)
        != Msg::mrYes)
        return;
    // The bar stands at 5 of 7 while the restore runs.
    busy(true, 7, 5);
    Backup::Outcome out;
    try {
        // Called only when the backup holds movements of years other than the fiscal year;
        // answering Yes lets the restore go on.
        out = Backup::restore(m_dm, file, [this](const QString &years) {
            return ShowMessageDialog(QStringLiteral("Cette sauvegarde contient des mouvements de l'année %1, et non de l'exercice %2.\r\r"
                                                    "Procéder malgré tout à la restauration ?")
                                         .arg(years)
                                         .arg(m_state.FiscalYear),
                                     Msg::Warning, Msg::YesNo)
                   == Msg::mrYes;
        });
    } catch (...) {
        busy(false, 7, 7);
        throw;
    }
    busy(false, 7, 7);
    if (out.ok)
        ShowInfoBox(out.message);
    else
        ShowErrorBox(out.message);
}

TfrmAutoSave::TfrmAutoSave(TDM &dm, AppState &state, QWidget *parent) : QDialog(parent), m_dm(dm), m_state(state)
{
    setObjectName(QStringLiteral("frmAutoSave"));
    setWindowTitle(QStringLiteral("Sauvegarde"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 5);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sauvegarde en cours... Patientez"), this));
    layout->addWidget(ProgressBar1);
    resize(300, 80);
}

bool TfrmAutoSave::Run()
{
    const QString folder = Backup::autoFolder(m_state, Clock::today());
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        ShowErrorBox(QStringLiteral("Impossible de créer le répertoire : ") + folder + QStringLiteral("\r"));
        return false;
    }
    show();
    ProgressBar1->setValue(4);
    // The worker is never shown; it lives on the stack only for this backup.
    TfrmSaveRestore worker(m_dm, m_state, TfrmSaveRestore::Save, this);
    // The file name is fixed, so each weekday's folder holds one backup that the next run on that
    // weekday replaces once verified. The result is not used: a failure is shown by BackupTo's
    // error box, and Run still returns true.
    worker.BackupTo(folder + QLatin1String(Backup::AutoFileName), false);
    ProgressBar1->setValue(5);
    ui().pause(100);
    hide();
    return true;
}
