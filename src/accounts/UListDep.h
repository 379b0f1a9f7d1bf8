/*
 * The expense listing: TfrmListOperation built with the expense kind.
 */
#pragma once

#include "UListOperation.h"

// The expenses of the year.
class TfrmListDep : public TfrmListOperation
{
    Q_OBJECT
public:
    TfrmListDep(TDM &dm, AppState &state, QWidget *parent = nullptr)
        : TfrmListOperation(dm, state, OperationKind::Expenses(), parent)
    {
    }
};
