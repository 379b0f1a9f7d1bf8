#pragma once

#include "MonthlyRecap.h"
#include "Report.h"

struct AppState;

// The monthly statement of the detainees' money, in Arabic, for the administration.
namespace TfrmRptRecap_Periodique {

QString title();
rpt::Report RptRecap_Periodique(const MonthlyRecap::Figures &figures, const QDate &start, const QDate &end, const AppState &state);

} // namespace TfrmRptRecap_Periodique
