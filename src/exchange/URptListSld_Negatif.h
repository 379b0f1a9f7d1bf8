#pragma once

#include "Canteen.h"
#include "Report.h"

struct AppState;

// The detainees a canteen file drives below zero, with room for remarks.
namespace TfrmRptListSld_Negatif {

rpt::Report build(const std::vector<Canteen::Import::PreviewLine> &lines, const AppState &state);

} // namespace TfrmRptListSld_Negatif
