#pragma once

#include "UBaseForms.h"

#include "ListKeys.h"

#include <QHash>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TClearingComboBox;

// The exits: filtered by type, period and destination, searched by number,
// opened in the exit window, deleted, printed.
class TfrmListSortie : public TListWindow
{
    Q_OBJECT
public:
    TfrmListSortie(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLineEdit *edSearch = nullptr;
    QPushButton *btnPrint = nullptr;
    QWidget *pnlFilter = nullptr;
    QComboBox *cmbType = nullptr;
    QDateEdit *edDateD = nullptr;
    QDateEdit *edDateF = nullptr;
    TClearingComboBox *cmbEtab = nullptr;
    QLabel *lEtab = nullptr;
    QAction *mnPrintList = nullptr;
    QAction *mnPrintTransfers = nullptr;
    QAction *mnClearFilter = nullptr;
    QAction *mnExcel = nullptr;

    // A filter changed: from now on the period applies.
    void Filter();
    void ClearFilter();
    void PrintList();
    // The handover card of the transfers of a period (and a destination).
    void PrintTransfers();

protected:
    void prepare() override;
    void openRecord(int id) override;
    void DeleteRow() override;
    QString currentSql() const override;
    fb::Params currentParams() const override;
    void applyControlRule() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void loadEstablishments();
    int chosenEstablishment() const;

    QHash<int, QString> m_establishments;
    bool m_filtered = false;
    ListKeys m_keys;
};
