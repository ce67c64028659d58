#pragma once

#include "position.h"

#include <cstdint>

namespace chess {

// A 64-bit Zobrist key of what makes two positions the same (as the opening names have it):
// where the pieces stand, the side to move, the castling rights, and the en passant square only
// when a capture there is legal. Made from a fixed table, so a key stored today finds the same
// position tomorrow. Two different positions share a key with a chance of about 2^-64.
std::uint64_t zobristKey(const Position &position);

} // namespace chess
