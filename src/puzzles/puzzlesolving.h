#pragma once

#include "puzzlecsv.h"

#include "chess/position.h"

#include <optional>
#include <vector>

// A puzzle as it is solved: the row's position, the opponent's move that sets it, then the
// solution, the solver's moves judged one by one and the opponent's replies played for them.
// A move is right when it is the solution's, or when it mates (any mate ends a puzzle well).
class PuzzleSolving {
public:
    // Nothing for a row that is no puzzle (PuzzleCsv::problemOf says why).
    static std::optional<PuzzleSolving> of(const PuzzleRow &row);

    // The position before the opponent's move, that move, and the side that solves.
    const chess::Position &start() const { return m_start; }
    const chess::Move &setUpMove() const { return m_moves.front(); }
    chess::Color solver() const { return m_solver; }
    // The position now: the solver's to move while the puzzle is not over.
    const chess::Position &position() const { return m_position; }

    enum class Verdict { Right, Solved, Wrong };
    struct Answer {
        Verdict verdict = Verdict::Wrong;
        chess::Move expected;             // the solution's move there
        std::optional<chess::Move> reply; // the opponent's move played after a right one
    };
    // Judges the solver's move (legal in position()); a right one is played with the reply after
    // it, a wrong one is not played and ends the puzzle, failed.
    Answer play(const chess::Move &move);
    // The solution's move the solver is to find now.
    const chess::Move &expected() const { return m_moves[m_next]; }
    // The solver's moves of the solution left, with the replies between them, from now.
    std::vector<chess::Move> rest() const { return {m_moves.begin() + long(m_next), m_moves.end()}; }

    // A hint: the first shows the piece to move (its square), the second the move. How many
    // were taken.
    int hint() { return ++m_hints; }
    int hints() const { return m_hints; }
    // Show Solution: the puzzle ends, failed.
    void giveUp() { m_over = true; }

    bool over() const { return m_over; }
    bool solved() const { return m_over && m_solved; }
    // The solver's moves of the whole solution.
    int solverMoves() const { return int(m_moves.size()) / 2; }

private:
    PuzzleSolving() = default;

    chess::Position m_start, m_position;
    std::vector<chess::Move> m_moves; // the set-up move, then the solution
    chess::Color m_solver = chess::White;
    std::size_t m_next = 1;
    int m_hints = 0;
    bool m_over = false, m_solved = false;
};
