#pragma once

#include "UBaseForms.h"

#include <QStringList>

class QPlainTextEdit;

// SQL typed and run on the year database by a privileged user: a query shown
// in a grid, one statement, or a script. A run that fails leaves nothing
// pending: what it did is rolled back, and the message says so.
class TfrmSql : public TBaseForm
{
    Q_OBJECT
public:
    TfrmSql(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    QTableView *grdSQL = nullptr;
    TQueryModel *model = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnExec = nullptr;
    QPushButton *btnSqlProc = nullptr;
    QPushButton *btnPrior = nullptr;
    QPushButton *btnNext = nullptr;
    QMenu *popup = nullptr;
    QAction *mnOpen = nullptr;
    QAction *mnExec = nullptr;
    QAction *mnProc = nullptr;
    QAction *mnLoad = nullptr;
    QAction *mnPrint = nullptr;

    void Open();
    void Exec();
    void SqlProc();
    void Prior();
    void Next();
    void LoadFile();
    void Print();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyControlRule();
    void remember(const QString &text);
    // Times the run in the status bar, whatever happens.
    template <class F>
    void timed(F &&run, int pauseMs = 0);

    QStringList m_history;
    int m_position = 0;
};
