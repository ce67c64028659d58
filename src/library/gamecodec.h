#pragma once

#include "chess/position.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// How the library stores a game's moves and finds its positions.
namespace GameCodec {

// A game's start as its column holds it: the standard start where the column holds none,
// nothing for text that is no position.
std::optional<chess::Position> startOf(const QByteArray &fen);

// One byte a move: its place among the legal moves of the position before it.
QByteArray encodeMoves(const chess::Position &start, const std::vector<chess::Move> &moves);
// The moves back; nothing for bytes that are no game from that start.
std::optional<std::vector<chess::Move>> decodeMoves(const chess::Position &start, const QByteArray &bytes);

// A position the index holds, and the move played from it (-1: none, the game ended there).
struct Indexed {
    std::uint64_t key;
    int next;
    bool treeKept = false; // treeKept(the position)
};
// Whether the library keeps the opening tree of a position (LibraryTrees): a position of the
// opening, at most treeKeptDisplaced of the 32 men of the standard start off their squares. The
// test is of the position alone, whatever the game that reached it, so every game through such
// a position is in its kept tree; the rarer positions after them are grouped from their games.
// Changing it changes what a library's trees table holds: it takes a new schema, whose migration
// makes the table anew.
inline constexpr int treeKeptDisplaced = 10;
bool treeKept(const chess::Position &position);
// The positions of a game's first Library::indexedPlies plies, and the one after them, each at
// its first visit; the start only when it is not the standard start, which every other game
// shares.
// `encoded` is the game's moves as encodeMoves gives them, when known: the next moves are read
// from it rather than found again.
std::vector<Indexed> indexed(const chess::Position &start, const std::vector<chess::Move> &moves, int plies,
                             const QByteArray &encoded = QByteArray());

// What a position can still become: its pawns on their home squares (16 bits, White's a2-h2
// then Black's a7-h7), its pawns and its men. None of them ever grows in a game, except that a
// promotion turns a pawn into a piece (which keeps the men).
std::uint32_t signature(const chess::Position &position);
// Whether a game whose position has `from` may later stand in a position whose signature is
// `target`.
inline bool mayReach(std::uint32_t from, std::uint32_t target)
{
    return (from & target & 0xffff) == (target & 0xffff) && ((from >> 16) & 0xff) >= ((target >> 16) & 0xff) &&
           ((from >> 24) & 0xff) >= ((target >> 24) & 0xff);
}

// A position's men by side and kind, the kings left out: White's pawns, knights, bishops, rooks
// and queens, then Black's.
using Material = std::array<std::uint8_t, 10>;
Material materialOf(const chess::Position &position);

// Where in a game a position can stand, told by what never comes back: its material at the
// start, the position, counted in plies from the start, at which each of the 16 home pawns (as
// in signature) is first off its square, then each change of material in order (a man taken, a
// pawn promoted) with the position after it. Material only falls, but for a promotion, which
// takes a pawn for a piece, so each change leaves material the game never had before: a
// position's material stands in one run of plies at most. A ply past 254 is 255, which bounds
// from below only.
QByteArray reachMarks(const chess::Position &start, const std::vector<chess::Move> &moves);
struct Span {
    int first = 0, last = 0; // the positions [first, last) of the game; last -1: to its end
};
// What a searched position asks of a game's marks.
struct Target {
    std::uint32_t signature = 0;
    Material material{};
};
Target targetOf(const chess::Position &position);
// The positions of a game, by its marks, where it can stand in the target (the same pawns at
// home, the same men of each kind): none when there is none.
std::optional<Span> reachable(QByteArrayView marks, const Target &target);

} // namespace GameCodec
