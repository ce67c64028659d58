#pragma once

#include "position.h"

namespace chess {

// Whether the man on `from` attacks `target` on this board, whatever stands on `target` and
// whoever is to move: a pawn its two diagonals forward, a slider along its lines up to the first
// man in the way.
bool attacks(const Position &position, int from, int target);

} // namespace chess
