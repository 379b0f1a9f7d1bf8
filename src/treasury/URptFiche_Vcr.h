#pragma once

#include "Report.h"
#include "Treasury.h"

struct AppState;
class QWidget;

// The deposit sheet of a fund transfer: two identical copies side by side on
// a landscape page, with the notes and coins handed over.
namespace TfrmRptFiche_Vcr {

rpt::Report RptFiche_Vcr(const std::vector<SheetLine> &lines, Money amount, const AppState &state);
// Reads the transfer's breakdown (id -1: none) and previews its sheet.
void Preview(TDM &dm, const AppState &state, int transfer, Money amount, QWidget *parent);

} // namespace TfrmRptFiche_Vcr
