#pragma once

#include "Report.h"
#include "Statement.h"

// "SITUATION PAR DETENU": the statement's lines as the window shows them,
// in the same order, with the last running balance.
namespace TfrmRptSit_Det {

rpt::Report build(const StatementResult &statement, const QString &detainee, const QString &period);

} // namespace TfrmRptSit_Det
