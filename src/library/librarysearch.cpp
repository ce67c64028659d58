#include "librarysearch.h"

#include "chess/uci.h"
#include "chess/zobrist.h"
#include "gamecodec.h"
#include "librarytrees.h"
#include "namedruns.h"
#include "searchwhere.h"

#include <QList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <sqlite3.h>

namespace LibrarySearch {

namespace {

// A game's start: the standard one where the column holds none.
std::optional<chess::Position> startOf(const QByteArray &fen)
{
    return fen.isEmpty() ? std::optional(chess::Position()) : chess::Position::fromFen(fen.toStdString());
}

// The games searched: all of them, or those through the position collected in `hits`.
QByteArray fromOf(bool position)
{
    return position ? QByteArray(" FROM hits h JOIN games g ON g.id = h.game") : QByteArray(" FROM games g");
}

// A game replayed where its marks say it may stand in a position: what was read of it, and
// what the replay found (the move played next, -1 at the game's end).
struct Replay {
    static constexpr int notFound = -2;
    qint64 id;
    GameCodec::Span span;
    QByteArray start, moves;
    int next = notFound;
};

void replayOne(Replay &replay, std::uint32_t signature, std::uint64_t key)
{
    const std::optional<chess::Position> start = startOf(replay.start);
    if (!start)
        return;
    const QByteArray &moves = replay.moves;
    const qsizetype last =
        replay.span.last < 0 ? moves.size() : std::min<qsizetype>(replay.span.last - 1, moves.size());
    chess::Position position = *start;
    for (qsizetype ply = 0; ply < last; ++ply) {
        const std::optional<chess::Move> move = position.legalAt(static_cast<unsigned char>(moves[ply]));
        if (!move)
            return;
        position.play(*move);
        if (ply + 1 <= Library::indexedPlies || ply + 1 < replay.span.first)
            continue;
        if (GameCodec::signature(position) == signature && chess::zobristKey(position) == key) {
            replay.next = ply + 1 < moves.size() ? static_cast<unsigned char>(moves[ply + 1]) : -1;
            return;
        }
    }
}

// The replays shared among the machine's cores (at most four), each taking the next game left.
void replayAll(std::vector<Replay> &replays, std::uint32_t signature, std::uint64_t key)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < replays.size();)
            replayOne(replays[i], signature, key);
    };
    const unsigned helpers = replays.size() < 64 ? 0 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
}

