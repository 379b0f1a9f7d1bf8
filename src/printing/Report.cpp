/*
 * Implements the banded report engine: element builders, fonts in report units, the layout of
 * bands into pages, and the painting of pages to an image, a printer or a PDF. generate feeds a
 * private Layout with the title, page header, group header, detail, group footer, summary and page
 * footer bands in report order. Layout measures each band, which wrapped texts can make taller,
 * and opens a new page when the band does not fit. It then turns the band's elements into
 * PageItems placed at absolute positions on the page. Page-count placeholders are filled only once
 * every page exists. paintPage draws in report units, and pageImage, paintPages and writePdf scale
 * that unit to their device.
 */
#include "Report.h"

#include "Files.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace rpt {

Element text(const QRectF &rect, const QString &t, const QFont &font, Qt::Alignment align)
{
    Element e;
    e.rect = rect;
    e.text = t;
    e.font = font;
    e.align = align;
    return e;
}

Element box(const QRectF &rect, const QColor &fill, const QColor &frame)
{
    Element e;
    e.kind = Element::Box;
    e.rect = rect;
    e.fill = fill;
    e.frame = frame;
    return e;
}

Element rule(const QRectF &rect)
{
    Element e;
    e.kind = Element::Rule;
    e.rect = rect;
    return e;
}

Element verticalRule(double x)
{
    Element e;
    e.kind = Element::VRule;
    e.rect = QRectF(x, 0, 0, 0);
    return e;
}

Element pageNumber(const QRectF &rect, const QFont &font, Qt::Alignment align, const QString &format)
{
    Element e;
    e.kind = Element::PageNumber;
    e.rect = rect;
    e.font = font;
    e.align = align;
    e.pageFormat = format;
    return e;
}

