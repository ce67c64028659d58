#pragma once

#include "gamefiles/movelist.h"
#include "gamefiles/moverecord.h"

#include <QObject>

#include <functional>

class BoardView;
struct Review;
class QLabel;
class QTableWidget;
class QWidget;
struct AppContext;

// The moves list beside the board: the game chosen in "Select Game", or else the one being
// recorded, move by move. A click or the arrow keys step the board through it, writing no file;
// a playback highlights the move it shows.
class MovesPanel : public QObject {
    Q_OBJECT
public:
    // What the panel needs of the board window.
    struct Hooks {
        std::function<int()> chosenGame;          // the list position chosen in "Select Game", or -1
        std::function<bool()> promotionOpen;      // a pawn waits for its promotion
        std::function<void(const QString &)> say; // the status line under the board
    };

    MovesPanel(QWidget *form, AppContext &context, BoardView &view, Hooks hooks);

    QTableWidget *table() const { return m_table; }
    const MoveList::List &list() const { return m_list; }
    int step() const { return m_step; }
    // The game file the list shows; empty when none.
    const QString &file() const { return m_file; }

    // Shows a review's marks and evaluations beside the moves (null: none). The review belongs to
    // the caller and stays while it is shown; showReview() shows what it holds now.
    void setReview(const Review *review);
    void showReview();
    // Shows what the review holds of one entry of the list.
    void showMove(int index);

    // Reads the game anew and lists it.
    void refresh();
    // A move was recorded: the list follows it unless a game is chosen.
    void recordsChanged();
    // A playback shows the position after this many records.
    void playbackAt(int records);
    // Puts the board in the position after move `index` of the list (-1: its start), as playback
    // would show it. Refused while a game plays back or a promotion waits.
    void stepTo(int index);

signals:
    // The list was read anew (another game, or a move recorded).
    void listChanged();
    // The board shows the position after entry `index` (-1: the start).
    void stepped(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Names the deepest opening of the game's first `plies` moves above the list.
    void showOpening(std::size_t plies);

    AppContext &m_context;
    BoardView &m_view;
    Hooks m_hooks;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_opening = nullptr;
    chess::Position m_start; // the listed game as chess moves, for its opening
    std::vector<chess::Move> m_chessMoves;
    QString m_file;              // the game file the list shows
    QList<MoveRecord> m_records; // its records, as read when the list was made
    MoveList::List m_list;
    int m_step = -2; // the entry stepped to; -1 the start, -2 none
    const Review *m_review = nullptr;
};