// The games that reach a position only past the indexed plies, replayed: of those whose position
// at the last indexed ply can still become it (its pawns at home, its pawns and its men allow it;
// the reach table read in the order of that signature), the ones whose marks
// (GameCodec::reachMarks) leave a span of plies past the indexed ones with the position's pawns
// at home and its material, each replayed to that span's end and compared in it. `each` has the
// row (id, start, moves, then `columns`) of each game found, in the reach table's order, and the
// move played next (its byte, -1 at the game's end). `exclude` is SQL that leaves out the games
// counted already; ?5 in it is the position's key.
void lateVisits(Sql::Connection &db, const chess::Position &at, std::uint64_t key, const char *columns,
                const char *exclude, const std::function<void(const Sql::Statement &, int next)> &each)
{
    const GameCodec::Target target = GameCodec::targetOf(at);
    struct Candidate {
        qint64 id;
        GameCodec::Span span;
    };
    std::vector<Candidate> candidates;
    {
        // The signature's order is pawns, then men, then the home pawns: for each count of
        // pawns from the position's up, the range of rows with at least its men.
        Sql::Statement marks(db, "SELECT sig, game, marks FROM reach WHERE sig >= ?1 AND sig < ?2");
        const std::int64_t men = (target.signature >> 16) & 0xff;
        for (std::int64_t pawns = target.signature >> 24; pawns <= 0xff; ++pawns) {
            marks.reset();
            marks.bind(1, pawns << 24 | men << 16).bind(2, (pawns + 1) << 24);
            while (marks.step()) {
                if (!GameCodec::mayReach(static_cast<std::uint32_t>(marks.integer(0)), target.signature))
                    continue;
                // A game without marks (its moves no longer decode) can stand anywhere.
                if (const std::optional<GameCodec::Span> span = GameCodec::reachable(marks.blobView(2), target);
                    span && (span->last < 0 || span->last > Library::indexedPlies + 1))
                    candidates.push_back({marks.integer(1), *span});
            }
        }
    }
    // Read a chunk at a time, replayed on every core (SQLite's rows on this thread only), then
    // the games found read again with the caller's columns, in the order of the reach table.
    Sql::Statement game(db, QByteArray("SELECT start, moves FROM games WHERE id = ?6 AND ") + exclude);
    Sql::Statement found(db, QByteArray("SELECT id, start, moves") + columns + " FROM games WHERE id = ?6");
    const bool keyed = std::strstr(exclude, "?5") != nullptr;
    constexpr std::size_t chunk = 4096;
    std::vector<Replay> replays;
    for (std::size_t from = 0; from < candidates.size(); from += chunk) {
        replays.clear();
        for (std::size_t i = from; i < std::min(candidates.size(), from + chunk); ++i) {
            game.reset();
            game.bind(6, candidates[i].id);
            if (keyed)
                game.bind(5, static_cast<std::int64_t>(key));
            if (game.step())
                replays.push_back({candidates[i].id, candidates[i].span, game.text(0), game.blob(1)});
        }
        replayAll(replays, target.signature, key);
        for (const Replay &replay : replays) {
            if (replay.next == Replay::notFound)
                continue;
            found.reset();
            found.bind(6, replay.id);
            if (found.step())
                each(found, replay.next);
        }
    }
}

// The games through a position, in a temporary table hits(game, next): the index's rows for the
// first plies, every game that starts from the standard start when it is that position, and the
// games that may still reach it later, replayed.
void collectHits(Library &library, const chess::Position &at, bool late = true)
{
    Sql::Connection &db = library.db();
    db.exec("CREATE TEMP TABLE IF NOT EXISTS hits(game INTEGER PRIMARY KEY, next TEXT)");
    db.exec("DELETE FROM hits");
    const std::uint64_t key = chess::zobristKey(at);
    {
        Sql::Statement indexed(db, "INSERT OR IGNORE INTO hits SELECT game, CASE WHEN next IS NULL THEN NULL ELSE "
                                   "printf('%02X', next) END FROM positions WHERE key = ?1");
        indexed.bind(1, static_cast<std::int64_t>(key)).step();
    }
    if (key == chess::zobristKey(chess::Position()))
        db.exec(
            "INSERT OR IGNORE INTO hits SELECT id, CASE WHEN plies > 0 THEN hex(substr(moves, 1, 1)) END FROM games "
            "WHERE start IS NULL");
    // Past the indexed plies: only a game whose position then can still become this one.
    std::vector<std::pair<qint64, int>> found; // game, the next move's byte or -1
    if (late)
        lateVisits(db, at, key, "", "id NOT IN (SELECT game FROM hits)",
                   [&found](const Sql::Statement &row, int next) { found.emplace_back(row.integer(0), next); });
    Sql::Statement add(db, "INSERT OR IGNORE INTO hits(game, next) VALUES(?1, ?2)");
    for (const auto &[game, next] : found) {
        add.reset();
        add.bind(1, game);
        if (next >= 0)
            add.bind(2, QByteArray::number(next, 16).rightJustified(2, '0').toUpper());
        else
            add.bindNull(2);
        add.step();
    }
}

// The move a hit's "next" names from the position searched.
std::optional<chess::Move> nextMove(const chess::Position &at, const QByteArray &hex)
{
    bool ok = false;
    const int index = hex.toInt(&ok, 16);
    return ok ? at.legalAt(index) : std::nullopt;
}

