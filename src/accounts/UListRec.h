/*
 * Opens the expense-or-receipt list machinery on the receipts kind; nothing else differs.
 */
#pragma once

#include "UListOperation.h"

// The receipts of the year.
class TfrmListRec : public TfrmListOperation
{
    Q_OBJECT
public:
    TfrmListRec(TDM &dm, AppState &state, QWidget *parent = nullptr)
        : TfrmListOperation(dm, state, OperationKind::Receipts(), parent)
    {
    }
};
