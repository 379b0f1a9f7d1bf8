/*
 * Declares the exit record window: the widgets its constructor builds and exposes, the
 * TRecordWindow overrides that show, validate and write an exit, and the private helpers. The
 * overrides share m_detainee and m_former.
 */
#pragma once

#include "UBaseForms.h"

#include "Exits.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

// The exit of a detainee (a release or a transfer), which pays his whole
// balance out in the same save.
class TfrmSortie : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmSortie(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLineEdit *edIdDet = nullptr;
    QToolButton *btnGetDet = nullptr;
    QLabel *lNoEcrou = nullptr;
    QLabel *lNom = nullptr;
    QDateEdit *edDateOut = nullptr;
    QLineEdit *edMontant = nullptr;
    QComboBox *cmbType = nullptr;
    QComboBox *cmbEtab = nullptr;
    QToolButton *btnEtab = nullptr;
    QLabel *lBanner = nullptr;
    QTableWidget *grdEffet_Out = nullptr;
    QPushButton *btnEffets = nullptr;
    QAction *mnEffets = nullptr;

    // Returns the chosen detainee's id. The value is -1 before any choice and after clearFields.
    int detainee() const { return m_detainee; }
    void ChooseDetainee();
    void OpenEffects();
    void OpenEstablishment();
    // Connected to the type combo's activated signal, so it runs only on the user's choice.
    void typeChosen();

protected:
    void prepare() override;
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    void setDefaults() override;
    QWidget *focusOnAdd() const override;
    QWidget *focusOnEdit() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    bool editAllowed() override;
    void insertRow(int id) override;
    void updateRow(int id) override;
    void deleteRow(int id) override;
    void applyControlRule() override;

private:
    void showDetainee(int id);
    void showType(int type);
    void loadEstablishments();
    ExitEntry entry() const;

    // A value of zero or less means no detainee is chosen. checks refuses to save in that state.
    int m_detainee = -1;
    int m_former = -1; // the exit's detainee when editing began
};