QFont font(const QString &family, double points, bool bold, bool italic, bool underline)
{
    QFont f(family);
    // A size in pixels keeps the font in report units whatever the device: 9 points gives 9 × 96 /
    // 72 = 12 pixels, and a size that rounds to zero is held at 1.
    f.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QFont reportFont(const QFont &screenFont)
{
    QFont f = screenFont;
    // A font already sized in pixels is kept unchanged; one sized in points is converted, so 10
    // points becomes 13.33, rounded to 13 pixels.
    if (screenFont.pixelSize() <= 0)
        f.setPixelSize(std::max(1, int(std::lround(screenFont.pointSizeF() * 96.0 / 72.0))));
    return f;
}

Band *Report::band(Band::Type type)
{
    for (Band &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const Band *Report::band(Band::Type type) const
{
    for (const Band &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

QSizeF Report::pageSize() const
{
    // A4 in report units is about 793.7 × 1122.5; landscape swaps the two.
    const QSizeF a4(210 * UnitsPerMm, 297 * UnitsPerMm);
    return orientation == QPageLayout::Portrait ? a4 : a4.transposed();
}

double Report::bandWidth() const
{
    // With the default margins of 8 mm left and 10 mm right on portrait, 793.7 − 18 × 3.78 leaves
    // about 725.7 units.
    return pageSize().width() - (marginsMm.left() + marginsMm.right()) * UnitsPerMm;
}

QStringList Page::texts() const
{
    QStringList out;
    // Texts come back in the order place() appended them; boxes, lines and empty texts are
    // skipped.
    for (const PageItem &i : items)
        if (i.kind == PageItem::Text && !i.text.isEmpty())
            out << i.text;
    return out;
}

namespace {

QString textOf(const Element &e, const Context &c)
{
    // A computed value, when set, wins over the fixed text; fontOf follows the same rule for
    // fonts.
    return e.value ? e.value(c) : e.text;
}

QFont fontOf(const Element &e, const Context &c)
{
    return e.fontFor ? e.fontFor(c) : e.font;
}

double wrappedHeight(const QString &text, const QFont &f, double width)
{
    const QFontMetricsF m(f);
    // The very tall rectangle keeps the height from being limited, and the width is held at 1 or
    // more. Taking at least one line height gives even an empty text the room of a line.
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap, text);
    return std::max(r.height(), m.height());
}

// Holds the page set being built and the cursor y in page coordinates. top and bottom are the
// margin limits, and contentStart is y just after the title and page header, which tells whether
// the current page has any content band yet.
struct Layout
{
    const Report &report;
    const std::function<void(int)> &pageDone;
    PageSet set;
    double left = 0, top = 0, bottom = 0, width = 0, footerHeight = 0;
    double y = 0, contentStart = 0;
    bool open = false;
    // Records a page-number item whose format contains "%2" by page index and item index, so that
    // the count can be written in once all pages are known.
    struct Pending
    {
        size_t page, item;
        QString format;
    };
    std::vector<Pending> pageCounts;

    // A band is as tall as its design height or, if larger, any wrapped text's top plus its
    // wrapped height plus the room the design left below it. For example, with a band of 20 and an
    // element from 2 to 16 whose text wraps to 30, the band becomes 2 + 30 + 4 = 36.
    double heightOf(const Band &b, const Context &c) const
    {
        double h = b.height;
        for (const Element &e : b.elements)
            if (e.kind == Element::Text && e.wrap)
                h = std::max(h, e.rect.top() + wrappedHeight(textOf(e, c), fontOf(e, c), e.rect.width()) + (b.height - e.rect.bottom()));
        return h;
    }

    void place(const Band &b, Context c, double at, double h)
    {
        // The context is taken by value so the page number can be set; the count of pages so far
        // is the current 1-based page.
        c.page = int(set.pages.size());
        Page &page = set.pages.back();
        if (b.background.alpha() > 0) {
            PageItem box;
            box.kind = PageItem::Box;
            box.rect = QRectF(left, at, width, h);
            box.fill = b.background;
            page.items.push_back(box);
        }
        // What lies below a text that grew moves down with it.
        double growthLine = 1e9;
        for (const Element &e : b.elements)
            if (e.kind == Element::Text && e.wrap)
                growthLine = std::min(growthLine, e.rect.bottom());
        const double growth = h - b.height;
        for (const Element &e : b.elements) {
            QRectF r = e.rect;
            if (e.kind == Element::VRule)
                r.setBottom(h);
            else if (e.kind == Element::Text && e.wrap)
                r.setBottom(r.bottom() + growth);
            else if (growth > 0 && r.top() >= growthLine)
                r.translate(0, growth);
            if (b.rightToLeft)
                r.moveLeft(width - r.right());
            // Band coordinates become page coordinates only after mirroring, so the mirroring uses
            // the band width and not the page.
            r.translate(left, at);
            PageItem item;
            item.rect = r;
            item.color = e.color;
            item.fill = e.fill;
            item.frame = e.frame;
            item.frameWidth = e.frameWidth;
            item.align = e.align;
            // In a band read from the right, the element's start is its right side.
            if (b.rightToLeft && (e.align & (Qt::AlignLeft | Qt::AlignRight)))
                item.align = (e.align & ~Qt::AlignHorizontal_Mask) | ((e.align & Qt::AlignLeft) ? Qt::AlignRight : Qt::AlignLeft);
            item.wrap = e.wrap;
            item.rightToLeft = b.rightToLeft;
            switch (e.kind) {
            case Element::Text:
                item.kind = PageItem::Text;
                item.text = textOf(e, c);
                item.font = fontOf(e, c);
                break;
            case Element::PageNumber:
                item.kind = PageItem::Text;
                item.font = fontOf(e, c);
                // "%1" is filled now; "%2" stays in the text until generate knows the page count.
                item.text = QString(e.pageFormat).replace(QLatin1String("%1"), QString::number(c.page));
                if (e.pageFormat.contains(QLatin1String("%2")))
                    pageCounts.push_back({set.pages.size() - 1, page.items.size(), item.text});
                break;
            case Element::Box:
                item.kind = PageItem::Box;
                break;
            case Element::Rule:
            case Element::VRule:
                item.kind = PageItem::Line;
                item.frame = e.color;
                if (e.kind == Element::Rule)
                    item.rect = QRectF(r.topLeft(), QPointF(r.right(), r.top()));
                else
                    item.rect = QRectF(r.topLeft(), QPointF(r.left(), r.bottom()));
                break;
            }
            page.items.push_back(item);
        }
    }

    void startPage()
    {
        set.pages.emplace_back();
        open = true;
        y = top;
        Context c;
        c.rowCount = report.rowCount;
        // The title band is placed only on the first page, above the page header.
        if (set.pages.size() == 1)
            if (const Band *title = report.band(Band::Title)) {
                const double h = heightOf(*title, c);
                place(*title, c, y, h);
                y += h;
            }
        if (const Band *header = report.band(Band::PageHeader)) {
            const double h = heightOf(*header, c);
            place(*header, c, y, h);
            y += h;
        }
        // Bands placed before this point do not count as content when put decides whether a band
        // may move to a new page.
        contentStart = y;
    }

    void endPage()
    {
        // Returning on a closed page lets generate call endPage without first checking whether a
        // page is open.
        if (!open)
            return;
        if (const Band *footer = report.band(Band::PageFooter)) {
            Context c;
            c.rowCount = report.rowCount;
            // The footer sits at a fixed place above the bottom margin with its design height; put
            // keeps that space free on every page.
            place(*footer, c, bottom - footerHeight, footerHeight);
        }
        open = false;
        // pageDone is called with the number of pages finished so far.
        if (pageDone)
            pageDone(int(set.pages.size()));
    }

    void put(const Band *b, const Context &c)
    {
        // A band type the report does not define is passed as null and simply skipped.
        if (!b)
            return;
        if (!open)
            startPage();
        const double h = heightOf(*b, c);
        // A band that does not fit goes to a new page, unless the page holds
        // nothing yet (a band taller than a page is cut rather than looping).
        if (y + h > bottom - footerHeight && y > contentStart) {
            endPage();
            startPage();
        }
        place(*b, c, y, h);
        y += h;
    }
};

} // namespace

PageSet generate(const Report &report, const std::function<void(int)> &pageDone)
{
    // pageDone is held by reference; it refers to generate's own argument, which outlives the
    // Layout.
    Layout l{report, pageDone, {}};
    l.set.title = report.title;
    l.set.size = report.pageSize();
    // The layout's margins are zero because the report's margins are already part of every item's
    // position.
    l.set.layout = QPageLayout(QPageSize(QPageSize::A4), report.orientation, QMarginsF(0, 0, 0, 0));
    l.left = report.marginsMm.left() * UnitsPerMm;
    l.top = report.marginsMm.top() * UnitsPerMm;
    l.bottom = l.set.size.height() - report.marginsMm.bottom() * UnitsPerMm;
    l.width = report.bandWidth();
    if (const Band *footer = report.band(Band::PageFooter))
        l.footerHeight = footer->height;

    // The first page is opened before any row, so the title and header appear even when the report
    // has no rows.
    l.startPage();
    const Band *detail = report.band(Band::Detail);
    const Band *groupHeader = report.band(Band::GroupHeader);
    const Band *groupFooter = report.band(Band::GroupFooter);
    Context c;
    c.rowCount = report.rowCount;
    int first = 0;
    for (int row = 0; row < report.rowCount; ++row) {
        // A group starts wherever a row's key differs from the previous row's, so groupKey is
        // called more than once per row.
        if (report.groupKey && (row == 0 || report.groupKey(row) != report.groupKey(row - 1))) {
            if (row > 0) {
                // The context still holds the previous group's range when its footer is put, and
                // the page break follows that footer.
                l.put(groupFooter, c);
                l.endPage();
            }
            first = row;
            int last = row;
            const QString key = report.groupKey(row);
            // Equal keys are taken as adjacent: with keys A, A, B, row 0 gets groupFirst 0 and
            // groupLast 1.
            while (last + 1 < report.rowCount && report.groupKey(last + 1) == key)
                ++last;
            c.groupFirst = first;
            c.groupLast = last;
            c.row = row;
            l.put(groupHeader, c);
        }
        c.row = row;
        l.put(detail, c);
    }
    if (report.groupKey && report.rowCount > 0) {
        // The last group's footer is put after the loop and gets no page break, hence "each group
        // footer but the last".
        c.row = c.groupFirst;
        l.put(groupFooter, c);
    }
    // The summary sees no current row and the whole report as its range, 0 to rowCount − 1.
    c.row = -1;
    c.groupFirst = 0;
    c.groupLast = report.rowCount - 1;
    l.put(report.band(Band::Summary), c);
    // endPage only acts on an open page; opening one here makes sure the last page gets its footer
    // and its pageDone call.
    if (!l.open)
        l.startPage();
    l.endPage();

    // The total is known only now, so every recorded "%2" is replaced in the already-built items.
    const QString count = QString::number(l.set.pages.size());
    for (const auto &p : l.pageCounts)
        l.set.pages[p.page].items[p.item].text.replace(QLatin1String("%2"), count);
    return std::move(l.set);
}

void paintPage(const Page &page, QPainter &painter)
{
    for (const PageItem &i : page.items) {
        switch (i.kind) {
        case PageItem::Box:
            // The fill is painted first and the frame drawn over it; a fully transparent colour
            // skips that step.
            if (i.fill.alpha() > 0)
                painter.fillRect(i.rect, i.fill);
            if (i.frame.alpha() > 0) {
                painter.setPen(QPen(i.frame, i.frameWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(i.rect);
            }
            break;
        case PageItem::Line:
            painter.setPen(QPen(i.frame, i.frameWidth));
            painter.drawLine(i.rect.topLeft(), i.rect.bottomRight());
            break;
        case PageItem::Text: {
            if (i.fill.alpha() > 0)
                painter.fillRect(i.rect, i.fill);
            painter.setFont(i.font);
            painter.setPen(i.color);
            // The alignment is where the text sits on the page; the reading
            // direction is the text's own, so that an amount or a date beside
            // Arabic keeps its order.
            QTextOption option(i.align | Qt::AlignAbsolute);
            option.setWrapMode(i.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
            option.setTextDirection(i.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            painter.drawText(i.rect, i.text, option);
            break;
        }
        }
    }
}

QImage pageImage(const PageSet &set, int index, double zoom)
{
    // The image is the page size times the zoom: 793.7 × 1.5 gives an image about 1190 pixels
    // wide.
    const QSize size = (set.size * zoom).toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // An index outside the pages gives a blank white page of the right size rather than nothing.
    if (index < 0 || index >= int(set.pages.size()))
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(zoom, zoom);
    paintPage(set.pages[size_t(index)], p);
    return image;
}

bool paintPages(const PageSet &set, QPagedPaintDevice &device, int first, int last, int copies)
{
    const int count = int(set.pages.size());
    // A last below 1 or past the end becomes the page count and first is held at 1 or more: on 5
    // pages, 0 and −1 print 1 to 5.
    last = last < 1 ? count : std::min(last, count);
    first = std::max(1, first);
    QPainter p;
    if (!p.begin(&device))
        return false;
    // Report units are 96 dpi, so a 600 dpi device scales everything by 6.25.
    const double scale = device.logicalDpiX() / 96.0;
    bool firstPage = true;
    // Copies form the outer loop, so each copy is the whole range in order.
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (int n = first; n <= last; ++n) {
            // The painter begins on a page, so a new page is requested only between pages.
            if (!firstPage)
                device.newPage();
            firstPage = false;
            // save and restore keep the scale from compounding from one page to the next.
            p.save();
            p.scale(scale, scale);
            paintPage(set.pages[size_t(n - 1)], p);
            p.restore();
        }
    return p.end();
}

bool writePdf(const PageSet &set, const QString &file, int first, int last)
{
    // Written whole under a temporary name, then put in place in one rename:
    // a previous file is never lost, a failure never leaves half a file.
    const QString part = PartName(file);
    QFile::remove(part);
    bool painted = false;
    {
        QPdfWriter writer(part);
        writer.setTitle(set.title);
        writer.setCreator(QStringLiteral("Gestion des détenus"));
        // At 600 dpi, paintPages scales report units by 6.25.
        writer.setResolution(600);
        writer.setPageLayout(set.layout);
        painted = paintPages(set, writer, first, last, 1);
    }
    if (!painted) {
        QFile::remove(part);
        return false;
    }
    return ReplaceFile(part, file);
}

} // namespace rpt
