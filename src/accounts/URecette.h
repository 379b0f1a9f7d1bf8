#pragma once

#include "UOperation.h"

// The receipt sheet of one receipt type.
class TfrmRecette : public TfrmOperation
{
    Q_OBJECT
public:
    TfrmRecette(TDM &dm, AppState &state, int code, QWidget *parent = nullptr)
        : TfrmOperation(dm, state, OperationKind::Receipts(), code, parent)
    {
    }
};
