#pragma once

#include <QString>

class TDM;

// Rules shared by the effect-kind and establishment editors.
namespace ReferenceRules {

// The largest NO_ORD of the table plus 10 (10 when empty), kept within limit.
int NextOrderNumber(TDM &dm, const QString &table, int limit);
// Whether another row of the table has this label in that column, ignoring case
// (in Inserting excludeId is -1).
bool LabelTaken(TDM &dm, const QString &table, const QString &idColumn, const QString &column, const QString &text, int excludeId);

} // namespace ReferenceRules
