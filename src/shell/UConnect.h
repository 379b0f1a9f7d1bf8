#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDM;
struct AppState;

// The connection dialog: a year database on this machine or on a server,
// tested on a connection of its own, then opened by the data module.
class TfrmConnect : public QDialog
{
    Q_OBJECT
public:
    TfrmConnect(TDM &dm, AppState &state, QWidget *parent = nullptr);
    ~TfrmConnect() override;

    QComboBox *cmbServer = nullptr;
    QLineEdit *edAdrIP = nullptr;
    QLabel *lAdrIP = nullptr;
    QLineEdit *edPath = nullptr;
    QToolButton *btnPath = nullptr;
    QComboBox *cmbDossier = nullptr;
    QComboBox *cmbExer = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lMonoPoste = nullptr;
    QLabel *statusPanel(int i) const { return m_panels.at(i); }

    void Test();
    void Connect();

    static constexpr int FirstYear = 2000;
    static constexpr int LastYear = 2099;

protected:
    void done(int result) override;

private:
    bool distant() const;
    int chosenYear() const;
    bool checkAddress(bool ping, const QString &incorrect);
    struct DatabaseName { QString root, folder, file, path; };
    DatabaseName buildDatabaseName() const;
    void apply(const DatabaseName &name);
    void changed();

    TDM &m_dm;
    AppState &m_state;
    QList<QLabel *> m_panels;
};
