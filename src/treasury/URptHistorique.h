#pragma once

#include "FbQuery.h"
#include "Report.h"

struct AppState;

// The printed ledger: the lines as the window shows them, in its order.
namespace TfrmRptHistorique {

rpt::Report RptHistorique(const fb::ResultSet &lines, const QString &lCompte, const QString &lblMois, const QString &lSolde1,
                          const AppState &state);

} // namespace TfrmRptHistorique
