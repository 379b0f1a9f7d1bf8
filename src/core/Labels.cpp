/*
 * Fixed label lists, built once on first use and returned by reference. French day, month and
 * abbreviation names are literal strings. The Arabic month names are decoded from code page 1256
 * byte lists through Cp1256, which relies on iconv offering that conversion. The expense and
 * receipt type labels are indexed lists of eight entries each.
 */
#include "Labels.h"

#include "Cp1256.h"

namespace {

// The byte list is copied unchanged into a QByteArray and then decoded. If iconv cannot open the
// conversion, Cp1256::toUnicode throws a runtime error.
QString fromCp1256(std::initializer_list<unsigned char> bytes)
{
    QByteArray raw;
    for (unsigned char b : bytes)
        raw.append(char(b));
    return Cp1256::toUnicode(raw);
}

} // namespace

namespace Labels {

const QStringList &DayNames()
{
    // Index 0 is Sunday and index 6 is Saturday.
    static const QStringList names{QStringLiteral("Dimanche"), QStringLiteral("Lundi"), QStringLiteral("Mardi"),
                                   QStringLiteral("Mercredi"), QStringLiteral("Jeudi"), QStringLiteral("Vendredi"),
                                   QStringLiteral("Samedi")};
    return names;
}

const QStringList &MonthNames()
{
    // Index 0 is January, so a month number m is read at m - 1.
    static const QStringList names{QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars"),
                                   QStringLiteral("Avril"), QStringLiteral("Mai"), QStringLiteral("Juin"),
                                   QStringLiteral("Juillet"), QStringLiteral("Août"), QStringLiteral("Septembre"),
                                   QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return names;
}

const QStringList &MonthAbbreviations()
{
    // Upper case without accents, in the same January-first order as MonthNames.
    static const QStringList names{QStringLiteral("JANV"), QStringLiteral("FEVR"), QStringLiteral("MARS"),
                                   QStringLiteral("AVRIL"), QStringLiteral("MAI"), QStringLiteral("JUIN"),
                                   QStringLiteral("JUIL"), QStringLiteral("AOUT"), QStringLiteral("SEPT"),
                                   QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    return names;
}

const QStringList &ArabicMonthNames()
{
    // Twelve entries, in the same order as MonthNames. If a decode throws, the static is left
    // uninitialised and the next call tries again, as C++ requires for a throwing initialiser.
    static const QStringList names{
        fromCp1256({0xCC, 0xC7, 0xE4, 0xDD, 0xED}),
        fromCp1256({0xDD, 0xED, 0xDD, 0xD1, 0xED, 0xFD}),
        fromCp1256({0xE3, 0xDC, 0xDC, 0xC7, 0xD1, 0xD3}),
        fromCp1256({0xC3, 0xDD, 0xD1, 0xED, 0xDC, 0xE1}),
        fromCp1256({0xE3, 0xDC, 0xDC, 0xDC, 0xC7, 0xED}),
        fromCp1256({0xCC, 0xDC, 0xDC, 0xE6, 0xC7, 0xE4}),
        fromCp1256({0xCC, 0xE6, 0xED, 0xE1, 0xED, 0xC9}),
        fromCp1256({0x20, 0xC3, 0x20, 0xE6, 0x20, 0xCA}),
        fromCp1256({0xD3, 0xC8, 0xCA, 0xE3, 0xC8, 0xD1}),
        fromCp1256({0xC3, 0xDF, 0xCA, 0xE6, 0xC8, 0xD1}),
        fromCp1256({0xE4, 0xE6, 0xDD, 0xE3, 0xC8, 0xD1}),
        fromCp1256({0xCF, 0xED, 0xD3, 0xE3, 0xC8, 0xD1}),
    };
    return names;
}

const QStringList &ExpenseTypeLabels()
{
    // Eight labels, whose position is their index.
    static const QStringList labels{QStringLiteral("Télégramme"),       QStringLiteral("Visite médicale"),
                                    QStringLiteral("Sortie Permission"), QStringLiteral("Achat de journaux"),
                                    QStringLiteral("Cantine"),           QStringLiteral("Dép. Diverses "),
                                    QStringLiteral("Dép. de Sortie"),    QStringLiteral("Dép. de transfert")};
    return labels;
}

const QStringList &ReceiptTypeLabels()
{
    // Eight entries, the last two empty.
    static const QStringList labels{QStringLiteral("Mandat"),
                                    QStringLiteral("Paiement Travaux"),
                                    QStringLiteral("Entrée Permission"),
                                    QStringLiteral("Recettes Diverses"),
                                    QStringLiteral("Recettes d'entrée"),
                                    QStringLiteral("Recettes de transfert"),
                                    QString(),
                                    QString()};
    return labels;
}

QString ArabicTownName()
{
    // Not cached: the bytes are decoded again on each call.
    return fromCp1256({0xCA, 0xED, 0xD2, 0xED, 0x20, 0xE6, 0xD2, 0xE6});
}

} // namespace Labels
