#pragma once

#include "Report.h"

class QTableView;

// The list of a grid's rows, with the grid's own visible columns (titles,
// widths, alignment, fonts, colours), in the grid's order.
class TfrmRptDyn_List
{
public:
    explicit TfrmRptDyn_List(QTableView *grid);

    QString lTitle; // the report's title

    // The layout, built once from the grid, then the report with the title.
    const rpt::Report &report();
    bool layoutBuilt() const { return m_built; }

private:
    void buildLayout();

    QTableView *m_grid;
    rpt::Report m_report;
    bool m_built = false;
};

// Asks for the title ("Impression"; Cancel keeps the default one), then
// previews the grid's rows as a list.
void PrintGridAsList(QTableView *grid, const QString &defaultTitle);
