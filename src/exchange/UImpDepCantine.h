/*
 * Declares the canteen expense form: its widgets and menu actions are public members, and Open,
 * Apply and Print are its commands. Private helpers fill the grid, report departed detainees, ask
 * for confirmations and switch buttons together with their menu items. The form's own state is an
 * optional import and whether Apply is enabled.
 */
#pragma once

#include "Canteen.h"
#include "UBaseForms.h"

#include <optional>

class QDateEdit;
class QLabel;
class QProgressBar;
class QTableWidget;

// The canteen's expense file: a preview of the detainees it drives below
// zero, then its expenses written in one go.
class TfrmImpDepCantine : public TBaseForm
{
    Q_OBJECT
public:
    TfrmImpDepCantine(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLabel *lMois = nullptr;
    QLabel *lCantine = nullptr;
    QDateEdit *edDateCant = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnApply = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    QTableWidget *grdImpDep = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QMenu *popup = nullptr;
    QAction *mnOpen = nullptr;
    QAction *mnApply = nullptr;
    QAction *mnPrint = nullptr;
    QAction *mnClose = nullptr;

    void Open();
    void Apply();
    void Print();


protected:
    void prepare() override;

private:
    void setWorking(bool working);
    void setCommand(QPushButton *button, QAction *item, bool enabled);
    void fillGrid();
    void reportDeparted();
    bool confirmReplacement();
    bool askDeparted();

    // Held in a std::optional, so the form can be without any Canteen::Import.
    std::optional<Canteen::Import> m_import;
    bool m_applyEnabled = false;
};
