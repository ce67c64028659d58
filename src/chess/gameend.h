#pragma once

#include "position.h"

#include <cstdint>
#include <vector>

// Whether a game has ended by the rules on the board alone: mate, stalemate, the third time a
// position stands, the fifty-move rule, or too little material left for any mate.
namespace chess {

enum class Ending { None, Checkmate, Stalemate, Repetition, FiftyMoves, InsufficientMaterial };

// The game's positions from its start, the last the one on the board now. Mate and stalemate
// come before the draws a player could claim, as the rules have it: a move that mates stands
// even when it is the hundredth without a capture.
Ending endingOf(const std::vector<Position> &positions);

// No sequence of legal moves can mate: kings alone, a king and one minor piece against a king, or
// bishops only, all on squares of one colour.
bool insufficientMaterial(const Position &position);

// "checkmate", "stalemate", "threefold repetition", ...: the words a message and a Termination
// tag use.
const char *endingWords(Ending ending);

} // namespace chess
