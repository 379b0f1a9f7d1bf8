#pragma once

#include "UBaseForms.h"

#include "Treasury.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TMoneyEdit;
class TMoneyGrid;

// Fund transfers between the cash box and the treasury, the latest first,
// each counted in notes and coins; prints the deposit sheet of the one shown.
class TfrmMvt_Fonds : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmMvt_Fonds(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QComboBox *cmbCpt_Dep = nullptr;
    QComboBox *cmbCpt_Rec = nullptr;
    QLineEdit *edDate = nullptr;
    QToolButton *btnDate = nullptr;
    TMoneyEdit *edMt = nullptr;
    QLabel *lTotal = nullptr;
    TMoneyGrid *grdMoney = nullptr;
    QPushButton *btnPrint = nullptr;
    QAction *mnPrint = nullptr;

    // The amount of the transfer shown (0 when none), for the deposit sheet.
    Money shownAmount() const { return m_amount; }
    // Double click on the date: today's date, asking before it replaces one.
    void DateDoubleClicked();
    void PrintSheet();

protected:
    void prepare() override;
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
    bool editAllowed() override;
    void applyControlRule() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TransferEntry entry() const;

    Money m_amount;
};

// The accounts as the transfer window lists them; an item's position is the account's code.
QStringList AccountListItems();
