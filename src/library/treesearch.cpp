// The moves played from a position, with their games' results, ratings and last date: from the
// kept trees where the position has one and no header filter is set, else grouped from its games.
#include "librarysearch.h"

#include "chess/uci.h"
#include "chess/zobrist.h"
#include "gamecodec.h"
#include "librarytrees.h"
#include "positionhits.h"
#include "searchwhere.h"

#include <algorithm>
#include <map>

namespace LibrarySearch {

// Answers from the games themselves: collectHits fills the temporary table hits, then one query
// joins it to games, applies the filter and groups by the move played next. A NULL next is a game
// that ends in the position and goes to tree.ended.
Tree treeByGames(Library &library, const Filter &filter, const chess::Position &at, bool late)
{
    Sql::Connection &db = library.db();
    collectHits(library, at, late);
    const Where where = whereOf(filter);
    // The average rating is that of the side to move, the player who chose the move.
    const char *elo = at.sideToMove() == chess::White ? "g.white_elo" : "g.black_elo";
    Sql::Statement rows(db, QByteArray("SELECT h.next, count(*), sum(g.result = 1), sum(g.result = 3), "
                                       "sum(g.result = 2), sum(") +
                                elo + "), count(" + elo +
                                "), max(CASE WHEN g.date GLOB '[0-9][0-9][0-9][0-9].[0-9][0-9].[0-9][0-9]' THEN g.date "
                                "END) FROM hits h JOIN games g ON g.id = h.game WHERE " +
                                where.sql + " GROUP BY h.next ORDER BY count(*) DESC, h.next");
    where.bindTo(rows);
    Tree tree;
    while (rows.step()) {
        tree.total += rows.integer(1);
        const std::optional<chess::Move> move = rows.isNull(0) ? std::nullopt : nextMove(at, rows.integer(0));
        // A next that names no move here gets no entry, but its games are already in the total,
        // which can so exceed the sum of the entries.
        if (!move && !rows.isNull(0))
            continue;
        TreeMove entry;
        if (move) {
            entry.san = QString::fromStdString(at.san(*move));
            entry.uci = QString::fromStdString(chess::uci::moveText(*move));
        }
        entry.games = rows.integer(1);
        entry.white = rows.integer(2);
        entry.draws = rows.integer(3);
        entry.black = rows.integer(4);
        if (rows.integer(6) > 0)
            entry.averageElo = static_cast<int>((rows.integer(5) + rows.integer(6) / 2) / rows.integer(6));
        entry.lastDate = rows.text(7);
        (move ? tree.moves.emplace_back() : tree.ended) = std::move(entry);
    }
    // By games; equal counts in the order of their moves' SAN, so the order never depends on
    // the storage.
    std::stable_sort(tree.moves.begin(), tree.moves.end(), [](const TreeMove &a, const TreeMove &b) {
        return a.games != b.games ? a.games > b.games : a.san < b.san;
    });
    return tree;
}

// Uses the kept sums when nothing narrows the games and falls back to treeByGames otherwise. The
// snapshot comes first, so that the kept rows and the games replayed after them are read from one
// state of the library.
Tree tree(Library &library, const Filter &filter, const chess::Position &at, bool late)
{
    const Sql::Snapshot snapshot(library.db());
    const bool unfiltered = filter.player.isEmpty() && !filter.result && filter.from.isEmpty() && filter.to.isEmpty() &&
                            filter.event.isEmpty() && filter.ecoFrom.isEmpty() && filter.ecoTo.isEmpty() &&
                            filter.minElo <= 0;
    // The kept rows hold sums for each move, not single games, so no header condition can be
    // applied to them.
    if (!unfiltered || !GameCodec::treeKept(at))
        return treeByGames(library, filter, at, late);
    // Every game: the kept tree of the position, one index range, and the games that reach it
    // only past the indexed plies, replayed.
    Sql::Connection &db = library.db();
    // SQLite integers are signed, so the key is bound below through a cast to int64.
    const std::uint64_t key = chess::zobristKey(at);
    struct Sums {
        qint64 games = 0, white = 0, draws = 0, black = 0, eloSum = 0, elos = 0;
        QByteArray lastDate;
    };
    std::map<int, Sums> byMove; // the next move's byte, -1 for games that end here
    const bool whiteToMove = at.sideToMove() == chess::White;
    {
        Sql::Statement rows(db, "SELECT next, games, white, draws, black, white_elo_sum, white_elos, black_elo_sum, "
                                "black_elos, last_date FROM trees WHERE key = ?1");
        rows.bind(1, static_cast<std::int64_t>(key));
        while (rows.step()) {
            // A move not seen yet starts from zeroed sums; the late games are added to the same
            // entries below.
            Sums &sums = byMove[static_cast<int>(rows.integer(0))];
            sums.games += rows.integer(1);
            sums.white += rows.integer(2);
            sums.draws += rows.integer(3);
            sums.black += rows.integer(4);
            sums.eloSum += rows.integer(whiteToMove ? 5 : 7);
            sums.elos += rows.integer(whiteToMove ? 6 : 8);
            // Dates written year first compare in time order as plain bytes, and an empty one
            // sorts before them all.
            sums.lastDate = std::max(sums.lastDate, rows.text(9));
        }
    }
    // For the standard start, games without a start of their own are left out of the replay as
    // well as those with a row in positions, so that none is counted twice.
    const bool start = key == chess::zobristKey(chess::Position());
    if (late)
        lateVisits(db, at, key, ", result, white_elo, black_elo, date",
                   start
                       ? "start IS NOT NULL AND NOT EXISTS (SELECT 1 FROM positions WHERE key = ?5 AND game = games.id)"
                       : "NOT EXISTS (SELECT 1 FROM positions WHERE key = ?5 AND game = games.id)",
                   [&byMove, whiteToMove](const Sql::Statement &row, int next) {
                       Sums &sums = byMove[next];
                       // Columns 0 to 2 are id, start and moves, so the four asked for begin at 3.
                       const int result = static_cast<int>(row.integer(3));
                       ++sums.games;
                       sums.white += result == 1;
                       sums.black += result == 2;
                       sums.draws += result == 3;
                       if (const int column = whiteToMove ? 4 : 5; !row.isNull(column)) {
                           sums.eloSum += row.integer(column);
                           ++sums.elos;
                       }
                       // The same rule as the GLOB in treeByGames: a partial date never becomes
                       // the last one.
                       if (const QByteArray date = row.text(6); LibraryTrees::isWholeDate(date.toStdString()))
                           sums.lastDate = std::max(sums.lastDate, date);
                   });
    Tree tree;
    for (const auto &[next, sums] : byMove) {
        tree.total += sums.games;
        // -1 is no move to look up: it leaves move empty and sends the sums to tree.ended.
        const std::optional<chess::Move> move = next >= 0 ? at.legalAt(next) : std::nullopt;
        if ((!move && next >= 0) || sums.games == 0)
            continue;
        TreeMove entry;
        if (move) {
            entry.san = QString::fromStdString(at.san(*move));
            entry.uci = QString::fromStdString(chess::uci::moveText(*move));
        }
        entry.games = sums.games;
        entry.white = sums.white;
        entry.draws = sums.draws;
        entry.black = sums.black;
        // Half the divisor is added to round to nearest: 4801 over 2 ratings gives (4801 + 1) / 2
        // = 2401. Without ratings the average keeps its default, and nothing is divided by zero.
        if (sums.elos > 0)
            entry.averageElo = static_cast<int>((sums.eloSum + sums.elos / 2) / sums.elos);
        entry.lastDate = sums.lastDate;
        (move ? tree.moves.emplace_back() : tree.ended) = std::move(entry);
    }
    // The map yields the moves by their byte, so they are put in the order treeByGames gives.
    std::stable_sort(tree.moves.begin(), tree.moves.end(), [](const TreeMove &a, const TreeMove &b) {
        return a.games != b.games ? a.games > b.games : a.san < b.san;
    });
    return tree;
}

} // namespace LibrarySearch
