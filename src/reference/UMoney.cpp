/*
 * Edits one T_MONEY row: a note or coin type, a value and a label. The base record window is
 * driven through these overrides; checks refuses a missing type, a value outside 1 to ValueLimit
 * and a type and value pair already used by another row, and values builds the parameters that
 * both insertRow and updateRow bind.
 */
#include "UMoney.h"

#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TfrmMoney::TfrmMoney(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmMoney"));
    setWindowTitle(QStringLiteral("Fiche monnaie"));
    accessObject = QStringLiteral("mnTypeMoney");
    sql = QStringLiteral("SELECT * FROM T_MONEY");
    idField = QStringLiteral("ID_MONEY");
    generator = QStringLiteral("GEN_ID_TABLE");
    navigator = false;
    savePromptText = QStringLiteral("Voulez-vous enregistrer les modifications apportées au vendeur ?");
    inUseSql = QStringLiteral("SELECT ID_MONEY FROM F_MONEY WHERE ID_MONEY=:ID_MONEY");
    inUseRefusal = QStringLiteral("Cette monnaie est déjà utilisée !\rSuppression impossible.");
    deleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer cette monnaie ?");
    deleteSql = QStringLiteral("DELETE FROM T_MONEY WHERE ID_MONEY=:ID_MONEY");
    btnMenu->setToolTip(QStringLiteral("Afficher le menu contextuel"));
    auto *panel = new QWidget(this);
    cmbTypeMoney = new QComboBox(panel);
    cmbTypeMoney->setObjectName(QStringLiteral("cmbTypeMoney"));
    // The combo index is the stored TYPE_MONEY: 0 for Billet, 1 for Pièce.
    cmbTypeMoney->addItems({QStringLiteral("Billet"), QStringLiteral("Pièce")});
    edValMoney = new QSpinBox(panel);
    edValMoney->setObjectName(QStringLiteral("edValMoney"));
    // The box allows up to 99999, so checks still has to hold the value to ValueLimit.
    edValMoney->setRange(0, 99999);
    edValMoney->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edLib = new QLineEdit(panel);
    edLib->setObjectName(QStringLiteral("edLib"));
    edLib->setMaxLength(40);
    ForceUpperCase(edLib);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Type de monnaie : "), cmbTypeMoney);
    form->addRow(QStringLiteral("Valeur : "), edValMoney);
    form->addRow(QStringLiteral("Libellé monnaie : "), edLib);
    layoutWindow(panel);
    resize(460, 190);
}

void TfrmMoney::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    cmbTypeMoney->setCurrentIndex(row[size_t(rows.indexOf(QStringLiteral("TYPE_MONEY")))].toInt());
    edValMoney->setValue(row[size_t(rows.indexOf(QStringLiteral("VAL_MONEY")))].toInt());
    edLib->setText(row[size_t(rows.indexOf(QStringLiteral("LIB_MONEY")))].toString());
}

void TfrmMoney::clearFields()
{
    // Index -1 leaves no type chosen, which checks refuses until one is picked.
    cmbTypeMoney->setCurrentIndex(-1);
    edValMoney->setValue(0);
    edLib->clear();
}

void TfrmMoney::setDefaults()
{
    // 1 is the smallest value that checks accepts.
    edValMoney->setValue(1);
}

QWidget *TfrmMoney::focusOnAdd() const
{
    return cmbTypeMoney;
}

QList<QWidget *> TfrmMoney::fields() const
{
    return {cmbTypeMoney, edValMoney, edLib};
}

bool TfrmMoney::checks()
{
    if (cmbTypeMoney->currentIndex() < 0)
        return refuse(QStringLiteral("Le type de monnaie est manquant !"), cmbTypeMoney, Msg::Warning);
    if (edValMoney->value() < 1)
        return refuse(QStringLiteral("La valeur de la monnaie est incorrecte !"), edValMoney, Msg::Warning);
    // For example, 40000 passes the spin box but is refused here.
    if (edValMoney->value() > ValueLimit)
        return refuse(QStringLiteral("La valeur de la monnaie ne peut pas dépasser %1 !").arg(ValueLimit), edValMoney, Msg::Warning);
    // The pair of type and value must be unique in T_MONEY; the label is not compared.
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_MONEY, TYPE_MONEY, VAL_MONEY FROM T_MONEY WHERE (TYPE_MONEY=:TYPE_MONEY) AND       "
                                             "(VAL_MONEY=:VAL_MONEY)"));
    q.bind({{"TYPE_MONEY", cmbTypeMoney->currentIndex()}, {"VAL_MONEY", edValMoney->value()}});
    q.exec();
    bool taken = false;
    // In Inserting mode any row with this type and value is a clash; when editing, only a row
    // whose ID_MONEY differs from shownId is, so saving a coin of 5 unchanged is accepted.
    while (q.next())
        taken = taken || mode() == Inserting || q.value(0).toInt() != shownId;
    if (taken)
        return refuse(QStringLiteral("Cette monnaie vendeur existe déjà !"), edValMoney, Msg::Warning);
    return true;
}

fb::Params TfrmMoney::values(int id) const
{
    // LIB_MONEY is trimmed and passed through fb::ascii; both insertRow and updateRow bind this
    // same set, ID_MONEY included.
    return {{"ID_MONEY", id},
            {"TYPE_MONEY", cmbTypeMoney->currentIndex()},
            {"VAL_MONEY", edValMoney->value()},
            {"LIB_MONEY", fb::ascii(edLib->text().trimmed())}};
}

void TfrmMoney::insertRow(int id)
{
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO T_MONEY       (ID_MONEY, TYPE_MONEY,        VAL_MONEY, LIB_MONEY) "
                                        "VALUES(:ID_MONEY, :TYPE_MONEY,        :VAL_MONEY, :LIB_MONEY)"),
                         values(id));
}

void TfrmMoney::updateRow(int id)
{
    dm().MAIN_DB.execute(QStringLiteral("UPDATE T_MONEY SET        TYPE_MONEY=:TYPE_MONEY,        VAL_MONEY=:VAL_MONEY,        "
                                        "LIB_MONEY=:LIB_MONEY WHERE ID_MONEY=:ID_MONEY"),
                         values(id));
}
