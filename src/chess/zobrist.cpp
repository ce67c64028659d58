/*
 * Builds a table of fixed numbers at compile time and makes a position's key by XORing the entries
 * that apply to it. XOR does not depend on order, so the moves that led to a position leave no
 * trace in its key.
 */
#include "zobrist.h"

#include <array>

namespace chess {

namespace {

// splitmix64: a fixed, well-mixed sequence; the table must never change, stored keys rely on it.
constexpr std::uint64_t mix(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct Table {
    std::uint64_t pieces[2][7][64]{};
    std::uint64_t blackToMove = 0;
    std::uint64_t castling[16]{};
    std::uint64_t enPassantFile[8]{};
};

// Each mix() call moves `state` on, so the order and sizes of these loops decide the entries: one
// more draw in the middle would change the numbers after it, and with them the keys.
constexpr Table makeTable()
{
    Table table;
    std::uint64_t state = 0x4b6e696768747175ull; // "Knightqu"
    for (auto &colour : table.pieces)
        for (auto &type : colour)
            for (std::uint64_t &square : type)
                square = mix(state);
    table.blackToMove = mix(state);
    for (std::uint64_t &rights : table.castling)
        rights = mix(state);
    for (std::uint64_t &file : table.enPassantFile)
        file = mix(state);
    return table;
}

constexpr Table table = makeTable();

} // namespace

std::uint64_t zobristKey(const Position &position)
{
    std::uint64_t key = 0;
    for (int square = 0; square < 64; ++square) {
        const Piece piece = position.at(square);
        if (piece.type != NoPiece)
            key ^= table.pieces[piece.color][piece.type][square];
    }
    if (position.sideToMove() == Black)
        key ^= table.blackToMove;
    key ^= table.castling[position.castling() & 15];
    if (const int square = position.enPassant(); square >= 0) {
        // Only a square a pawn can really take on makes the position another one.
        for (int from : {square - 1, square + 1}) {
            // With White to move and the square e6 (44), the neighbours 43 and 45 give capturers
            // on 35 (d5) and 37 (f5). For a6 (40), the neighbour 39 lies on another rank and is
            // skipped.
            const int behind = position.sideToMove() == White ? from - 8 : from + 8;
            if (from / 8 != square / 8 || behind < 0 || behind > 63)
                continue;
            const Move capture{behind, square, NoPiece};
            if (position.at(behind).type == Pawn && position.at(behind).color == position.sideToMove() &&
                position.isLegal(capture)) {
                key ^= table.enPassantFile[square % 8];
                // One XOR at most: a second capturer would cancel the first.
                break;
            }
        }
    }
    return key;
}

} // namespace chess
