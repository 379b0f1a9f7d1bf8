#pragma once

#include <QString>

#include <initializer_list>

namespace fb {

class Connection;

struct WorkColumn
{
    const char *name;
    const char *type; // a domain or a type, "CHAR(60) CHARACTER SET UTF8"
};

// A table the program fills for itself (a statement or a ledger per login):
// made when missing; one of another layout (other columns, or a text column
// that lost its character set) is dropped and made again. Commits what it
// changes.
void prepareWorkTable(Connection &db, const QString &table, std::initializer_list<WorkColumn> columns);

} // namespace fb
