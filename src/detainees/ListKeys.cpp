/*
 * Turns the keys of a search list into moves between its bar, box and grid. windowKey serves the
 * window's own key handler, and filter serves the event filter on the box and the grid, passing
 * Esc, F3 and Enter from the grid on to windowKey.
 */
#include "ListKeys.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

bool ListKeys::windowKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F3:
        bar->show();
        box->clear();
        box->setFocus();
        return true;
    case Qt::Key_Escape:
        if (bar->isVisible()) {
            if (grid->hasFocus())
                box->setFocus();
            else
                clearSearch();
        } else {
            close();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (grid->hasFocus()) {
            open();
            return true;
        }
        // Enter anywhere else is left unused, so the window's default handling still gets it.
        return false;
    default:
        return false;
    }
}

bool ListKeys::filter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == box && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        // With no current row (-1), Down goes to the first row; past either end the row stays put
        // and only the focus moves to the grid.
        const int row = grid->currentIndex().row() + (key->key() == Qt::Key_Up ? -1 : 1);
        if (row >= 0 && row < grid->model()->rowCount())
            grid->setCurrentIndex(grid->model()->index(row, 0));
        grid->setFocus();
        return true;
    }
    if (watched != grid)
        return false;
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F3 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return windowKey(key);
    const QString typed = key->text();
    // This applies only while the bar is hidden; once it shows, the grid keeps its typed keys, and
    // Ctrl or Alt combinations stay shortcuts.
    if (!bar->isVisible() && typed.size() == 1 && typed[0].isPrint() && !typed[0].isSpace()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        bar->show();
        box->setText(typed);
        box->setFocus();
        return true;
    }
    return false;
}
