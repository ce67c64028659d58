/*
 * Sums games by position key and next move byte: counts by result, ratings and the latest whole
 * date. A batch gathers the sums in memory and adds them onto the table's rows, while fill() makes
 * rows anew, by replaying the games through a batch or, for given keys, by a grouped query. Both
 * ways must give the same rows, so both write -1 for a game that ends at the position and leave
 * partial dates out. The standard start is handled apart in each.
 */
#include "librarytrees.h"

#include "chess/zobrist.h"
#include "library.h"

#include <algorithm>

namespace LibraryTrees {

namespace {

// The standard start's key, whose games the positions table does not list (every game shares it).
std::uint64_t startKey()
{
    static const std::uint64_t key = chess::zobristKey(chess::Position());
    return key;
}

// Sums add onto a row already there, so rows made anew must be deleted first. The text max picks
// the later date, as whole dates sort as text in time order and an empty one comes before them.
const char *const upsert = "INSERT INTO trees(key, next, games, white, draws, black, white_elo_sum, white_elos, "
                           "black_elo_sum, black_elos, last_date) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
                           "ON CONFLICT(key, next) DO UPDATE SET games = games + excluded.games, "
                           "white = white + excluded.white, draws = draws + excluded.draws, "
                           "black = black + excluded.black, white_elo_sum = white_elo_sum + excluded.white_elo_sum, "
                           "white_elos = white_elos + excluded.white_elos, "
                           "black_elo_sum = black_elo_sum + excluded.black_elo_sum, "
                           "black_elos = black_elos + excluded.black_elos, "
                           "last_date = max(last_date, excluded.last_date)";

// The standard start's rows from its games, a pass over them: the first move is the first byte
// of the moves, which SQL cannot read as a number.
void fillStart(Sql::Connection &db)
{
    // No positions are passed, so the batch holds only the start's own rows, one for each first
    // move and one under -1 for games of no move.
    Batch start;
    Sql::Statement games(db, "SELECT moves, result, white_elo, black_elo, date FROM games WHERE start IS NULL");
    while (games.step()) {
        const QByteArray moves = games.blob(0);
        // Through unsigned char, as a plain char may be signed: byte 200 would else become -56 and
        // make a different row.
        start.add({}, true, moves.isEmpty() ? -1 : static_cast<unsigned char>(moves[0]),
                  static_cast<int>(games.integer(1)),
                  games.isNull(2) ? std::nullopt : std::optional<int>(static_cast<int>(games.integer(2))),
                  games.isNull(3) ? std::nullopt : std::optional<int>(static_cast<int>(games.integer(3))),
                  games.text(4).toStdString());
    }
    start.write(db);
}

} // namespace

bool isWholeDate(const std::string &date)
{
    if (date.size() != 10 || date[4] != '.' || date[7] != '.')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date[i] < '0' || date[i] > '9')
            return false;
    return true;
}

void Batch::addTo(std::uint64_t key, int next, int result, std::optional<int> whiteElo, std::optional<int> blackElo,
                  const std::string &date)
{
    Row &row = m_rows[{key, next}];
    // A result code of 0 counts here and in none of the three below, so games can exceed their
    // sum.
    ++row.games;
    row.white += result == 1;
    row.black += result == 2;
    row.draws += result == 3;
    // A sum and a count rather than an average, so that batches can be added together; a game
    // without the rating changes neither.
    if (whiteElo) {
        row.whiteEloSum += *whiteElo;
        ++row.whiteElos;
    }
    if (blackElo) {
        row.blackEloSum += *blackElo;
        ++row.blackElos;
    }
    if (isWholeDate(date) && date > row.lastDate)
        row.lastDate = date;
}

void Batch::add(const std::vector<GameCodec::Indexed> &positions, bool standardStart, int firstMove, int result,
                std::optional<int> whiteElo, std::optional<int> blackElo, const std::string &date)
{
    if (standardStart)
        addTo(startKey(), firstMove, result, whiteElo, blackElo, date);
    for (const GameCodec::Indexed &position : positions)
        if (position.treeKept)
            addTo(position.key, position.next, result, whiteElo, blackElo, date);
}

