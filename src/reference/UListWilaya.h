/*
 * Declares the list window of T_WIL, which opens TfrmWilaya on a row.
 */
#pragma once

#include "UBaseForms.h"

// List of the wilayas.
class TfrmListWilaya : public TListWindow
{
    Q_OBJECT
public:
    TfrmListWilaya(TDM &dm, AppState &state, QWidget *parent = nullptr);

protected:
    void openRecord(int id) override;
};
