/*
 * Record window for the establishments of T_ETAB, using the same TRecordWindow hooks as the effect
 * window but with no order editor. Every insert or update computes NO_ORD through nextOrder, which
 * places the saved row after all others and renumbers the table when the next number would pass
 * the SMALLINT limit. checks applies the shared label rules after cutting the French label to 60
 * characters.
 */
#include "UEtab.h"

#include "AppState.h"
#include "ReferenceRules.h"
#include "UDM.h"
#include "UHelpers.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {
constexpr int kOrderLimit = 32767; // NO_ORD is a SMALLINT
}

TfrmEtab::TfrmEtab(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmEtab"));
    setWindowTitle(QStringLiteral("Etablissements"));
    sql = QStringLiteral("SELECT * FROM T_ETAB ORDER BY LIBELLE");
    idField = QStringLiteral("ID_ETAB");
    generator = QStringLiteral("GEN_ID_TABLE");
    inUseSql = QStringLiteral("SELECT ID_ETAB FROM T_DETENU WHERE ID_ETAB=:ID_ETAB");
    // \r splits the message onto two lines.
    inUseRefusal = QStringLiteral("Cet établissement est déjà utilisé !\rSuppression impossible.");
    deleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer cet établissement ?");
    deleteSql = QStringLiteral("DELETE FROM T_ETAB WHERE ID_ETAB=:ID_ETAB");
    auto *panel = new QWidget(this);
    edLib = new QLineEdit(panel);
    edLib->setObjectName(QStringLiteral("edLib"));
    edLib->setMaxLength(60);
    edLibA = new QLineEdit(panel);
    edLibA->setObjectName(QStringLiteral("edLibA"));
    edLibA->setMaxLength(40);
    MakeArabicField(edLibA);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Libellé : "), edLib);
    form->addRow(QStringLiteral("Libellé en arabe : "), edLibA);
    layoutWindow(panel);
    resize(560, 170);
}

void TfrmEtab::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    edLib->setText(row[size_t(rows.indexOf(QStringLiteral("LIBELLE")))].toString());
    edLibA->setText(row[size_t(rows.indexOf(QStringLiteral("LIBELLE_AR")))].toString());
}

void TfrmEtab::clearFields()
{
    edLib->clear();
    edLibA->clear();
}

bool TfrmEtab::checks()
{
    // The label is not uppercased here, yet LabelTaken compares in uppercase, so labels differing
    // only by case still clash.
    edLib->setText(edLib->text().left(60));
    const auto refusal = ReferenceRules::CheckLabels(dm(), QStringLiteral("T_ETAB"), idField, edLib->text(), edLibA->text(),
                                                     mode() == Editing ? shownId : -1);
    if (refusal)
        return refuse(refusal->message, refusal->arabicField ? edLibA : edLib);
    return true;
}

int TfrmEtab::nextOrder()
{
    // Each save moves the establishment to the end; when the numbers reach
    // the column's limit, the establishments are numbered again by 10 in
    // their present order, within the same transaction.
    const fb::Value max = dm().MAIN_DB.selectValue(QStringLiteral("SELECT MAX(NO_ORD) FROM T_ETAB"));
    // Example: a max of 32760 gives 32770, over the limit, so rows are renumbered 10, 20, … in
    // order (ties by id), including the row now being saved.
    if (!max.isNull() && max.toInt() + 10 > kOrderLimit) {
        fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_ETAB FROM T_ETAB ORDER BY NO_ORD, ID_ETAB"));
        const fb::ResultSet rs = q.fetchAll();
        int n = 0;
        // n += 10 runs before binding, so the first row gets 10.
        for (const auto &row : rs.rows)
            dm().MAIN_DB.execute(QStringLiteral("UPDATE T_ETAB SET NO_ORD=:N WHERE ID_ETAB=:ID"), {{"N", n += 10}, {"ID", row[0]}});
    }
    // Without renumbering, max+10 stays within the limit, and an empty table gives 10.
    return ReferenceRules::NextOrderNumber(dm(), QStringLiteral("T_ETAB"), kOrderLimit);
}

void TfrmEtab::insertRow(int id)
{
    // LIBELLE is stored through fb::ascii, the form LabelTaken compares against.
    const fb::Value label = fb::ascii(edLib->text());
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB       (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES(:ID_ETAB, :NO_ORD, "
                                        ":LIBELLE, :LIBELLE_AR)"),
                         {{"ID_ETAB", id}, {"NO_ORD", nextOrder()}, {"LIBELLE", label}, {"LIBELLE_AR", edLibA->text()}});
}

void TfrmEtab::updateRow(int id)
{
    const fb::Value label = fb::ascii(edLib->text());
    dm().MAIN_DB.execute(QStringLiteral("UPDATE T_ETAB SET        NO_ORD=:NO_ORD,        LIBELLE=:LIBELLE,        "
                                        "LIBELLE_AR=:LIBELLE_AR WHERE ID_ETAB=:ID_ETAB"),
                         {{"ID_ETAB", id}, {"NO_ORD", nextOrder()}, {"LIBELLE", label}, {"LIBELLE_AR", edLibA->text()}});
}
