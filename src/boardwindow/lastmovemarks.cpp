#include "lastmovemarks.h"

#include "gamefiles/chessgame.h"
#include "squarelabel.h"

#include <QTimer>

#include <vector>

LastMoveMarks::LastMoveMarks(QObject *parent, const Board &board, SquareAt square)
    : QObject(parent), m_board(board), m_square(std::move(square))
{
}

void LastMoveMarks::squareChanged(int index)
{
    if (index < 0 || index >= 64)
        return; // the spare squares are no part of a move
    m_changed.insert(index);
    if (m_pending)
        return;
    m_pending = true;
    // Once every square of the change is drawn: a move's records come one square at a time.
    QTimer::singleShot(0, this, &LastMoveMarks::settle);
}

void LastMoveMarks::shownAfter(std::optional<chess::Move> move)
{
    m_named = move;
    if (!m_pending) {
        m_pending = true;
        QTimer::singleShot(0, this, &LastMoveMarks::settle);
    }
}

void LastMoveMarks::settle()
{
    m_pending = false;
    const std::set<int> changed = std::exchange(m_changed, {});
    if (m_named) {
        const std::optional<chess::Move> move = *std::exchange(m_named, std::nullopt);
        if (move)
            mark(ChessGame::toBoard(move->from), ChessGame::toBoard(move->to));
        else
            mark(-1, -1);
        return;
    }
    if (changed.empty())
        return;
    std::vector<int> emptied, filled;
    for (const int index : changed)
        (ChessGame::pieceOf(m_board[index]).empty() ? emptied : filled).push_back(index);
    if (emptied.empty() || filled.empty() || emptied.size() > 2 || filled.size() > 2) {
        mark(-1, -1);
        return;
    }
    int to = filled.front();
    if (filled.size() == 2) // castling: the king's squares
        to = ChessGame::pieceOf(m_board[filled[1]]).type == chess::King ? filled[1] : filled[0];
    int from = emptied.front();
    for (const int square : emptied) {
        const bool castled = filled.size() == 2;
        const int c = ChessGame::toChess(square), t = ChessGame::toChess(to);
        const int files = std::abs(chess::fileOf(c) - chess::fileOf(t)),
                  ranks = std::abs(chess::rankOf(c) - chess::rankOf(t));
        // Castling: the king came from the square two files away; en passant: the pawn from a
        // square diagonal to where it went, not the taken pawn's beside it.
        if ((castled && ranks == 0 && files == 2) || (!castled && emptied.size() == 2 && files == 1 && ranks == 1))
            from = square;
    }
    mark(from, to);
}

void LastMoveMarks::mark(int from, int to)
{
    const std::pair<int, int> marked{from, to};
    if (marked == m_marked)
        return;
    for (const int index : {m_marked.first, m_marked.second})
        if (index >= 0)
            m_square(index)->setLastMove(false);
    m_marked = marked;
    for (const int index : {from, to})
        if (index >= 0)
            m_square(index)->setLastMove(true);
}
