/*
 * Gathers the transfer cards of a period: one card per destination establishment, listing the
 * detainees transferred there, the amount of their transfer expense and their effects. Three reads
 * fill the cards in order: the cards themselves, then their detainee lines through cardOf, then
 * the effects through lineOf. Each read needs the index built by the one before it.
 */
#include "TransferCards.h"

#include "UDM.h"

#include <QHash>
#include <QMap>

Money TransferCard::total() const
{
    Money t;
    // An empty card totals 0.
    for (const CardLine &l : lines)
        t += l.amount;
    return t;
}

namespace TransferCards {

std::vector<TransferCard> read(TDM &dm, const QDate &start, const QDate &end, int establishment)
{
    // An establishment of 0 or below means every destination of the period.
    const bool one = establishment > 0;
    const QString transfers = QStringLiteral(" S.TYPE_OUT = 1 AND S.DATE_OUT BETWEEN :D1 AND :D2") + (one ? QStringLiteral(" AND S.ID_ETAB = :E") : QString());
    fb::Params params{{QStringLiteral("D1"), start}, {QStringLiteral("D2"), end}};
    if (one)
        params.push_back({QStringLiteral("E"), establishment});
    const auto rows = [&](const QString &sql, const fb::Params &p) {
        fb::Query q(dm.MAIN_DB, sql);
        q.bind(p);
        return q.fetchAll();
    };

    // The cards: the chosen establishment, or every destination of the period.
    std::vector<TransferCard> cards;
    // With one establishment, its card comes from T_ETAB even when it has no transfer in the
    // period, and it then stays empty. With every destination, the cards are ordered by their
    // label.
    const fb::ResultSet heads =
        one ? rows(QStringLiteral("SELECT ID_ETAB, LIBELLE_AR FROM T_ETAB WHERE ID_ETAB=:E"), {{QStringLiteral("E"), establishment}})
            : rows(QStringLiteral("SELECT DISTINCT S.ID_ETAB, E.LIBELLE_AR FROM F_SORTIE S LEFT JOIN T_ETAB E ON E.ID_ETAB = S.ID_ETAB WHERE")
                       + transfers + QStringLiteral(" ORDER BY 2"),
                   params);
    QHash<int, size_t> cardOf;
    for (const auto &row : heads.rows) {
        TransferCard c;
        c.establishment = row[0].toInt();
        // A destination deleted since keeps its card.
        c.label = row[1].isNull() ? QStringLiteral("-") : row[1].toString().trimmed();
        cardOf.insert(c.establishment, cards.size());
        cards.push_back(c);
    }
    // A card of a deleted destination comes last.
    std::stable_sort(cards.begin(), cards.end(), [](const TransferCard &a, const TransferCard &b) {
        return (a.label == QLatin1String("-")) < (b.label == QLatin1String("-"));
    });
    // Rebuilt because the sort moved the cards, so the indexes taken before it no longer match.
    cardOf.clear();
    for (size_t i = 0; i < cards.size(); ++i)
        cardOf.insert(cards[i].establishment, i);

    // Their detainees with the money each takes.
    const fb::ResultSet detainees = rows(
        QStringLiteral("SELECT S.ID_ETAB, S.ID_DET, D.NO_ECROU, D.NOM_AR, "
                       "(SELECT FIRST 1 P.MONTANT FROM F_DEPENSE P WHERE P.ID_DET = S.ID_DET AND P.TYPE_DEP = 7 ORDER BY P.ID_DEP) "
                       "FROM F_SORTIE S LEFT JOIN T_DETENU D ON D.ID_DET = S.ID_DET WHERE")
            + transfers + QStringLiteral(" ORDER BY D.NO_ECROU"),
        params);
    QHash<int, std::pair<size_t, size_t>> lineOf; // detainee → card, line
    for (const auto &row : detainees.rows) {
        // A line is made only under a card found above; any other row is skipped.
        const auto card = cardOf.find(row[0].toInt());
        if (card == cardOf.end())
            continue;
        CardLine l;
        l.detainee = row[1].toInt();
        l.number = row[2].toString().trimmed();
        l.name = row[3].toString().trimmed();
        // The amount is his first type-7 expense by ID_DEP, or 0 when he has none.
        l.amount = row[4].isNull() ? Money() : row[4].toMoney();
        lineOf.insert(l.detainee, {*card, cards[*card].lines.size()});
        cards[*card].lines.push_back(l);
    }

    // Their effects, in the order they were deposited.
    const fb::ResultSet effects = rows(QStringLiteral("SELECT F.ID_DET, F.QTE, T.LIBELLE_AR FROM F_EFFET F JOIN F_SORTIE S ON S.ID_DET = F.ID_DET "
                                                      "LEFT JOIN T_EFFET T ON T.ID_EFFET = F.ID_EFFET WHERE")
                                           + transfers + QStringLiteral(" ORDER BY F.ID_DET, F.NUM"),
                                       params);
    for (const auto &row : effects.rows) {
        const auto at = lineOf.find(row[0].toInt());
        if (at == lineOf.end())
            continue;
        // Worked example: a quantity of 2 of a kind labelled X adds "2 X", and a quantity of 1
        // adds "X" alone, each followed by five spaces. Rows come in NUM order, the order add gave
        // them.
        const QString quantity = row[1].toString();
        const QString label = row[2].isNull() ? QStringLiteral("-") : row[2].toString().trimmed();
        cards[at->first].lines[at->second].effects +=
            (quantity == QLatin1String("1") ? label : quantity + QLatin1Char(' ') + label) + QStringLiteral("     ");
    }
    return cards;
}

} // namespace TransferCards
