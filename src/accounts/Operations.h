#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TDM;

// Receipts (F_RECETTE) and expenses (F_DEPENSE) of a detainee's account,
// entered by hand. The detainee's balance is moved by the database triggers.
struct OperationKind
{
    bool expense;
    const char *table;     // F_DEPENSE / F_RECETTE
    const char *idColumn;  // ID_DEP / ID_REC
    const char *typeColumn;
    const char *dateColumn;
    const char *timeColumn;

    static const OperationKind &Receipts();
    static const OperationKind &Expenses();

    QString column(const char *name) const { return QLatin1String(name); }
    const QStringList &labels() const;
    QString label(int code) const { return labels().value(code); }
    // Rows other parts of the program own: neither changed nor deleted here
    // (expenses of the canteen, of an exit, of a transfer; entry and carry receipts).
    bool isProtected(int code) const;
    // What may be added by hand: a row another part owns would pass for one
    // of its own (an exit, an opening balance); the canteen keeps its Add.
    bool addAllowed(int code) const;
    QString editRefusal() const;
    QString deleteRefusal() const;
    // The menu item whose rights govern the sheet of that type (its listing's
    // for the types without an item of their own).
    QString menuObject(int code) const;
    QString noun() const { return expense ? QStringLiteral("dépense") : QStringLiteral("recette"); }
};

struct OperationEntry
{
    int detainee = -1;
    QDate date;
    Money amount;
    QString note;
};

// Each function writes in the caller's transaction and commits nothing.
namespace Operations {

// A new row of that type (expenses: MM = NUM = -1, a hand-entered row).
void insert(TDM &dm, const OperationKind &kind, int id, int code, const OperationEntry &entry);
// The row of that id and type, only when it is the only one: ids of
// receipts are not unique (carries of a year closed twice reuse them); an
// AppError says so and nothing is changed.
void update(TDM &dm, const OperationKind &kind, int id, int code, const OperationEntry &entry);
void remove(TDM &dm, const OperationKind &kind, int id, int code);

// Whether the detainee has left (an exit is recorded).
bool detaineeHasLeft(TDM &dm, int detainee);

} // namespace Operations
