#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TDM;
struct AppState;

// Backup (Save) or restore (Restore) of the year database, one per opening.
class TfrmSaveRestore : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Save, Restore };
    TfrmSaveRestore(TDM &dm, AppState &state, Mode mode, QWidget *parent = nullptr);

    QPushButton *btnSave = nullptr;
    QPushButton *btnRestore = nullptr;
    QPushButton *btnClose = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    void Sauvegarder();
    void Restaurer();
    // The backup into that file (the automatic backup's way in); true when made and verified.
    bool BackupTo(const QString &file, bool tellSuccess);

private:
    void busy(bool on, int maximum, int position);

    TDM &m_dm;
    AppState &m_state;
};

// The automatic backup when the main window closes, into the weekday's folder.
class TfrmAutoSave : public QDialog
{
    Q_OBJECT
public:
    TfrmAutoSave(TDM &dm, AppState &state, QWidget *parent = nullptr);
    QProgressBar *ProgressBar1 = nullptr;
    // False when the weekday's folder cannot be made: the main window then stays open.
    bool Run();

private:
    TDM &m_dm;
    AppState &m_state;
};
