#pragma once

#include <QList>

class TDM;

// The personal effects a detainee holds (F_EFFET): one row per effect kind,
// numbered in the order of entry. Each function commits through the data
// module (its message shown when the commit is refused).
namespace EffectsHeld {

// Adds the kinds, in the given order, after the largest number already used
// (removed numbers are not reused), each with a quantity of 1. Kinds he
// already holds are skipped.
void add(TDM &dm, int detaineeId, const QList<int> &kinds);
// Removes his row of that kind.
void remove(TDM &dm, int detaineeId, int kind);
// The quantity of his row of that kind (1 to 32767).
void setQuantity(TDM &dm, int detaineeId, int kind, int quantity);

inline constexpr int MaxQuantity = 32767;

} // namespace EffectsHeld
