/*
 * Turns a stored row into a playable puzzle and steps through it, with m_next pointing at the
 * solver's next move in the list that starts with the set-up move.
 */
#include "puzzlesolving.h"

std::optional<PuzzleSolving> PuzzleSolving::of(const PuzzleRow &row)
{
    // This check must come first: the position and moves below are dereferenced without a test of
    // their own.
    if (!PuzzleCsv::problemOf(row).empty())
        return std::nullopt;
    PuzzleSolving solving;
    solving.m_start = *chess::Position::fromFen(row.fen);
    chess::Position at = solving.m_start;
    for (const std::string &text : row.moves) {
        const chess::Move move = *at.parseSquares(text);
        solving.m_moves.push_back(move);
        at.play(move);
    }
    solving.m_position = solving.m_start;
    solving.m_position.play(solving.m_moves.front());
    solving.m_solver = solving.m_position.sideToMove();
    return solving;
}

PuzzleSolving::Answer PuzzleSolving::play(const chess::Move &move)
{
    Answer answer;
    if (m_over || m_next >= m_moves.size())
        return answer;
    answer.expected = m_moves[m_next];
    // Tried on a copy, so a wrong move leaves the position as it was.
    chess::Position after = m_position;
    after.play(move);
    const bool mates = after.inCheck() && after.legalMoves().empty();
    if (!(move == answer.expected) && !mates) {
        m_over = true;
        return answer;
    }
    m_position = after;
    ++m_next;
    if (mates || m_next >= m_moves.size()) {
        m_over = m_solved = true;
        answer.verdict = Verdict::Solved;
        return answer;
    }
    // With four moves, m_next goes from 1 to 2 on a right move, the reply at 2 makes it 3, and the
    // next right move makes it 4, which solves the puzzle.
    answer.reply = m_moves[m_next++];
    m_position.play(*answer.reply);
    answer.verdict = Verdict::Right;
    return answer;
}
