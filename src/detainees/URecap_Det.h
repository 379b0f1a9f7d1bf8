#pragma once

#include "UBaseForms.h"

#include "Recap.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QStandardItemModel;

// The general recap of the present detainees over a period.
class TfrmRecap_Det : public TBaseForm
{
    Q_OBJECT
public:
    TfrmRecap_Det(TDM &dm, AppState &state, QWidget *parent = nullptr);

    enum Column { ColNumber, ColName, ColBalance, ColCanteen, ColPapers, ColTelex, ColMedical, ColLeave, ColOtherExpense,
                  ColMandate, ColLeaveReceipt, ColWork, ColOtherReceipt, ColFormerBalance, ColId, ColumnCount };

    QTableView *grdRecap = nullptr;
    QStandardItemModel *model = nullptr;
    QDateEdit *edDateD = nullptr;
    QDateEdit *edDateF = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnModif = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *lCount = nullptr;

    void Compute();
    // The present detainees' rows, figures empty; prepare() calls it before the
    // opening balances, a caller without a screen before Compute().
    std::vector<RecapDetainee> loadRows();
    void Search();
    void OpenRow();
    void OpenStatement();
    void Print();
    int currentDetainee() const;
    // The period, as the printed and exported titles name it.
    QString periodTitle() const;

protected:
    void prepare() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill(int row, const RecapFigures &f);
    // The grid told once of the cells filled with the model's signals held back.
    void filled();
};
