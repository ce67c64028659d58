#pragma once

#include "gamefiles/chessgame.h"
#include "review.h"

#include <QString>

#include <string>

// A reviewed game as standard annotated PGN: every move with its evaluation after it
// ({ [%eval 0.32] }, pawns from White's view, [%eval #-3] for a mate), the marks as NAGs ($6, $2,
// $4), after a marked move the engine's best line as a variation, and an Annotator tag naming
// the engine and the node limit.
namespace AnnotatedPgn {

// The game with its tags as given (an Annotator tag among them is replaced), the result their
// Result tag's.
std::string write(const Review &review, const ChessGame::Exported &game, chess::pgn::Tags tags);

} // namespace AnnotatedPgn
