#pragma once

#include <QString>

#include <optional>

class QComboBox;
class TDM;

// Rules shared by the effect-kind and establishment editors.
namespace ReferenceRules {

// The largest NO_ORD of the table plus 10 (10 when empty), kept within limit.
int NextOrderNumber(TDM &dm, const QString &table, int limit);
// Whether another row of the table has this label in that column, ignoring case
// (in Inserting excludeId is -1).
bool LabelTaken(TDM &dm, const QString &table, const QString &idColumn, const QString &column, const QString &text, int excludeId);

// The label checks of effect kinds and establishments, in their order: at
// least one label, then each label free in its own column. Nothing when they pass.
struct LabelRefusal
{
    QString message;
    bool arabicField;
};
std::optional<LabelRefusal> CheckLabels(TDM &dm, const QString &table, const QString &idColumn, const QString &french,
                                        const QString &arabic, int excludeId);

// The effect categories by their Arabic label, each item holding its ID_TYPE;
// the choice (by id) is kept when it still exists.
void LoadCategories(TDM &dm, QComboBox *box);

} // namespace ReferenceRules
