#pragma once

#include "UBaseForms.h"

#include "Operations.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TClearingComboBox;

// The receipts or the expenses of the year: filtered by dates, type and
// detainee, totalled, sorted; a row opens in its sheet.
class TfrmListOperation : public TListWindow
{
    Q_OBJECT
public:
    TfrmListOperation(TDM &dm, AppState &state, const OperationKind &kind, QWidget *parent = nullptr);

    QDateEdit *edDateD = nullptr;
    QDateEdit *edDateF = nullptr;
    TClearingComboBox *cmbType = nullptr;   // cmbTypeRec / cmbTypeDep
    QLineEdit *edNoEcrou = nullptr;
    TClearingComboBox *cmbDetenu = nullptr;
    QToolButton *btnGetDet = nullptr;
    QPushButton *btnAfficher = nullptr;
    QGroupBox *gbTotal = nullptr;
    QLabel *lTotal = nullptr;

    // "Afficher": the statement for the filters (any column sort dropped), the total.
    void Display();
    int chosenDetainee() const;
    void ChooseDetainee();
    // The filters' statement and parameters, for the rows and for their total.
    QString conditions() const;
    fb::Params filterParams() const;

protected:
    void prepare() override;
    void openRecord(int id) override;
    void DeleteRow() override;
    QString currentSql() const override;
    fb::Params currentParams() const override;
    void applyControlRule() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadDetainees();
    void numberTyped();
    void refreshTotal();
    QString baseSql() const;

    const OperationKind &m_kind;
};
