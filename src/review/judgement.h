#pragma once

#include "chess/uci.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// How a move is judged from the engine's evaluations of the positions before and after it.
namespace Judgement {

enum class Mark { None, Inaccuracy, Mistake, Blunder };

// Winning chances from -1 to 1 for an evaluation from one side's view, as lichess computes them:
// 2 / (1 + e^(-0.00368208 * centipawns)) - 1, with centipawns held to +-1000 and a mate as +-1.
double winningChances(const chess::uci::Score &score);

// The mark for a move, as lichess gives it, from the evaluations before and after it (both from
// the mover's view). Between two centipawn scores, by the drop in winning chances: 0.1 an
// inaccuracy, 0.2 a mistake, 0.3 a blunder. A forced mate against the mover that it created, or
// one for it that it lost: a blunder; a mistake when the side was already lost (or still won) by
// more than 7 pawns, an inaccuracy past 10.
Mark markOf(const chess::uci::Score &before, const chess::uci::Score &after);

// A position's win percentage, 50 + 50 * winning chances.
double winPercent(const chess::uci::Score &score);
// A move's accuracy from 0 to 100, lichess's formula on win percentages:
// 103.1668 * e^(-0.04354 * (before - after)) - 3.1669, plus 1, 100 when the move lost nothing.
double moveAccuracy(const chess::uci::Score &before, const chess::uci::Score &after);
// Each side's game accuracy (White's first, then Black's), as lichess computes it from White's
// win percentages in every position of a game, the start first: the mean of the move
// accuracies weighted by how volatile the game was around each move (a sliding window's
// standard deviation, held to 0.5 to 12), averaged with their harmonic mean. `first` moved
// first. Nothing for a side without a move.
std::array<std::optional<double>, 2> gameAccuracy(chess::Color first, const std::vector<double> &winPercents);

// "?!", "?", "??"; empty for no mark.
const char *symbol(Mark mark);
// "inaccuracy", "mistake", "blunder".
const char *word(Mark mark);
// The PGN NAG of a mark: 6, 2, 4; 0 for none.
int nag(Mark mark);

// An evaluation from White's view as PGN's %eval writes it: "0.32", "-1.05", "#3", "#-2".
std::string evalText(const chess::uci::Score &white);
// The same in words for a screen reader: "0.3", "-1.1", "mate in 3", "mated in 2".
std::string evalWords(const chess::uci::Score &white);

} // namespace Judgement
