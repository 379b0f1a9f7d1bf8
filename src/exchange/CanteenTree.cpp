/*
 * A single-column tree of the twelve months, each holding "Cantine n" children for n from 1 to
 * operationsPerMonth. setMarks stores keys of the form month * 100 + operation, and paintMarks
 * recolours every row from them under one of two palettes. month() and operation() work out the
 * position of the current item from the tree structure alone, and selectionMoved reports both
 * values whenever the current item changes.
 */
#include "CanteenTree.h"

#include "Canteen.h"
#include "Labels.h"

#include <QHeaderView>
#include <QStyle>

TCanteenTree::TCanteenTree(Palette palette, int operationsPerMonth, QWidget *parent)
    : QTreeWidget(parent), m_palette(palette)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    const QIcon monthIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon operationIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QFont monthFont = font();
    monthFont.setBold(true);
    monthFont.setPointSize(12);
    for (int m = 1; m <= 12; ++m) {
        auto *month = new QTreeWidgetItem(this, {Labels::MonthNames().value(m - 1)});
        month->setIcon(0, monthIcon);
        month->setFont(0, monthFont);
        for (int op = 1; op <= operationsPerMonth; ++op) {
            auto *item = new QTreeWidgetItem(month, {QStringLiteral("Cantine ") + QString::number(op)});
            item->setIcon(0, operationIcon);
        }
    }
    // Called once with no marks, so rows start in the unmarked colours of the palette.
    paintMarks();
    // month() and operation() are read after the change, so a month node emits operation 0.
    connect(this, &QTreeWidget::currentItemChanged, this, [this]() { Q_EMIT selectionMoved(month(), operation()); });
}

void TCanteenTree::setMarks(const QSet<int> &marks)
{
    m_marks = marks;
    paintMarks();
}

void TCanteenTree::paintMarks()
{
    const QColor grey(128, 128, 128), navy(0, 0, 128), red(255, 0, 0), silver(192, 192, 192);
    for (int m = 0; m < topLevelItemCount(); ++m) {
        QTreeWidgetItem *month = topLevelItem(m);
        for (int op = 0; op < month->childCount(); ++op) {
            // Tree positions are 0-based while keys are 1-based: the second child of the third
            // month checks key 302.
            const bool marked = m_marks.contains(Canteen::operationKey(m + 1, op + 1));
            const QColor colour = m_palette == Palette::Export ? (marked ? grey : red) : (marked ? red : silver);
            month->child(op)->setForeground(0, colour);
        }
        // A month counts as marked when any of its rows is, whatever the operations shown.
        bool anyMarked = false;
        for (int key : m_marks)
            anyMarked = anyMarked || key / 100 == m + 1;
        const QColor colour = m_palette == Palette::Export ? (anyMarked ? grey : navy) : (anyMarked ? navy : grey);
        month->setForeground(0, colour);
    }
}

void TCanteenTree::selectMonthOf(int month)
{
    if (topLevelItemCount() == 0)
        return;
    // Going through the first node makes currentItemChanged fire, and so selectionMoved, even when
    // the target month is already current, unless that month is the first one. qBound keeps any
    // month value on one of the twelve nodes.
    setCurrentItem(topLevelItem(0));
    if (QTreeWidgetItem *item = topLevelItem(qBound(1, month, 12) - 1)) {
        setCurrentItem(item);
        item->setExpanded(true);
    }
}

int TCanteenTree::month() const
{
    const QTreeWidgetItem *item = currentItem();
    if (!item)
        return 0;
    // A child belongs to its parent's month, and a month node stands for itself.
    const QTreeWidgetItem *monthItem = item->parent() ? item->parent() : item;
    return indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(monthItem)) + 1;
}

int TCanteenTree::operation() const
{
    const QTreeWidgetItem *item = currentItem();
    if (!item || !item->parent())
        return 0;
    // A month node has no parent and yields 0, which isOperationSelected turns into false.
    return item->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(item)) + 1;
}
