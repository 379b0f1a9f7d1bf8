#pragma once

#include "UBaseForms.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class TCanteenTree;

// The imported canteen expenses of a month, or of one of its operations,
// summed by detainee.
class TfrmListDep_Cant : public TListWindow
{
    Q_OBJECT
public:
    TfrmListDep_Cant(TDM &dm, AppState &state, QWidget *parent = nullptr);

    TCanteenTree *TreeView1 = nullptr;
    QLineEdit *edNoEcrou = nullptr;
    QLabel *lMois = nullptr;
    QLabel *lCantine = nullptr;
    QGroupBox *gbTotal = nullptr;
    QLabel *lTotal = nullptr;
    QPushButton *btnPrint = nullptr;

    void Print();

protected:
    void prepare() override;
    QString currentSql() const override;
    fb::Params currentParams() const override;
    void applyControlRule() override;

private:
    QString conditions() const;
    void filterChanged();
    void refreshTotal();
};
