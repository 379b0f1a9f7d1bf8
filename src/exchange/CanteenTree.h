#pragma once

#include <QSet>
#include <QTreeWidget>

// The months of the year, each with its canteen operations ("Cantine 1" to
// "Cantine 5"). The operations marked (exported, or imported) and their
// months are painted in the colours of the window that shows the tree.
class TCanteenTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum class Palette {
        Export,   // marked: grey; month navy, operation red otherwise
        Imported, // marked: month navy, operation red; grey and silver otherwise
    };

    TCanteenTree(Palette palette, int operationsPerMonth, QWidget *parent = nullptr);

    // Marks, as month * 100 + operation (see Canteen::operationKey), read by
    // the caller in one statement; the colours follow at once.
    void setMarks(const QSet<int> &marks);
    // The first node, then the month of that date, selected and expanded.
    void selectMonthOf(int month);

    int month() const;      // 1 to 12, 0 when nothing is selected
    int operation() const;  // 1 to 5, 0 for a month node ("Toutes")
    bool isOperationSelected() const { return operation() > 0; }

Q_SIGNALS:
    void selectionMoved(int month, int operation);

private:
    void paintMarks();

    Palette m_palette;
    QSet<int> m_marks;
};
