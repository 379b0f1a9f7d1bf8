#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

#include <vector>

class TDM;

// The handover cards of the detainees transferred out over a period: one per
// establishment of destination, its detainees with the money and the
// effects each takes.
struct CardLine
{
    int detainee = -1;
    QString number;
    QString name;
    Money amount;    // his transfer expense (the first of type 7), 0 without one
    QString effects; // "2 label", or the label alone for one, each followed by five spaces
};

struct TransferCard
{
    int establishment = -1;
    QString label; // "-" when the destination was deleted since
    std::vector<CardLine> lines;
    Money total() const;
};

namespace TransferCards {

// establishment 0 or less: every destination with transfers in the period,
// in the order of their Arabic labels. Three statements whatever the count.
std::vector<TransferCard> read(TDM &dm, const QDate &start, const QDate &end, int establishment);

} // namespace TransferCards
