#pragma once

#include "chess/uci.h"

#include <string>
#include <vector>

// How a move is judged from the engine's evaluations of the positions before and after it.
namespace Judgement {

enum class Mark { None, Inaccuracy, Mistake, Blunder };

// Winning chances from -1 to 1 for an evaluation from one side's view, as lichess computes them:
// 2 / (1 + e^(-0.00368208 * centipawns)) - 1, with centipawns held to +-1000 and a mate as +-1.
double winningChances(const chess::uci::Score &score);

// The mark for a move that took the mover's winning chances from `before` to `after` (both from
// the mover's view): a drop of 0.1 an inaccuracy, 0.2 a mistake, 0.3 a blunder.
Mark markOf(const chess::uci::Score &before, const chess::uci::Score &after);

// A move's accuracy from 0 to 100, lichess's formula on win percentages (50 + 50 * chances):
// 103.1668 * e^(-0.04354 * (before - after)) - 3.1669, 100 when the move lost nothing.
double moveAccuracy(const chess::uci::Score &before, const chess::uci::Score &after);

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