QByteArray orderOf(Sort sort, bool descending)
{
    QList<QByteArray> terms;
    switch (sort) {
    case Sort::Player:
        terms = {"wn.name", "bn.name", "g.date"};
        break;
    case Sort::Eco:
        terms = {"g.eco", "g.date"};
        break;
    case Sort::Event:
        terms = {"en.name", "g.date"};
        break;
    case Sort::White:
        terms = {"wn.name"};
        break;
    case Sort::Black:
        terms = {"bn.name"};
        break;
    case Sort::Result:
        terms = {"g.result"};
        break;
    case Sort::Plies:
        terms = {"g.plies"};
        break;
    case Sort::Date:
        terms = {"g.date"};
        break;
    }
    // The id last, so that equal keys keep one order from page to page.
    terms.append("g.id");
    if (descending)
        for (QByteArray &term : terms)
            term += " DESC";
    return terms.join(", ");
}

const QByteArray gameColumns = "g.id, wn.name, bn.name, en.name, g.site, g.date, g.round, g.eco, g.opening, g.result, "
                               "g.white_elo, g.black_elo, g.plies";
const QByteArray nameJoins = " JOIN names wn ON wn.id = g.white JOIN names bn ON bn.id = g.black "
                             "JOIN names en ON en.id = g.event";

Game gameOf(const Sql::Statement &row)
{
    Game game;
    game.id = row.integer(0);
    game.white = row.text(1);
    game.black = row.text(2);
    game.event = row.text(3);
    game.site = row.text(4);
    game.date = row.text(5);
    game.round = row.text(6);
    game.eco = row.text(7);
    game.opening = row.text(8);
    game.result = static_cast<int>(row.integer(9));
    if (!row.isNull(10))
        game.whiteElo = static_cast<int>(row.integer(10));
    if (!row.isNull(11))
        game.blackElo = static_cast<int>(row.integer(11));
    game.plies = static_cast<int>(row.integer(12));
    return game;
}

// A game whole from a row of gameColumns, then start, moves and tags; nothing for a damaged row.
std::optional<Whole> wholeOf(const Sql::Statement &rows)
{
    const Game game = gameOf(rows);
    Whole whole;
    const QByteArray fen = rows.text(13);
    const std::optional<chess::Position> start = startOf(fen);
    const std::optional<std::vector<chess::Move>> moves =
        start ? GameCodec::decodeMoves(*start, rows.blob(14)) : std::nullopt;
    if (!moves)
        return std::nullopt; // never a wrong game
    whole.start = *start;
    whole.moves = *moves;
    whole.result = resultText(game.result);
    whole.tags = {{"Event", game.event.toStdString()},
                  {"Site", game.site.toStdString()},
                  {"Date", game.date.toStdString()},
                  {"Round", game.round.toStdString()},
                  {"White", game.white.toStdString()},
                  {"Black", game.black.toStdString()},
                  {"Result", whole.result}};
    if (game.whiteElo)
        whole.tags.emplace_back("WhiteElo", std::to_string(*game.whiteElo));
    if (game.blackElo)
        whole.tags.emplace_back("BlackElo", std::to_string(*game.blackElo));
    const QList<QByteArray> others = rows.blob(15).split('\0');
    for (qsizetype i = 0; i + 1 < others.size(); i += 2)
        whole.tags.emplace_back(others[i].toStdString(), others[i + 1].toStdString());
    whole.annotated = rows.blob(16).toStdString();
    return whole;
}

// The games of these ids, in their order.
std::vector<Game> gamesOf(Library &library, const std::vector<qint64> &ids)
{
    Sql::Statement row(library.db(), "SELECT " + gameColumns + ", NULL FROM games g" + nameJoins + " WHERE g.id = ?");
    std::vector<Game> games;
    for (const qint64 id : ids) {
        row.reset();
        row.bind(1, id);
        if (row.step())
            games.push_back(gameOf(row));
    }
    return games;
}

} // namespace

const char *resultText(int code)
{
    static const char *const texts[] = {"*", "1-0", "0-1", "1/2-1/2"};
    return code >= 0 && code <= 3 ? texts[code] : "*";
}

