/*
 * Record window for one effect kind of T_EFFET, driven by TRecordWindow through the overridden
 * hooks. displayRow fills the editors from a fetched row, clearFields and setDefaults prepare a
 * new one, and checks validates before insertRow or updateRow write it. Both writes use the
 * parameters from values(). The category combo is filled from T_TYPE_EFFET and is refilled after
 * the "..." button's category list closes.
 */
#include "UEffet.h"

#include "AppState.h"
#include "ReferenceRules.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UListTable.h"
#include "UiServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

TfrmEffet::TfrmEffet(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmEffet"));
    setWindowTitle(QStringLiteral("Effets Personnels"));
    sql = QStringLiteral("SELECT * FROM T_EFFET ORDER BY NO_ORD");
    idField = QStringLiteral("ID_EFFET");
    generator = QStringLiteral("GEN_ID_TABLE");
    lastWhenMissing = true;
    inUseSql = QStringLiteral("SELECT ID_EFFET FROM F_EFFET WHERE ID_EFFET=:ID_EFFET");
    deleteSql = QStringLiteral("DELETE FROM T_EFFET WHERE ID_EFFET=:ID_EFFET");

    auto *panel = new QWidget(this);
    edNoOrd = new QSpinBox(panel);
    edNoOrd->setObjectName(QStringLiteral("edNoOrd"));
    // 2000 is also the limit given to NextOrderNumber in setDefaults, so the proposed number
    // always fits the spin box.
    edNoOrd->setRange(1, 2000);
    edNoOrd->setAlignment(Qt::AlignRight);
    edNoOrd->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cmbTypeEffet = new QComboBox(panel);
    cmbTypeEffet->setObjectName(QStringLiteral("cmbTypeEffet"));
    btnTypeEffet = new QToolButton(panel);
    btnTypeEffet->setObjectName(QStringLiteral("btnTypeEffet"));
    btnTypeEffet->setText(QStringLiteral("..."));
    edLibA = new QLineEdit(panel);
    edLibA->setObjectName(QStringLiteral("edLibA"));
    edLibA->setMaxLength(40);
    MakeArabicField(edLibA);
    edLib = new QLineEdit(panel);
    edLib->setObjectName(QStringLiteral("edLib"));
    edLib->setMaxLength(60);
    auto *category = new QHBoxLayout;
    category->addWidget(cmbTypeEffet, 1);
    category->addWidget(btnTypeEffet);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("N° d'ordre :  "), edNoOrd);
    form->addRow(QStringLiteral("Type d'effet : "), category);
    form->addRow(QStringLiteral("Libellé en arabe : "), edLibA);
    form->addRow(QStringLiteral("Libellé en franç.: "), edLib);
    layoutWindow(panel);
    resize(560, 230);

    connect(btnTypeEffet, &QToolButton::clicked, this, [this]() {
        TfrmListTable list(this->dm(), this->state(), QStringLiteral("mnTypeEffet"), QStringLiteral("T_TYPE_EFFET"),
                           QStringLiteral("ID_TYPE"), QStringLiteral("LIBELLE_AR"), QStringLiteral("Type d'effets"), this);
        // execModal returns once the category list closes; the combo is then refilled so added or
        // renamed categories appear, the choice kept by id.
        ui().execModal(&list);
        loadCategories();
    });
    loadCategories();
}

void TfrmEffet::loadCategories()
{
    ReferenceRules::LoadCategories(dm(), cmbTypeEffet);
}

void TfrmEffet::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    edNoOrd->setValue(v("NO_ORD").toInt());
    // A null category and the -1 that values() stores both look up -1; an id no longer in the
    // combo also leaves no selection.
    cmbTypeEffet->setCurrentIndex(cmbTypeEffet->findData(v("TYPE_EFFET").isNull() ? -1 : v("TYPE_EFFET").toInt()));
    edLibA->setText(v("LIBELLE_AR").toString());
    edLib->setText(v("LIBELLE").toString());
}

void TfrmEffet::clearFields()
{
    // 1 is the spin box's minimum.
    edNoOrd->setValue(1);
    cmbTypeEffet->setCurrentIndex(-1);
    edLibA->clear();
    edLib->clear();
}

void TfrmEffet::setDefaults()
{
    // Proposes the largest order number plus 10, or 10 for an empty table, capped at 2000.
    edNoOrd->setValue(ReferenceRules::NextOrderNumber(dm(), QStringLiteral("T_EFFET"), 2000));
}

QWidget *TfrmEffet::focusOnAdd() const
{
    return edLib;
}

QWidget *TfrmEffet::focusOnEdit() const
{
    return edLib;
}

QList<QWidget *> TfrmEffet::fields() const
{
    return {edNoOrd, cmbTypeEffet, btnTypeEffet, edLibA, edLib};
}

bool TfrmEffet::checks()
{
    // The French label is cut to 60 and uppercased in the field itself, so the saved text is what
    // the user sees.
    edLib->setText(edLib->text().left(60).toUpper());
    const auto refusal = ReferenceRules::CheckLabels(dm(), QStringLiteral("T_EFFET"), idField, edLib->text(), edLibA->text(),
                                                     mode() == Editing ? shownId : -1);
    if (refusal)
        return refuse(refusal->message, refusal->arabicField ? edLibA : edLib);
    return true;
}

fb::Params TfrmEffet::values(int id) const
{
    return {{"ID_EFFET", id},
            {"NO_ORD", edNoOrd->value()},
            {"TYPE_EFFET", cmbTypeEffet->currentIndex() >= 0 ? cmbTypeEffet->currentData().toInt() : -1},
            {"LIBELLE", fb::ascii(edLib->text())},
            {"LIBELLE_AR", edLibA->text()}};
}

void TfrmEffet::insertRow(int id)
{
    // Insert and update take the same parameters from values(id), bound by name.
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET       (ID_EFFET, NO_ORD, LIBELLE,        TYPE_EFFET, LIBELLE_AR) "
                                        "VALUES(:ID_EFFET, :NO_ORD, :LIBELLE,        :TYPE_EFFET, :LIBELLE_AR)"),
                         values(id));
}

void TfrmEffet::updateRow(int id)
{
    dm().MAIN_DB.execute(QStringLiteral("UPDATE T_EFFET SET       NO_ORD=:NO_ORD,       TYPE_EFFET=:TYPE_EFFET,       "
                                        "LIBELLE=:LIBELLE,       LIBELLE_AR=:LIBELLE_AR WHERE ID_EFFET=:ID_EFFET"),
                         values(id));
}
