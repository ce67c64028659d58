#pragma once

#include <bit>
#include <cstdint>

// Sets of squares as 64-bit words (bit n is square n, a1 = 0), with the tables the move
// generator reads: where a knight, king or pawn reaches from each square, the rays of the
// sliding pieces, and the squares between and through two squares on one line. The rules ask
// these questions millions of times a second, so each is a table lookup or a bit scan.
namespace chess::bits {

using Squares = std::uint64_t;

constexpr Squares bit(int square)
{
    return Squares(1) << square;
}
inline int lowest(Squares set)
{
    return std::countr_zero(set);
}
inline int highest(Squares set)
{
    return 63 - std::countl_zero(set);
}
// Takes the lowest square out of a set and gives it.
inline int popLowest(Squares &set)
{
    const int square = lowest(set);
    set &= set - 1;
    return square;
}
inline bool several(Squares set)
{
    return (set & (set - 1)) != 0;
}

// Ray directions: the first four run to higher squares, the last four to lower ones.
enum Direction { North, East, NorthEast, NorthWest, South, West, SouthWest, SouthEast };

struct Tables {
    Squares knight[64];
    Squares king[64];
    Squares pawnTakes[2][64]; // the squares a pawn of that colour on the square attacks
    Squares ray[8][64];       // every square from the square outwards, the square itself left out
    Squares between[64][64];  // strictly between two squares on one line; empty when not aligned
    Squares line[64][64];     // the whole line through two squares; empty when not aligned
    Squares straight[64];     // the rank and the file through the square, the square left out
    Squares diagonal[64];     // both diagonals through the square, the square left out
};
extern const Tables tables;

// The squares a slider on the square reaches along one direction, up to and with the first
// occupied one.
inline Squares slide(int square, Squares occupied, Direction direction)
{
    Squares ray = tables.ray[direction][square];
    if (const Squares blockers = ray & occupied) {
        const int first = direction < South ? lowest(blockers) : highest(blockers);
        ray ^= tables.ray[direction][first];
    }
    return ray;
}
inline Squares rookReach(int square, Squares occupied)
{
    return slide(square, occupied, North) | slide(square, occupied, East) | slide(square, occupied, South) |
           slide(square, occupied, West);
}
inline Squares bishopReach(int square, Squares occupied)
{
    return slide(square, occupied, NorthEast) | slide(square, occupied, NorthWest) |
           slide(square, occupied, SouthWest) | slide(square, occupied, SouthEast);
}

} // namespace chess::bits