std::optional<int> resultCode(const QString &text)
{
    for (int code = 0; code <= 3; ++code)
        if (text == QLatin1String(resultText(code)))
            return code;
    return std::nullopt;
}

qint64 count(Library &library, const Filter &filter, const std::optional<chess::Position> &at)
{
    const Sql::Snapshot snapshot(library.db());
    const Where where = whereOf(filter);
    if (at)
        collectHits(library, *at);
    // Every game through the position: the hits alone, none joined to its game.
    const bool hitsAlone = at && where.values.isEmpty() && where.sql == "1";
    Sql::Statement count(library.db(), hitsAlone ? QByteArray("SELECT count(*) FROM hits")
                                                 : "SELECT count(*)" + fromOf(at.has_value()) + " WHERE " + where.sql);
    where.bindTo(count);
    return count.step() ? count.integer(0) : 0;
}

std::vector<Game> page(Library &library, const Filter &filter, const std::optional<chess::Position> &at, Sort sort,
                       bool descending, int limit, int offset)
{
    const Sql::Snapshot snapshot(library.db());
    if (!at && sort == Sort::Date)
        if (const std::optional<std::vector<qint64>> ids = pageByNamedRuns(library, filter, descending, limit, offset))
            return gamesOf(library, *ids);
    const Where where = whereOf(filter);
    // The page's ids first, by the index of the sorted column where there is one: the rows before
    // the page are skipped in that index alone, not each joined to its names (a page near the end
    // of a million games would otherwise join a million rows to skip them).
    const bool byName = sort == Sort::White || sort == Sort::Black || sort == Sort::Event || sort == Sort::Player;
    const QByteArray order = orderOf(sort, descending);
    QByteArray from = fromOf(at.has_value());
    if (at && sort == Sort::Date && offset < 10000) {
        // Where the position's games are many (one in twenty of the library or more), the page
        // comes sooner from the games in date order, each looked up among the hits, than from
        // every hit joined to its game and sorted.
        Sql::Statement hits(library.db(), "SELECT (SELECT count(*) FROM hits) * 20 >= (SELECT games FROM totals)");
        if (hits.step() && hits.integer(0))
            from = " FROM games g CROSS JOIN hits h ON h.game = g.id";
    }
    const QByteArray ids = "SELECT g.id AS id" + QByteArray(at ? ", h.next AS next" : ", NULL AS next") + from +
                           (byName ? nameJoins : QByteArray()) + " WHERE " + where.sql + " ORDER BY " + order +
                           " LIMIT ? OFFSET ?";
    Sql::Statement page(library.db(), "SELECT " + gameColumns + ", p.next FROM (" + ids +
                                          ") p JOIN games g ON g.id = p.id" + nameJoins + " ORDER BY " + order);
    where.bindTo(page);
    page.bind(int(where.values.size()) + 1, limit).bind(int(where.values.size()) + 2, offset);
    std::vector<Game> games;
    while (page.step()) {
        Game game = gameOf(page);
        if (at && !page.isNull(13))
            if (const std::optional<chess::Move> next = nextMove(*at, page.text(13)))
                game.next = QString::fromStdString(at->san(*next));
        games.push_back(std::move(game));
    }
    return games;
}

Found find(Library &library, const Filter &filter, const std::optional<chess::Position> &at, Sort sort, int limit,
           int offset)
{
    // The count and the page from one state of the library.
    const Sql::Snapshot snapshot(library.db());
    Found found;
    found.total = count(library, filter, at);
    found.games = page(library, filter, at, sort, false, limit, offset);
    return found;
}

