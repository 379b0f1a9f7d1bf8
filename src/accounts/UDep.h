#pragma once

#include "UOperation.h"

// The expense sheet of one expense type.
class TfrmDep : public TfrmOperation
{
    Q_OBJECT
public:
    TfrmDep(TDM &dm, AppState &state, int code, QWidget *parent = nullptr)
        : TfrmOperation(dm, state, OperationKind::Expenses(), code, parent)
    {
    }
};
