#pragma once

#include <functional>

class QAbstractItemModel;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QObject;
class QTableView;
class QWidget;

// The keys of a list with a search box and a bar that can be hidden: F3 shows
// the bar and empties the box; Up and Down in the box move in the grid; Esc
// from the grid goes to the box, elsewhere clears the search (hiding the bar),
// and closes once the bar is hidden; Enter in the grid opens the row; a
// character typed in the grid while the bar is hidden starts a search.
struct ListKeys
{
    QWidget *bar = nullptr;
    QLineEdit *box = nullptr;
    QTableView *grid = nullptr;
    std::function<void()> clearSearch;
    std::function<void()> open;
    std::function<void()> close;

    // From the window's keyPressEvent; true when the key was used.
    bool windowKey(QKeyEvent *event);
    // From the window's eventFilter (installed on the box and the grid).
    bool filter(QObject *watched, QEvent *event);
};
