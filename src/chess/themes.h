#pragma once

#include "position.h"

#include <string>
#include <vector>

namespace chess {

// What a puzzle is about, from its position and its solution (the solver's moves and the
// opponent's in turn, the solver's first), in the public puzzle database's theme names:
//   mate, mateIn1 to mateIn5: the line ends in mate, after that many moves of the solver;
//   backRankMate: the mated king on its first rank, mated by a rook or queen along it;
//   promotion: the solver promotes a pawn;
//   fork: a move of the solver's puts a knight, bishop, rook, queen or pawn where it attacks two
//         men of the other side each worth more than itself or undefended, the king counted;
//   pin / skewer: a move of the solver's puts a bishop, rook or queen in line with two men of
//         the other side, neither a pawn, the nearer one worth less than the farther (a pin: it
//         cannot leave without exposing more) or more (a skewer: it must, and the farther falls);
//   discoveredAttack: a move of the solver's uncovers an attack of another of its men on the
//         king or on a man worth more than the attacker;
//   hangingPiece: the solver's first move takes a man that nothing defended;
//   opening (move 12 or before), endgame (at most six knights, bishops, rooks and queens left),
//         else middlegame;
//   oneMove, short (two moves of the solver), long (three), veryLong (four or more).
// The same position and line always give the same themes, in this order.
std::vector<std::string> puzzleThemes(const Position &start, const std::vector<Move> &solution);

} // namespace chess
