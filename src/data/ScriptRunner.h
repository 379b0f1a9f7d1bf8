#pragma once

#include <QString>
#include <QStringList>

namespace fb {

class Connection;

// Splits a script into statements: ";" ends a statement unless "SET TERM"
// changed the terminator; literals, quoted names and comments are respected.
QStringList splitScript(const QString &script);

// Runs every statement of the script on the connection's transaction, in order;
// a "COMMIT" statement commits. The first error is raised with its statement.
void runScript(Connection &db, const QString &script);

} // namespace fb
