#pragma once

#include "UBaseForms.h"

#include "Admission.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class TMoneyEdit;

// The admission of a detainee (a new entry or a transfer in): the present
// detainees one at a time, their identity, date of entry, opening balance and
// the personal effects deposited.
class TfrmEntrant : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmEntrant(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLineEdit *edNoEcrou = nullptr;
    QComboBox *cmbType = nullptr;
    QLineEdit *edNomA = nullptr;
    QLineEdit *edNom = nullptr;
    QDateEdit *edDateIn = nullptr;
    TMoneyEdit *edSolde = nullptr;
    QComboBox *cmbEtab = nullptr;
    QLabel *lEtab = nullptr;
    QToolButton *btnEtab = nullptr;
    QLabel *lBanner = nullptr;
    QTableWidget *grdEffet_In = nullptr;
    QPushButton *btnEffets = nullptr;
    QPushButton *btnFind = nullptr;
    QAction *mnEffets = nullptr;

    void Find();
    void OpenEffects();
    void OpenEstablishments();
    // The origin box follows the type box (as when its drop-down closes).
    void typeChosen();
    int chosenEstablishment() const;

protected:
    void prepare() override;
    void keyPressEvent(QKeyEvent *event) override;
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    void setDefaults() override;
    QWidget *focusOnAdd() const override;
    QWidget *focusOnEdit() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;
    void deleteRow(int id) override;
    void applyControlRule() override;

private:
    AdmissionEntry entry() const;
    void showType(int type);
    void loadEffects(int detaineeId);
    void loadEstablishments();
    void setOriginEnabled(bool enabled);
};
