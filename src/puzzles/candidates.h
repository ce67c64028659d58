#pragma once

#include "chess/uci.h"
#include "review/review.h"

#include <vector>

// Where a player's game holds a puzzle, found in its review, and the rule that keeps a puzzle
// only when its answer is clear. The review's quick search finds the candidates; a deeper
// search with several lines then proves each (PuzzleCandidates::clearlyBest on its two best
// moves at every move of the solver's, decisive on the line's end).
namespace PuzzleCandidates {

enum class Kind { MyMistake, MissedChance };

struct Candidate {
    Kind kind = Kind::MyMistake;
    int ply = 0;                                  // the position the solver moves in: the game's after `ply` plies
    chess::Position position;                     // that position
    std::vector<chess::Move> line;                // the review's best line from it: the answer to prove
    Judgement::Mark mark = Judgement::Mark::None; // of the move the game played there
};

// The positions of a game's review that make a puzzle for `player` (the side they played):
//   MyMistake: before each of the player's moves marked a mistake or a blunder (an inaccuracy
//     too, when `inaccuracies`): the task is the move the engine preferred;
//   MissedChance: after each of the opponent's mistakes or blunders that the player's reply did
//     not punish (the reply itself marked a mistake or a blunder): the task is the punishing
//     line. Such a reply is the player's mistake too; its position is one candidate, this one.
// Only positions whose evaluations are known and whose best line is a legal line.
std::vector<Candidate> find(const Review &review, chess::Color player, bool inaccuracies = false);

// The thresholds, in winning chances (-1 to 1, lichess's formula, Judgement::winningChances):
// the best move must be ahead of the second best by at least this, or the second best must not
// be winning at all while the best is...
inline constexpr double onlyMoveGap = 0.35;
// ...and "winning" is at least this for the solver, some +2.5 pawns (a mate counts as 1).
inline constexpr double decisiveChances = 0.6;

// Whether the quick pass's review leaves a candidate worth the deeper search: a chance missed
// whose position the review finds at least nearly decisive (winning chances of
// decisiveChances - 0.1 for the solver), or a mistake of the player's that the review finds cost
// nearly what a kept one must gain (onlyMoveGap - 0.05). The margins allow for the quick pass's
// error; a candidate short of them would almost never be proved, and its proof costs the most.
bool worthProving(const Review &review, const Candidate &candidate);

// Whether the best move (`best`, from the mover's view) is the only good one against the second
// best (`second`; None when the position has one legal move, which is no puzzle move).
bool clearlyBest(const chess::uci::Score &best, const chess::uci::Score &second);
// Whether a line that ends at `end` (from the solver's view) has gained what a puzzle must give:
// a mate, or winning chances of at least decisiveChances.
bool decisive(const chess::uci::Score &end);

} // namespace PuzzleCandidates
