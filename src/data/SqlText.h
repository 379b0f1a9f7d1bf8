#pragma once

#include <QString>

namespace fb {

// Where the literal ('…', "…") or comment (-- …, /* … */) that starts at
// position i ends (one past its last character), or -1 when none starts there.
// An unterminated one runs to the end of the text.
int skipLiteralOrComment(const QString &sql, int i, bool *isComment = nullptr);

// A table, column or generator name put into SQL text: only the program's
// own names (letters, digits, "_", "$") pass; anything else raises an AppError.
const QString &sqlName(const QString &name);

} // namespace fb
