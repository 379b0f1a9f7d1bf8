#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>

class QImage;
class QPagedPaintDevice;
class QPainter;

#include <functional>
#include <vector>

// A small banded report engine. Positions and sizes are in report units:
// pixels of a 96 dpi screen (one to one with a grid's column widths), on an
// A4 page; a report says its orientation and margins in millimetres.
namespace rpt {

inline constexpr double UnitsPerMm = 96.0 / 25.4;

// A font given in points, held in report units so that it prints at the
// same size on any device.
QFont font(const QString &family, double points, bool bold = false, bool italic = false, bool underline = false);
// A screen font (a grid's) in report units.
QFont reportFont(const QFont &screenFont);

// What an element's value is computed from.
struct Context
{
    int row = -1;          // the current row (detail), or the group's first row
    int groupFirst = -1;   // the rows of the current group
    int groupLast = -1;
    int rowCount = 0;
    int page = 0;          // 1-based
};

struct Element
{
    enum Kind { Text, Box, Rule, VRule, PageNumber };
    Kind kind = Text;
    QRectF rect;                                   // within the band, left to right
    QString text;                                  // fixed text
    std::function<QString(const Context &)> value; // computed text (a field), instead of text
    QFont font = rpt::font(QStringLiteral("Liberation Sans"), 9);
    std::function<QFont(const Context &)> fontFor; // a font chosen per row
    QColor color = Qt::black;
    QColor fill = Qt::transparent;                 // boxes (and a text's background)
    QColor frame = Qt::transparent;                // boxes
    double frameWidth = 1;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;                             // the band grows with the wrapped text, and what lies below it moves down
    // PageNumber: "%1" the page, "%2" the page count.
    QString pageFormat = QStringLiteral("%1");
};

// A fixed text at its place in a band.
Element text(const QRectF &rect, const QString &text, const QFont &font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// A box at its place in a band: its fill (none by default), framed in black
// unless told otherwise (Qt::transparent: no frame).
Element box(const QRectF &rect, const QColor &fill = Qt::transparent, const QColor &frame = Qt::black);

// A horizontal rule from the rect's left to its right, at its top.
Element rule(const QRectF &rect);
// A vertical rule at x, from the band's top to its bottom (as the band grows).
Element verticalRule(double x);

// The page number ("%1" the page, "%2" the page count) at its place in a band.
Element pageNumber(const QRectF &rect, const QFont &font, Qt::Alignment align, const QString &format = QStringLiteral("%1"));

struct Band
{
    enum Type { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
    Type type = Detail;
    double height = 20;
    std::vector<Element> elements;
    QColor background = Qt::transparent;
    // Elements mirrored in the band, their alignments too (the start is the
    // right side); each text keeps its own reading direction, so that amounts
    // and dates beside Arabic stay in order.
    bool rightToLeft = false;
};

struct Report
{
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{8, 5, 10, 5}; // left, top, right, bottom
    std::vector<Band> bands;
    int rowCount = 0;
    // Rows with the same key make a group; a new page follows each group footer
    // but the last.
    std::function<QString(int row)> groupKey;

    Band *band(Band::Type type);
    const Band *band(Band::Type type) const;
    // The page's size and the printable width, in report units.
    QSizeF pageSize() const;
    double bandWidth() const;
};

// What a generated page holds: its texts, boxes and lines at their places on
// the page (margins included), in report units.
struct PageItem
{
    enum Kind { Text, Box, Line };
    Kind kind = Text;
    QRectF rect; // Line: from topLeft to bottomRight
    QString text;
    QFont font;
    QColor color;
    QColor fill = Qt::transparent;
    QColor frame = Qt::transparent;
    double frameWidth = 1;
    Qt::Alignment align;
    bool wrap = false;
    bool rightToLeft = false;
};

struct Page
{
    std::vector<PageItem> items;
    // Texts of the page, top to bottom then in reading order, for tests and searches.
    QStringList texts() const;
};

struct PageSet
{
    QString title;
    QPageLayout layout;
    QSizeF size; // report units
    std::vector<Page> pages;
};

// Lays the report out page after page; pageDone(n) runs after each page.
PageSet generate(const Report &report, const std::function<void(int)> &pageDone = {});

// Draws a page on a painter whose unit is the report unit.
void paintPage(const Page &page, QPainter &painter);
// The page as an image, zoom 1 = 96 dpi.
QImage pageImage(const PageSet &set, int index, double zoom);
// Paints pages first..last (1-based, inclusive; last < 1: to the end), the
// whole range `copies` times, on a printer or a PDF writer.
bool paintPages(const PageSet &set, QPagedPaintDevice &device, int first, int last, int copies);
// Writes pages first..last (1-based, inclusive) to a PDF file, whole or not at
// all (a previous file stays until the new one replaces it); false when it
// cannot be written.
bool writePdf(const PageSet &set, const QString &file, int first = 1, int last = -1);

} // namespace rpt
