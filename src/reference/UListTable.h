/*
 * Declares the generic id-and-label list window; the filter typed in the grid is kept in m_filter
 * and read back through filterText.
 */
#pragma once

#include "UBaseForms.h"

// Generic editor of a table made of an id and one label: the list.
class TfrmListTable : public TListWindow
{
    Q_OBJECT
public:
    TfrmListTable(TDM &dm, AppState &state, const QString &object, const QString &table, const QString &idColumn,
                  const QString &labelColumn, const QString &title, QWidget *parent = nullptr);

    // Points at the base window's btnModif once the constructor has run.
    QPushButton *btnEdit = nullptr;
    const QString &filterText() const { return m_filter; }
    void DeleteRow() override;

protected:
    void openRecord(int id) override;
    void filterRows(fb::ResultSet &rows) const override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setFilter(const QString &text);
    QString m_object, m_table, m_idColumn, m_labelColumn, m_title;
    QString m_filter;
};
