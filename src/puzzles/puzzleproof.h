#pragma once

#include "candidates.h"

#include <optional>
#include <string>
#include <vector>

// The proof of one candidate: the deeper search, two lines at a time, walked along the answer.
// At each move of the solver's the best move must be the only good one (clearlyBest), or a mate
// in one, which the solver may give with any mating move; the opponent replies with the engine's
// best; the line goes on while that holds, to at most maxSolverMoves of the solver's. It is kept
// when it ends in mate or decisive (PuzzleCandidates::decisive), or, for the player's own
// mistake, when its end is clearly better (by onlyMoveGap in winning chances) than what the
// game's move left: the only move that holds is a puzzle too.
class PuzzleProof {
public:
    static constexpr int maxSolverMoves = 4;

    // `played`: the move the game made there; `playedChances`: the solver's winning chances
    // after it, as the review judged it.
    PuzzleProof(const PuzzleCandidates::Candidate &candidate, const chess::Move &played, double playedChances);

    bool done() const { return m_done; }
    // The position to search next, while not done.
    const chess::Position &position() const { return m_at; }
    // What the search of position() found, checked already: its best score and line (the line's
    // first move the best move), and the second best score when the position has another move.
    void searched(const chess::uci::Score &best, const std::vector<chess::Move> &line,
                  const std::optional<chess::uci::Score> &second);

    bool kept() const { return m_done && m_why.empty(); }
    // Why the candidate makes no puzzle, once done.
    const std::string &why() const { return m_why; }
    // The solver's and the opponent's moves in turn, from the candidate's position.
    const std::vector<chess::Move> &solution() const { return m_solution; }
    // The evaluation at the line's end, from the solver's view.
    const chess::uci::Score &end() const { return m_end; }

private:
    void finish();
    void refuse(std::string why);

    PuzzleCandidates::Candidate m_candidate;
    chess::Move m_played;
    double m_playedChances = 0;
    chess::Position m_at;
    std::vector<chess::Move> m_solution;
    chess::uci::Score m_end;
    int m_solverMoves = 0;
    bool m_done = false;
    std::string m_why;
};
