/*
 * Label and ordering rules for the effect-kind and establishment record windows, each answered by
 * a query on dm.MAIN_DB. CheckLabels runs the emptiness check and then two LabelTaken lookups, and
 * returns the first failure with the field to blame. NextOrderNumber proposes the following
 * NO_ORD. LoadCategories refills a combo box from T_TYPE_EFFET and keeps the earlier choice.
 */
#include "ReferenceRules.h"

#include "SqlText.h"
#include "UDM.h"

#include <QComboBox>

namespace ReferenceRules {

int NextOrderNumber(TDM &dm, const QString &table, int limit)
{
    const fb::Value max = dm.MAIN_DB.selectValue(QStringLiteral("SELECT MAX(NO_ORD) FROM ") + fb::sqlName(table));
    // With a limit of 2000, a max of 40 gives 50, and a max of 1995 gives 2005, cut to 2000; at
    // the top every call returns the limit again.
    const int next = max.isNull() ? 10 : max.toInt() + 10;
    return std::min(next, limit);
}

bool LabelTaken(TDM &dm, const QString &table, const QString &idColumn, const QString &column, const QString &text, int excludeId)
{
    // The LIBELLE text goes through fb::ascii and other columns are compared as typed; both are
    // uppercased to match UPPER(column).
    const bool ascii = column == QLatin1String("LIBELLE");
    const fb::Value wanted = ascii ? fb::ascii(text.toUpper()) : fb::Value(text.toUpper());
    // excludeId skips the row being edited so its own unchanged label is not a clash.
    return dm.MAIN_DB
               .selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(%2)=:TEXT AND %3<>:ID")
                                .arg(fb::sqlName(table), fb::sqlName(column), fb::sqlName(idColumn)),
                            {{"TEXT", wanted}, {"ID", excludeId}})
               .toInt()
           > 0;
}

std::optional<LabelRefusal> CheckLabels(TDM &dm, const QString &table, const QString &idColumn, const QString &french,
                                        const QString &arabic, int excludeId)
{
    if (french.isEmpty() && arabic.isEmpty())
        return LabelRefusal{QStringLiteral("La présence, d'au moins, un libellé est obligatoire !"), false};
    // French is checked before Arabic, so when both clash only the French refusal is returned.
    if (!french.isEmpty() && LabelTaken(dm, table, idColumn, QStringLiteral("LIBELLE"), french, excludeId))
        return LabelRefusal{QStringLiteral("Le libelle en français existe déjà. Veuillez vérifier SVP !"), false};
    if (!arabic.isEmpty() && LabelTaken(dm, table, idColumn, QStringLiteral("LIBELLE_AR"), arabic, excludeId))
        return LabelRefusal{QStringLiteral("Le libelle en arabe existe déjà. Veuillez vérifier SVP !"), true};
    return std::nullopt;
}

void LoadCategories(TDM &dm, QComboBox *box)
{
    // The choice is kept by id, not position: findData gives -1 after the refill when that id is
    // gone or nothing was chosen, leaving no selection.
    const int chosen = box->currentIndex() >= 0 ? box->currentData().toInt() : -1;
    box->clear();
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT * FROM T_TYPE_EFFET ORDER BY LIBELLE_AR"));
    const fb::ResultSet rs = q.fetchAll();
    const int label = rs.indexOf(QStringLiteral("LIBELLE_AR"));
    const int id = rs.indexOf(QStringLiteral("ID_TYPE"));
    for (const auto &row : rs.rows)
        box->addItem(row[size_t(label)].toString(), row[size_t(id)].toInt());
    box->setCurrentIndex(box->findData(chosen));
}

} // namespace ReferenceRules
