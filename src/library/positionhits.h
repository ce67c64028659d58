#pragma once

#include "chess/position.h"
#include "library.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

// The games through a position, found for the searches: the positions index for the first plies,
// and past them the games whose marks say they may stand in it, replayed on every core.
namespace LibrarySearch {

// The games searched: all of them, or those through the position collected in `hits`.
QByteArray fromOf(bool position);

// The games that reach a position only past the indexed plies, replayed: of those whose position
// at the last indexed ply can still become it (its pawns at home, its pawns and its men allow it;
// the reach table read in the order of that signature), the ones whose marks
// (GameCodec::reachMarks) leave a span of plies past the indexed ones with the position's pawns
// at home and its material, each replayed to that span's end and compared in it. `each` has the
// row (id, start, moves, then `columns`) of each game found, in the reach table's order, and the
// move played next (its byte, -1 at the game's end). `exclude` is SQL that leaves out the games
// counted already; ?5 in it is the position's key.
void lateVisits(Sql::Connection &db, const chess::Position &at, std::uint64_t key, const char *columns,
                const char *exclude, const std::function<void(const Sql::Statement &, int next)> &each);

// The games through a position, in a temporary table hits(game, next): the index's rows for the
// first plies, every game that starts from the standard start when it is that position, and the
// games that may still reach it later, replayed (unless `late` is false).
void collectHits(Library &library, const chess::Position &at, bool late = true);

// The move a hit's "next" names from the position searched.
std::optional<chess::Move> nextMove(const chess::Position &at, std::int64_t index);

} // namespace LibrarySearch
