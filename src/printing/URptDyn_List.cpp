/*
 * Builds a printable list report from a QTableView's visible columns and shows it in the preview.
 * buildLayout reads the grid once: column order, widths, and the alignment, font and colour of the
 * first row. From these it makes three bands: a page header (establishment name, title, column
 * titles on a grey strip), a detail band, and a footer with a rule and page number. The detail
 * elements fetch each row's text and font from the grid's model at print time. report() builds the
 * layout on its first call, then writes the current title into the report and into the header's
 * title element.
 */
#include "URptDyn_List.h"

#include "AppState.h"
#include "UPreview.h"
#include "UiServices.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>

TfrmRptDyn_List::TfrmRptDyn_List(QTableView *grid)
    : m_grid(grid)
{
}

const rpt::Report &TfrmRptDyn_List::report()
{
    // The layout is built only on the first call; later calls reuse it and only refresh the two
    // title places below.
    if (!m_built)
        buildLayout();
    m_report.title = lTitle;
    // The title label of the page header.
    if (rpt::Band *header = m_report.band(rpt::Band::PageHeader))
        header->elements[1].text = lTitle;
    return m_report;
}

void TfrmRptDyn_List::buildLayout()
{
    m_built = true;
    QAbstractItemModel *model = m_grid->model();
    const QHeaderView *header = m_grid->horizontalHeader();
    rpt::Report &r = m_report;
    r.marginsMm = QMarginsF(8, 5, 10, 5);
    // With no model the row count is zero and the column loop below stops at once, leaving a
    // header with no column titles and an empty detail band.
    r.rowCount = model ? model->rowCount() : 0;

    // The visible columns in the grid's order.
    std::vector<int> columns;
    // Visual positions walk the header in displayed order, and logicalIndex maps each back to its
    // model column; hidden and zero-width columns are left out.
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical) && m_grid->columnWidth(logical) > 0)
            columns.push_back(logical);
    }
    double total = 0, fontHeight = 0;
    for (const int c : columns) {
        total += m_grid->columnWidth(c);
        // Only the first row's font is read (the grid font when it has none or there are no rows);
        // the tallest column font sets the detail height shared by every row.
        const QVariant f = r.rowCount > 0 ? model->index(0, c).data(Qt::FontRole) : QVariant();
        const QFont font = rpt::reportFont(f.canConvert<QFont>() ? f.value<QFont>() : m_grid->font());
        fontHeight = std::max(fontHeight, QFontMetricsF(font).height());
    }
    // Landscape is chosen when the summed grid widths exceed the band width; the width is read
    // again after that change.
    if (total > r.bandWidth())
        r.orientation = QPageLayout::Landscape;
    const double width = r.bandWidth();
    // Wider than even a landscape band: the whole layout is scaled to its width.
    const double needed = 12 + total + 10 * std::max(0.0, double(columns.size()) - 1);
    // needed is the 12-pixel indent, the columns and a 10-pixel gap between each pair: three
    // 300-wide columns give 12+900+20=932, and a 760 band gives scale ≈ 0.815.
    const double scale = needed > width ? width / needed : 1.0;
    const auto scaled = [scale](QFont f) {
        // Fonts shrink by the layout's scale but never below 6 pixels.
        if (scale < 1.0)
            f.setPixelSize(std::max(6, int(f.pixelSize() * scale)));
        return f;
    };
    fontHeight *= scale;

    rpt::Band head;
    head.type = rpt::Band::PageHeader;
    // The header stacks the establishment (0–18), the title (18–40) and the grey strip (44–66)
    // that holds the column titles at 47–63, all within 68.
    head.height = 68;
    rpt::Element establishment;
    establishment.rect = QRectF(0, 0, width, 18);
    establishment.text = appState().EstablishmentName;
    establishment.font = rpt::font(QStringLiteral("Liberation Sans"), 10, true);
    head.elements.push_back(establishment);
    // The title text stays empty here; report() fills it.
    rpt::Element title;
    title.rect = QRectF(0, 18, width, 22);
    title.font = rpt::font(QStringLiteral("DejaVu Sans"), 12, true, false, true);
    title.align = Qt::AlignHCenter | Qt::AlignVCenter;
    head.elements.push_back(title);
    // The title strip, behind the column titles.
    head.elements.push_back(rpt::box(QRectF(0, 44, width, 22), QColor(0xF2, 0xF2, 0xF2), Qt::transparent));

    rpt::Band detail;
    detail.type = rpt::Band::Detail;
    // Values sit at y 2 with height fontHeight+6, so the extra 10 leaves 2 below each row.
    detail.height = fontHeight + 10;
    detail.background = m_grid->viewport()->palette().color(QPalette::Base);
    // left advances by each scaled width plus a scaled 10 gap, the same terms as needed, so when
    // scaled the last column ends at the band width.
    double left = 12 * scale;
    for (const int c : columns) {
        const double w = m_grid->columnWidth(c) * scale;
        const QVariant a = r.rowCount > 0 ? model->index(0, c).data(Qt::TextAlignmentRole) : QVariant();
        // The first row's alignment applies to the whole column; its title keeps only the
        // horizontal part and is always centred vertically.
        const Qt::Alignment align = a.isValid() ? Qt::Alignment(a.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        rpt::Element t;
        t.rect = QRectF(left, 47, w, 16);
        t.text = model->headerData(c, Qt::Horizontal).toString().trimmed();
        t.font = scaled(rpt::font(QStringLiteral("Liberation Sans"), 8, true));
        t.align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        head.elements.push_back(t);
        rpt::Element v;
        v.rect = QRectF(left, 2, w, fontHeight + 6);
        v.align = align;
        v.wrap = true;
        // value and fontFor run for each printed row through ctx.row and hold the raw model
        // pointer, so the model must stay alive while the report is rendered.
        v.value = [model, c](const rpt::Context &ctx) { return model->index(ctx.row, c).data(Qt::DisplayRole).toString(); };
        const QFont gridFont = m_grid->font();
        v.fontFor = [model, c, gridFont, scaled](const rpt::Context &ctx) {
            const QVariant f = model->index(ctx.row, c).data(Qt::FontRole);
            return scaled(rpt::reportFont(f.canConvert<QFont>() ? f.value<QFont>() : gridFont));
        };
        // The first row's foreground colour is used for every row of the column.
        const QVariant colour = r.rowCount > 0 ? model->index(0, c).data(Qt::ForegroundRole) : QVariant();
        if (colour.canConvert<QBrush>())
            v.color = colour.value<QBrush>().color();
        detail.elements.push_back(v);
        left += w + 10 * scale;
    }

    rpt::Band foot;
    foot.type = rpt::Band::PageFooter;
    foot.height = 24;
    foot.elements.push_back(rpt::rule(QRectF(0, 2, width, 0)));
    foot.elements.push_back(rpt::pageNumber(QRectF(0, 4, width, 18), rpt::Element().font, Qt::AlignHCenter | Qt::AlignVCenter));

    // Bands are ordered header, detail, footer.
    r.bands = {head, detail, foot};
}

void PrintGridAsList(QTableView *grid, const QString &defaultTitle)
{
    const std::optional<QString> typed =
        ui().inputText(QStringLiteral("Impression"), QStringLiteral("Tapez le titre du rapport SVP"), defaultTitle);
    TfrmRptDyn_List list(grid);
    // Cancel gives nullopt and keeps defaultTitle; an accepted empty text gives an empty title.
    list.lTitle = typed ? *typed : defaultTitle;
    // report() returns a reference into the local list, which is still alive because PreviewReport
    // returns only once the preview is closed.
    PreviewReport(list.report(), grid->window());
}
