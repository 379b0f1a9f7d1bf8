#pragma once

#include "Report.h"
#include "TransferCards.h"

struct AppState;

// The handover card of the transfers out: one card per destination, each
// from a page of its own, in Arabic from right to left.
namespace TfrmRptList_Trans_Out {

rpt::Report build(const std::vector<TransferCard> &cards, const AppState &state);

} // namespace TfrmRptList_Trans_Out
