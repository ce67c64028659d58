#pragma once

#include <QTableView>

// A table that tells a screen reader its current cell as focused only while it has the keyboard.
// QTableView sends that focus event whenever its current cell changes, so a list refilled beside
// the Move box (the opening tree after a move, the Library's list as the player types a name)
// would pull a screen reader away from what the player is doing.
class FocusTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (hasFocus())
            QTableView::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous); // the same, less the focus event
    }
};
