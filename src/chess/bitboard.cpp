/*
 * Works out the lookup tables once, at compile time, from file and rank steps. A first pass over
 * the squares fills the leaper, pawn and ray sets, and the second joins rays into whole lines, so
 * it has to come after.
 */
#include "bitboard.h"

#include <initializer_list>

namespace chess::bits {

namespace {

// Both arrays follow the order of Direction, in which opposite directions lie four apart;
// makeTables finds the backward ray that way.
constexpr int fileSteps[8] = {0, 1, 1, -1, 0, -1, -1, 1};
constexpr int rankSteps[8] = {1, 0, 1, 1, -1, 0, -1, -1};

constexpr bool onBoard(int file, int rank)
{
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

constexpr Squares steps(int square, const int (&offsets)[8][2])
{
    Squares set = 0;
    for (const auto &offset : offsets) {
        // File and rank are tested apart because square numbers wrap: one file right of h1 (7)
        // would be 8, which is a2.
        const int file = square % 8 + offset[0], rank = square / 8 + offset[1];
        if (onBoard(file, rank))
            set |= bit(rank * 8 + file);
    }
    return set;
}

constexpr Tables makeTables()
{
    constexpr int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    constexpr int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    Tables t{};
    for (int square = 0; square < 64; ++square) {
        const int file = square % 8, rank = square / 8;
        t.knight[square] = steps(square, knightSteps);
        t.king[square] = steps(square, kingSteps);
        for (int side : {-1, 1}) {
            if (onBoard(file + side, rank + 1))
                t.pawnTakes[0][square] |= bit(square + 8 + side);
            if (onBoard(file + side, rank - 1))
                t.pawnTakes[1][square] |= bit(square - 8 + side);
        }
        for (int direction = 0; direction < 8; ++direction) {
            int f = file + fileSteps[direction], r = rank + rankSteps[direction];
            while (onBoard(f, r)) {
                t.ray[direction][square] |= bit(r * 8 + f);
                f += fileSteps[direction];
                r += rankSteps[direction];
            }
        }
        t.straight[square] = t.ray[North][square] | t.ray[East][square] | t.ray[South][square] | t.ray[West][square];
        t.diagonal[square] =
            t.ray[NorthEast][square] | t.ray[NorthWest][square] | t.ray[SouthWest][square] | t.ray[SouthEast][square];
    }
    for (int from = 0; from < 64; ++from) {
        for (int direction = 0; direction < 8; ++direction) {
            const int back = (direction + 4) % 8;
            Squares passed = 0;
            int f = from % 8 + fileSteps[direction], r = from / 8 + rankSteps[direction];
            while (onBoard(f, r)) {
                const int to = r * 8 + f;
                // Stored before `to` joins passed, so that both ends stay out: going north-east
                // from a1, b2 gets an empty set and c3 gets b2 alone.
                t.between[from][to] = passed;
                t.line[from][to] = t.ray[direction][from] | t.ray[back][from] | bit(from);
                passed |= bit(to);
                f += fileSteps[direction];
                r += rankSteps[direction];
            }
        }
    }
    return t;
}

} // namespace

// With constinit the tables are ready before any dynamic initialisation, so static objects
// elsewhere may read them.
constinit const Tables tables = makeTables();

} // namespace chess::bits
