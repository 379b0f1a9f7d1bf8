/*
 * Declares the generic id-and-label record window that TfrmListTable opens; it keeps the table and
 * column names as returned by fb::sqlName for its SQL.
 */
#pragma once

#include "UBaseForms.h"

class QLineEdit;

// Generic editor of a table made of an id and one label: the record window.
class TfrmTable : public TRecordWindow
{
    Q_OBJECT
public:
    TfrmTable(TDM &dm, AppState &state, const QString &object, const QString &table, const QString &idColumn,
              const QString &labelColumn, const QString &title, QWidget *parent = nullptr);
    QLineEdit *edLib = nullptr;

protected:
    void displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row) override;
    void clearFields() override;
    QWidget *focusOnAdd() const override;
    QWidget *focusOnEdit() const override;
    QList<QWidget *> fields() const override;
    bool checks() override;
    void insertRow(int id) override;
    void updateRow(int id) override;

private:
    // Unicode text for _AR columns, ASCII for the others.
    fb::Value labelValue() const;
    QString m_table, m_idColumn, m_labelColumn;
};
