#pragma once

#include "UBaseForms.h"

#include <QHash>

class QProgressBar;
namespace ExcelImport {
struct Command;
}

// The loading of an earlier bookkeeping's workbooks (supervisor only).
class TfrmImpFromExcel : public TBaseForm
{
    Q_OBJECT
public:
    TfrmImpFromExcel(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QPushButton *btnImporter = nullptr;
    QPushButton *btnClose = nullptr;
    QHash<QString, QPushButton *> commandButtons; // by object name
    QProgressBar *ProgressBar1 = nullptr;
    QMenu *popup = nullptr;
    QAction *mnImporter = nullptr;
    QAction *mnAppliquer = nullptr;
    QAction *mnClose = nullptr;

    // The workbook "In Libre" loads.

    void ChooseWorkbook();
    void Run(const ExcelImport::Command &command);

protected:
    void prepare() override;

private:
    void setRunning(bool running);

    QString m_chosen;
};
