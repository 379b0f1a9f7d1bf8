#pragma once

#include <QDialog>

class AppState;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TClearingComboBox;
class TDM;

// The grid of a detainee's effects in the admission and exit windows: two
// per row from right to left (Arabic label, quantity).
QTableWidget *NewEffectsGrid(QWidget *parent, const char *name, bool titles);
void ShowEffects(QTableWidget *grid, TDM &dm, int detaineeId, Qt::Alignment labelAlignment);

// The quantity of one effect a detainee holds.
class TfrmQte_Effet : public QDialog
{
    Q_OBJECT
public:
    TfrmQte_Effet(const QString &label, int quantity, QWidget *parent = nullptr);
    QLabel *lLibelle = nullptr;
    QSpinBox *edQte = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// One detainee's personal effects: kinds move from the available list to his.
class TfrmGetEffet : public QDialog
{
    Q_OBJECT
public:
    TfrmGetEffet(TDM &dm, AppState &state, int detaineeId, QWidget *parent = nullptr);

    QTableWidget *grdDetenu = nullptr;     // his effects: label, quantity
    QTableWidget *grdDisponible = nullptr; // the kinds he does not hold
    TClearingComboBox *cmbTypeEffet = nullptr;
    QPushButton *btnEffets = nullptr;
    QPushButton *btnAjouter = nullptr;
    QPushButton *btnRetirer = nullptr;
    QPushButton *btnRetirerTout = nullptr;
    QPushButton *btnFermer = nullptr;

    void AddSelected();
    void RemoveSelected();
    void EditQuantity(int row);
    void OpenEffectKinds();
    void ReloadAvailable();
    // The kind shown on a row of either list.
    static int kindOf(const QTableWidget *grid, int row);

private:
    void reloadHeld();

    TDM &m_dm;
    AppState &m_state;
    int m_detainee;
};