void Batch::write(Sql::Connection &db)
{
    Sql::Statement row(db, upsert);
    for (const auto &[at, sums] : m_rows) {
        row.reset();
        // The key keeps its bits as a signed integer: one from 2^63 up turns negative, and fill()
        // casts its keys the same way to match.
        row.bind(1, static_cast<std::int64_t>(at.first)).bind(2, at.second).bind(3, sums.games);
        row.bind(4, sums.white).bind(5, sums.draws).bind(6, sums.black);
        row.bind(7, sums.whiteEloSum).bind(8, sums.whiteElos).bind(9, sums.blackEloSum).bind(10, sums.blackElos);
        row.bind(11, QByteArray::fromStdString(sums.lastDate));
        row.step();
    }
    // Emptied once written, so that a second write adds no game twice.
    m_rows.clear();
}

void fill(Sql::Connection &db, const std::optional<std::vector<std::uint64_t>> &keys)
{
    if (!keys) {
        // Every game replayed through its indexed plies (which positions are kept is a test of the
        // position, which a key cannot tell), a batch of games at a time.
        db.exec("DELETE FROM trees");
        Batch batch;
        int inBatch = 0;
        Sql::Statement games(db, "SELECT start, moves, result, white_elo, black_elo, date FROM games");
        while (games.step()) {
            const QByteArray fen = games.text(0);
            const std::optional<chess::Position> start = GameCodec::startOf(fen);
            const QByteArray moves = games.blob(1);
            const std::optional<std::vector<chess::Move>> played =
                start ? GameCodec::decodeMoves(*start, moves) : std::nullopt;
            if (!played)
                continue; // a damaged row is in no tree, as in no search
            batch.add(GameCodec::indexed(*start, *played, Library::indexedPlies, moves), fen.isEmpty(),
                      moves.isEmpty() ? -1 : static_cast<unsigned char>(moves[0]), static_cast<int>(games.integer(2)),
                      games.isNull(3) ? std::nullopt : std::optional<int>(static_cast<int>(games.integer(3))),
                      games.isNull(4) ? std::nullopt : std::optional<int>(static_cast<int>(games.integer(4))),
                      games.text(5).toStdString());
            // Written out every 2,000 games to bound the map's memory: of 4,500 that decode, two
            // writes take 4,000 and the one after the loop the last 500.
            if (++inBatch == 2000) {
                batch.write(db);
                inBatch = 0;
            }
        }
        batch.write(db);
        return;
    }
    // Counting a column skips its nulls, and a sum over nothing but nulls becomes 0, as in Batch;
    // the date pattern tests the same shape as isWholeDate.
    const QByteArray sums =
        "SELECT p.key, coalesce(p.next, -1), count(*), sum(g.result = 1), sum(g.result = 3), sum(g.result = 2), "
        "coalesce(sum(g.white_elo), 0), count(g.white_elo), coalesce(sum(g.black_elo), 0), count(g.black_elo), "
        "coalesce(max(CASE WHEN g.date GLOB '[0-9][0-9][0-9][0-9].[0-9][0-9].[0-9][0-9]' THEN g.date END), '') "
        "FROM positions p JOIN games g ON g.id = p.game";
    std::vector<std::uint64_t> wanted = *keys;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    Sql::Statement drop(db, "DELETE FROM trees WHERE key = ?1");
    // A position that no remaining game reaches yields no group, so its rows stay deleted.
    Sql::Statement make(db, "INSERT INTO trees " + sums + " WHERE p.key = ?1 GROUP BY p.key, coalesce(p.next, -1)");
    for (const std::uint64_t key : wanted) {
        drop.reset();
        drop.bind(1, static_cast<std::int64_t>(key)).step();
        make.reset();
        make.bind(1, static_cast<std::int64_t>(key)).step();
        // The positions table has no games for this key, so its rows come from the games, after
        // the delete above has cleared the old sums.
        if (key == startKey())
            fillStart(db);
    }
}

} // namespace LibraryTrees
