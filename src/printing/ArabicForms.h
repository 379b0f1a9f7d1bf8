#pragma once

#include "Report.h"

// What the Arabic forms sent to the administration share.
namespace rpt {

// An Arabic type at that size (Naskh or DejaVu when Noto Sans Arabic is missing).
QFont arabicFont(double points, bool bold = false);

// The heading of the administration's forms, from the top: the Republic and
// the Ministry centred, then at the right the Directorate, the establishment
// line and the accounting office. Returns the height it takes.
double addAdministrationHeading(Band &band, double width, const QString &establishmentLine);

} // namespace rpt
