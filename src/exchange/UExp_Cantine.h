#pragma once

#include "UBaseForms.h"

class QLabel;
class QProgressBar;
class TCanteenTree;

// The balances of the detainees present, exported for the canteen's next
// operation (one file per month and operation).
class TfrmExp_Cantine : public TBaseForm
{
    Q_OBJECT
public:
    TfrmExp_Cantine(TDM &dm, AppState &state, QWidget *parent = nullptr);

    TCanteenTree *TreeView1 = nullptr;
    QWidget *pnlMain = nullptr;
    QLabel *lMois = nullptr;
    QLabel *lCantine = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnClose = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QMenu *popup = nullptr;
    QAction *mnExport = nullptr;
    QAction *mnClose = nullptr;

    void Export();

protected:
    void prepare() override;

private:
    void selectionMoved(int month, int operation);
    void setWorking(bool working);
};
