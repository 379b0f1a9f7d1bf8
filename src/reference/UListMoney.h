#pragma once

#include "UBaseForms.h"

// List of the denominations: notes first, each kind from the largest value down.
class TfrmListMoney : public TListWindow
{
    Q_OBJECT
public:
    TfrmListMoney(TDM &dm, AppState &state, QWidget *parent = nullptr);

protected:
    void openRecord(int id) override;
    void applyControlRule() override;
};