Tree treeByGames(Library &library, const Filter &filter, const chess::Position &at, bool late)
{
    Sql::Connection &db = library.db();
    collectHits(library, at, late);
    const Where where = whereOf(filter);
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
        const std::optional<chess::Move> move = rows.isNull(0) ? std::nullopt : nextMove(at, rows.text(0));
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

Tree tree(Library &library, const Filter &filter, const chess::Position &at, bool late)
{
    const Sql::Snapshot snapshot(library.db());
    const bool unfiltered = filter.player.isEmpty() && !filter.result && filter.from.isEmpty() && filter.to.isEmpty() &&
                            filter.event.isEmpty() && filter.ecoFrom.isEmpty() && filter.ecoTo.isEmpty() &&
                            filter.minElo <= 0;
    if (!unfiltered || !GameCodec::treeKept(at))
        return treeByGames(library, filter, at, late);
    // Every game: the kept tree of the position, one index range, and the games that reach it
    // only past the indexed plies, replayed.
    Sql::Connection &db = library.db();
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
            Sums &sums = byMove[static_cast<int>(rows.integer(0))];
            sums.games += rows.integer(1);
            sums.white += rows.integer(2);
            sums.draws += rows.integer(3);
            sums.black += rows.integer(4);
            sums.eloSum += rows.integer(whiteToMove ? 5 : 7);
            sums.elos += rows.integer(whiteToMove ? 6 : 8);
            sums.lastDate = std::max(sums.lastDate, rows.text(9));
        }
    }
    const bool start = key == chess::zobristKey(chess::Position());
    if (late)
        lateVisits(db, at, key, ", result, white_elo, black_elo, date",
                   start
                       ? "start IS NOT NULL AND NOT EXISTS (SELECT 1 FROM positions WHERE key = ?5 AND game = games.id)"
                       : "NOT EXISTS (SELECT 1 FROM positions WHERE key = ?5 AND game = games.id)",
                   [&byMove, whiteToMove](const Sql::Statement &row, int next) {
                       Sums &sums = byMove[next];
                       const int result = static_cast<int>(row.integer(3));
                       ++sums.games;
                       sums.white += result == 1;
                       sums.black += result == 2;
                       sums.draws += result == 3;
                       if (const int column = whiteToMove ? 4 : 5; !row.isNull(column)) {
                           sums.eloSum += row.integer(column);
                           ++sums.elos;
                       }
                       if (const QByteArray date = row.text(6); LibraryTrees::isWholeDate(date.toStdString()))
                           sums.lastDate = std::max(sums.lastDate, date);
                   });
    Tree tree;
    for (const auto &[next, sums] : byMove) {
        tree.total += sums.games;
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
        if (sums.elos > 0)
            entry.averageElo = static_cast<int>((sums.eloSum + sums.elos / 2) / sums.elos);
        entry.lastDate = sums.lastDate;
        (move ? tree.moves.emplace_back() : tree.ended) = std::move(entry);
    }
    std::stable_sort(tree.moves.begin(), tree.moves.end(), [](const TreeMove &a, const TreeMove &b) {
        return a.games != b.games ? a.games > b.games : a.san < b.san;
    });
    return tree;
}

Stats stats(Library &library)
{
    Sql::Connection &db = library.db();
    Stats out;
    Sql::Statement totals(db, "SELECT games, plies FROM totals");
    if (totals.step()) {
        out.games = totals.integer(0);
        out.plies = totals.integer(1);
    }
    out.names = db.integer("SELECT count(*) FROM names");
    out.bytes = db.integer("PRAGMA page_count") * db.integer("PRAGMA page_size");
    Sql::Statement first(db, "SELECT date FROM games WHERE date GLOB '[0-9][0-9][0-9][0-9]*' ORDER BY date LIMIT 1");
    if (first.step())
        out.firstDate = first.text(0);
    Sql::Statement last(db,
                        "SELECT date FROM games WHERE date GLOB '[0-9][0-9][0-9][0-9]*' ORDER BY date DESC LIMIT 1");
    if (last.step())
        out.lastDate = last.text(0);
    return out;
}

