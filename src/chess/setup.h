#pragma once

#include "position.h"

#include <optional>
#include <string>
#include <string_view>

namespace chess {

// A position set up by hand, as its FEN, judged as chess before a game starts from it. A FEN
// read from a file is taken as it comes (a castling right without its rook is dropped); a
// position the player sets up is told exactly what does not fit, so that nothing they chose is
// changed behind their back.
struct SetUpCheck {
    std::optional<Position> position; // nothing when the FEN is no position a game can start from
    std::string problem;              // why, in words a player reads
};

// A game can start from a move number up to this; far past any game played.
inline constexpr int maxSetUpMoveNumber = 9999;

SetUpCheck checkSetUp(std::string_view fen);

} // namespace chess
