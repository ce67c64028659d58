#pragma once

#include <QObject>
#include <QString>

class ListedGame;
struct LibraryGame;
struct Review;
class QTableView;

// The moves list beside the board, as the panels that follow it see it: the game listed, the
// entry the board shows, and the review's marks beside the moves. The board window's list is the
// one there is; the panels are handed it through this, so that none of them reaches into the
// window or into another panel.
class MovesList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QTableView *table() const = 0;
    // The game listed; empty while a long one is still being read.
    virtual const ListedGame &game() const = 0;
    // The entry the board shows; -1 its start, -2 none.
    virtual int step() const = 0;
    // The game file the list shows; empty when none (a library game among them).
    virtual const QString &file() const = 0;
    // The library game the list shows, when it shows one instead of a game file.
    virtual const LibraryGame *libraryGame() const = 0;
    // Puts the board in the position after move `index` of the list (-1: its start), as playback
    // would show it. Refused while a game plays back or a promotion waits.
    virtual void stepTo(int index) = 0;

    // Shows a review's marks and evaluations beside the moves (null: none). The review belongs to
    // the caller and stays while it is shown; showReview() shows what it holds now.
    virtual void setReview(const Review *review) = 0;
    virtual void showReview() = 0;
    // A review starts: the list follows the moves it judges until the player moves in it.
    virtual void followReview() = 0;
    // Shows what the review holds of one entry of the list; until the player steps or scrolls in
    // the list, it scrolls to the latest such entry.
    virtual void showMove(int index) = 0;

signals:
    // The list was read anew (another game, or a move recorded).
    void listChanged();
    // The board shows the position after entry `index` (-1: the start).
    void stepped(int index);
};
