/*
 * Walks one candidate's answer a search at a time: each call of searched takes the result for
 * position(), adds the best move and the opponent's reply, and leaves the next position to search
 * until done. A refusal can already come from the constructor, so done() is to be asked before the
 * first search. The verdict rests on the reason text: kept() needs it empty, so a refusal must
 * carry words.
 */
#include "puzzleproof.h"

PuzzleProof::PuzzleProof(const PuzzleCandidates::Candidate &candidate, const chess::Move &played, double playedChances)
    : m_candidate(candidate), m_played(played), m_playedChances(playedChances), m_at(candidate.position)
{
    if (m_at.legalMoves().size() < 2)
        refuse("the position has one legal move at most");
}

void PuzzleProof::refuse(std::string why)
{
    m_done = true;
    m_why = std::move(why);
}

void PuzzleProof::searched(const chess::uci::Score &best, const std::vector<chess::Move> &line,
                           const std::optional<chess::uci::Score> &second)
{
    if (m_done)
        return;
    if (line.empty() || !m_at.isLegal(line.front()))
        return refuse("the search gave no move");
    const bool mateInOne = best.kind == chess::uci::Score::Mate && best.value == 1;
    // Without a second score the move can't count as the only one, so a forced move that doesn't
    // mate at once ends the line.
    const bool only = second && PuzzleCandidates::clearlyBest(best, *second);
    if (!only && !mateInOne) {
        if (m_solution.empty())
            return refuse("the best move is not the only good one");
        // The line ends at the solver's last only move: the opponent's reply before this
        // position is no part of it.
        m_solution.pop_back();
        return finish();
    }
    if (m_solution.empty() && line.front() == m_played)
        return refuse("the deeper search prefers the game's own move");
    m_solution.push_back(line.front());
    // Overwritten at each solver's move, so when a later search drops the reply, the score kept is
    // still that of the last solver's move.
    m_end = best;
    ++m_solverMoves;
    m_at.play(line.front());
    if (m_at.legalMoves().empty() || m_solverMoves == maxSolverMoves || line.size() < 2 || !m_at.isLegal(line[1]))
        return finish();
    // The opponent's reply: the engine's best, the line's next move.
    m_solution.push_back(line[1]);
    m_at.play(line[1]);
    // A reply that ends the game leaves the solver nothing to find, so it is dropped and the
    // solution ends on the solver's move.
    if (m_at.legalMoves().empty()) {
        m_solution.pop_back();
        finish();
    }
}

void PuzzleProof::finish()
{
    m_done = true;
    if (PuzzleCandidates::decisive(m_end))
        return;
    if (m_candidate.kind == PuzzleCandidates::Kind::MyMistake &&
        Judgement::winningChances(m_end) - m_playedChances >= PuzzleCandidates::onlyMoveGap)
        return;
    m_why = "the line gains nothing decisive";
}
