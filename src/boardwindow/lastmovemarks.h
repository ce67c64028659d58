#pragma once

#include "board/board.h"
#include "chess/position.h"

#include <QObject>

#include <functional>
#include <optional>
#include <set>

class SquareLabel;

// The last move's two squares, outlined on the board: after a drop, a typed move, the engine's
// move, a step through a game and each move of a playback. The board's squares say what changed;
// a move is what a move changes (one or two squares emptied, one or two filled: castling and an
// en passant capture included). Anything else (a reset, a position set up) clears the marks. A
// step backwards changes the squares as a move would, the other way round: a step names its
// entry's move instead.
class LastMoveMarks : public QObject {
    Q_OBJECT
public:
    using SquareAt = std::function<SquareLabel *(int index)>;

    LastMoveMarks(QObject *parent, const Board &board, SquareAt square);

    // A square was drawn anew; the marks are set once the drawing of the change is done.
    void squareChanged(int index);
    // The position shown now is the one after `move` (nothing: a start, which has no last move),
    // whatever the squares that change say.
    void shownAfter(std::optional<chess::Move> move);
    // The board squares marked now; -1 when none.
    std::pair<int, int> marked() const { return m_marked; }

private:
    void settle();
    void mark(int from, int to);

    const Board &m_board;
    SquareAt m_square;
    std::set<int> m_changed;
    bool m_pending = false;
    std::optional<std::optional<chess::Move>> m_named; // a step's move, for the next settle
    std::pair<int, int> m_marked{-1, -1};
};
