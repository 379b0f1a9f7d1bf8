/*
 * Declares the movement window shared by both accounts, configured by account and direction, plus
 * two thin subclasses that fix the account to the cash box or the treasury and leave the direction
 * to the caller.
 */
#pragma once

#include "UBaseForms.h"

#include "Treasury.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TMoneyEdit;
class TMoneyGrid;

// The deposits or the withdrawals of one of the establishment's accounts, one
// movement at a time. The cash box counts each one in notes and coins.
class TfrmRetrait_Verse : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmRetrait_Verse(TDM &dm, AppState &state, int account, int direction, QWidget *parent = nullptr);

    QLabel *lTypeMvt = nullptr;
    QLineEdit *edDateMvt = nullptr;
    QToolButton *btnCalend = nullptr;
    TMoneyEdit *edMontant = nullptr;
    QLineEdit *edNota = nullptr;
    QLabel *lTotal = nullptr;       // cash box only
    TMoneyGrid *grdMoney = nullptr; // cash box only

    int account() const { return m_account; }
    int direction() const { return m_direction; }
    // "Versement" or "Retrait"
    QString word() const;

protected:
    void prepare() override;
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    void setDefaults() override;
    QWidget *focusOnAdd() const override;
    QWidget *focusOnEdit() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;
    void deleteRow(int id) override;
    bool editAllowed() override;
    fb::Params recordParams() const override;
    void applyControlRule() override;

private:
    // Collects the date, the amount (zero when empty) and the trimmed notes for Movements to
    // insert or update.
    MovementEntry entry() const;
    // Saves the grid's counts under the movement id; it does nothing when there is no grid.
    void writeBreakdown(int id);

    // Both are fixed at construction and select the query filter, the access menu item, the titles
    // and whether a money grid exists.
    int m_account;
    int m_direction;
};

// The cash-box window, the only variant that counts notes and coins.
class TfrmRetrait_Verse_C : public TfrmRetrait_Verse
{
    Q_OBJECT
public:
    TfrmRetrait_Verse_C(TDM &dm, AppState &state, int direction, QWidget *parent = nullptr)
        : TfrmRetrait_Verse(dm, state, Accounts::CashBox, direction, parent) {}
};

// The treasury window: amounts are typed in without any counting grid.
class TfrmRetrait_Verse_T : public TfrmRetrait_Verse
{
    Q_OBJECT
public:
    TfrmRetrait_Verse_T(TDM &dm, AppState &state, int direction, QWidget *parent = nullptr)
        : TfrmRetrait_Verse(dm, state, Accounts::Treasury, direction, parent) {}
};
