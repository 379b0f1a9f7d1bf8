/*
 * Declares the establishment list window, which overrides only openRecord.
 */
#pragma once

#include "UBaseForms.h"

// List of the establishments.
class TfrmListEtab : public TListWindow
{
    Q_OBJECT
public:
    TfrmListEtab(TDM &dm, AppState &state, QWidget *parent = nullptr);

protected:
    void openRecord(int id) override;
};