void forEach(Library &library, const Filter &filter, const std::optional<chess::Position> &at,
             const std::function<bool(const Whole &)> &each)
{
    const Sql::Snapshot snapshot(library.db());
    Sql::Connection &db = library.db();
    if (at)
        collectHits(library, *at);
    const Where where = whereOf(filter);
    const QByteArray from = fromOf(at.has_value());
    Sql::Statement rows(db, "SELECT " + gameColumns + ", g.start, g.moves, g.tags, g.text" + from + nameJoins +
                                " WHERE " + where.sql + " ORDER BY g.id");
    where.bindTo(rows);
    while (rows.step()) {
        const std::optional<Whole> whole = wholeOf(rows);
        if (!whole)
            continue;
        if (!each(*whole))
            break;
    }
}

std::optional<Whole> whole(Library &library, qint64 id)
{
    Sql::Statement rows(library.db(), "SELECT " + gameColumns + ", g.start, g.moves, g.tags, g.text FROM games g" +
                                          nameJoins + " WHERE g.id = ?1");
    rows.bind(1, id);
    return rows.step() ? wholeOf(rows) : std::nullopt;
}

qint64 remove(Library &library, const Filter &filter, const std::optional<chess::Position> &at)
{
    Sql::Connection &db = library.db();
    if (at)
        collectHits(library, *at);
    const Where where = whereOf(filter);
    const QByteArray from = fromOf(at.has_value());
    Sql::Transaction transaction(db);
    std::vector<qint64> ids;
    std::vector<std::uint64_t> keys; // the positions whose kept trees change
    {
        Sql::Statement rows(db, "SELECT g.id, g.start, g.moves" + from + " WHERE " + where.sql);
        where.bindTo(rows);
        Sql::Statement position(db, "DELETE FROM positions WHERE key = ?1 AND game = ?2");
        while (rows.step()) {
            const qint64 id = rows.integer(0);
            ids.push_back(id);
            const QByteArray fen = rows.text(1);
            const std::optional<chess::Position> start = startOf(fen);
            const std::optional<std::vector<chess::Move>> moves =
                start ? GameCodec::decodeMoves(*start, rows.blob(2)) : std::nullopt;
            if (!moves)
                continue;
            if (fen.isEmpty())
                keys.push_back(chess::zobristKey(chess::Position()));
            for (const GameCodec::Indexed &indexed : GameCodec::indexed(*start, *moves, Library::indexedPlies)) {
                if (indexed.treeKept)
                    keys.push_back(indexed.key);
                position.reset();
                position.bind(1, static_cast<std::int64_t>(indexed.key)).bind(2, id).step();
            }
        }
    }
    Sql::Statement game(db, "DELETE FROM games WHERE id = ?1");
    for (const qint64 id : ids) {
        game.reset();
        game.bind(1, id).step();
    }
    db.exec("DELETE FROM names WHERE id NOT IN (SELECT white FROM games UNION SELECT black FROM games UNION "
            "SELECT event FROM games)");
    LibraryTrees::fill(db, keys);
    transaction.commit();
    return static_cast<qint64>(ids.size());
}

std::string pgnOf(const Whole &game)
{
    std::vector<chess::pgn::WrittenMove> moves;
    if (game.annotated.empty()) {
        for (const chess::Move &move : game.moves)
            moves.push_back({move, "", "", {}, {}});
        return chess::pgn::writeGame(game.tags, game.start, moves, "", game.result);
    }
    // The game's own move text, wrapped before 80 columns (a comment breaks at its spaces, as PGN
    // allows), its result the Result tag's.
    std::string text = chess::pgn::tagSection(game.tags, game.start);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < game.annotated.size();) {
        const std::size_t end = std::min(game.annotated.find(' ', at), game.annotated.size());
        if (end > at)
            words.push_back(game.annotated.substr(at, end - at));
        at = end + 1;
    }
    while (!words.empty() && resultCode(QString::fromStdString(words.back())))
        words.pop_back();
    words.push_back(game.result);
    std::string line;
    for (const std::string &word : words) {
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            text += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line + "\n\n";
}

} // namespace LibrarySearch
