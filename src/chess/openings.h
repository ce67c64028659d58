#pragma once

#include "position.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Opening names by position: the ECO code, opening and variation of the lines of Debian's
// eco.pgn (pgn-extract), made into a table at build time. A position is found whatever the
// order of the moves that reached it.
namespace chess::openings {

struct Opening {
    std::string_view eco;       // "C50"
    std::string_view name;      // "Giuoco Piano"
    std::string_view variation; // empty when the line has none

    // "C50 Giuoco Piano: Four knights variation".
    std::string text() const;
    bool operator==(const Opening &) const = default;
};

// What makes two positions the same opening: where the pieces stand, the side to move, the
// castling rights, and the en passant square only when a capture there is legal.
std::string positionText(const Position &position);
// A 64-bit FNV-1a hash of positionText, the table's key.
std::uint64_t positionKey(const Position &position);

// The opening of a position; nothing when no line of the table reaches it.
std::optional<Opening> find(const Position &position);

// The deepest opening a game reached: the one of its last position that has a name, and after
// how many of its moves (0 for the start).
struct Reached {
    std::optional<Opening> opening;
    int ply = -1;
};
Reached deepest(const Position &start, const std::vector<Move> &moves);
// The same, told one position at a time, for a game read as a stream.
class DeepestOpening {
public:
    // The position after `ply` moves (0 for the start), told in order.
    void see(const Position &position, int ply);
    const Reached &reached() const { return m_reached; }

private:
    Reached m_reached;
};

// How many positions the table holds.
std::size_t size();

} // namespace chess::openings
