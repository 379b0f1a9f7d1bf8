#pragma once

#include "UBaseForms.h"

#include "Operations.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TMoneyEdit;

// The entry sheet of one type of receipt or expense: its rows one at a
// time, added, changed and deleted by hand.
class TfrmOperation : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmOperation(TDM &dm, AppState &state, const OperationKind &kind, int code, QWidget *parent = nullptr);

    QLineEdit *edIdDet = nullptr;
    QLabel *lNoEcrou = nullptr;
    QLabel *lNom = nullptr;
    QToolButton *btnGetDet = nullptr;
    QLineEdit *edDate = nullptr;      // edDateDep / edDateRec
    QToolButton *btnDate = nullptr;   // btnDateDep / btnDateRec
    TMoneyEdit *edMontant = nullptr;
    QLineEdit *edNota = nullptr;
    QLabel *lType = nullptr;          // lTypeDep / lTypeRec

    int code() const { return m_code; }
    int detainee() const { return m_detainee; }
    // Chooses the detainee with the picker (nothing changes when it is cancelled).
    void ChooseDetainee();

protected:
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
    bool addAllowed() override;
    bool editAllowed() override;
    fb::Params recordParams() const override;
    void applyControlRule() override;

private:
    void showDetainee(int id);
    OperationEntry entry() const;
    bool refuseForLeft(int detainee, const QString &action);

    const OperationKind &m_kind;
    int m_code;
    int m_detainee = -1;
    int m_shownDetainee = -1; // the detainee of the row as stored
    Money m_held;             // the amount the row held when editing began
};
