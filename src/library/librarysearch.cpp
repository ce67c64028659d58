/*
 * Answers questions about the stored games with SQL built from a filter and, when one is given, a
 * board position: counting, paging, walking and removing them, and reading one whole or writing it
 * as PGN. With a position, collectHits() fills the hits table that the queries then join. count(),
 * forEach() and remove() do this themselves, but page() reads what is already there, so count()
 * must come before it for the same position, as it does in find(). Whole games are rebuilt by
 * decoding the moves from their start.
 */
#include "librarysearch.h"

#include "chess/zobrist.h"
#include "gamecodec.h"
#include "librarytrees.h"
#include "namedruns.h"
#include "positionhits.h"
#include "searchwhere.h"

#include <QList>
#include <QVariant>

#include <algorithm>

namespace LibrarySearch {

namespace {

// Every term takes the direction, the id too, so a descending list is the exact reverse of the
// ascending one: Sort::Eco descending gives "g.eco DESC, g.date DESC, g.id DESC".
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

// gameOf() reads these by number, 0 to 12, so a change of order here must be made there too. What
// a query adds of its own starts at column 13.
const QByteArray gameColumns = "g.id, wn.name, bn.name, en.name, g.site, g.date, g.round, g.eco, g.opening, g.result, "
                               "g.white_elo, g.black_elo, g.plies";
// Inner joins: a game shows up only while its White, Black and event all have a row in names,
// which is why remove() keeps each name still in use.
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
    // A NULL rating leaves the field unset, and wholeOf() then writes no tag for it.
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
    // The moves are encoded against the position they start from, so a start that cannot be read
    // leaves them unreadable as well.
    const std::optional<chess::Position> start = GameCodec::startOf(fen);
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
    // Names and values alternate, each closed by a zero byte. One pair splits into three parts,
    // the last of them empty; the test on i + 1 drops that part, and an empty blob gives no tags.
    const QList<QByteArray> others = rows.blob(15).split('\0');
    for (qsizetype i = 0; i + 1 < others.size(); i += 2)
        whole.tags.emplace_back(others[i].toStdString(), others[i + 1].toStdString());
    whole.annotated = rows.blob(16).toStdString();
    return whole;
}

// The games of these ids, in their order.
std::vector<Game> gamesOf(Library &library, const std::vector<qint64> &ids)
{
    // One lookup for each id, because a single query over a set of ids would promise no order. An
    // id without a game is skipped. The NULL stands where page() has its next move.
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

// A code outside 0 to 3 reads as "*", a game without a result.
const char *resultText(int code)
{
    static const char *const texts[] = {"*", "1-0", "0-1", "1/2-1/2"};
    return code >= 0 && code <= 3 ? texts[code] : "*";
}

// The reverse of resultText(), by exact match: "1/2-1/2" gives 3, while "1/2" gives nothing.
// pgnOf() also uses it to tell a result from a move.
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
    // The hits stay behind after the count, and page() depends on them.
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
    // The quick way for a list by date without a position. When it gives no ids, the general query
    // below answers instead.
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
    // With 1,000,000 games, 50,000 hits reach the bound and 40,000 do not. SQLite keeps the left
    // table of a CROSS JOIN as the outer loop, which forces the walk through the games. The offset
    // is bounded because that walk passes over every game before the page: with one hit in twenty,
    // evenly spread, an offset of 10,000 already means some 200,000 games.
    if (at && sort == Sort::Date && offset < 10000) {
        // Where the position's games are many (one in twenty of the library or more), the page
        // comes sooner from the games in date order, each looked up among the hits, than from
        // every hit joined to its game and sorted.
        Sql::Statement hits(library.db(), "SELECT (SELECT count(*) FROM hits) * 20 >= (SELECT games FROM totals)");
        if (hits.step() && hits.integer(0))
            from = " FROM games g CROSS JOIN hits h ON h.game = g.id";
    }
    // The names are joined inside only when the order needs them.
    const QByteArray ids = "SELECT g.id AS id" + QByteArray(at ? ", h.next AS next" : ", NULL AS next") + from +
                           (byName ? nameJoins : QByteArray()) + " WHERE " + where.sql + " ORDER BY " + order +
                           " LIMIT ? OFFSET ?";
    // The order is given again outside, since a subquery's order need not survive the joins around
    // it.
    Sql::Statement page(library.db(), "SELECT " + gameColumns + ", p.next FROM (" + ids +
                                          ") p JOIN games g ON g.id = p.id" + nameJoins + " ORDER BY " + order);
    where.bindTo(page);
    // The limit and offset follow the filter's own values: after three of those they are
    // parameters 4 and 5.
    page.bind(int(where.values.size()) + 1, limit).bind(int(where.values.size()) + 2, offset);
    std::vector<Game> games;
    while (page.step()) {
        Game game = gameOf(page);
        // A hit without a next move, or with a number that gives no move from this position,
        // leaves next as it was.
        if (at && !page.isNull(13))
            if (const std::optional<chess::Move> next = nextMove(*at, page.integer(13)))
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
    // The count first, since it also fills the hits the page is read from.
    found.total = count(library, filter, at);
    found.games = page(library, filter, at, sort, false, limit, offset);
    return found;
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
    // Whole pages of the database, those that removed games have left free included.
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

// Rows are decoded one at a time as they are stepped, so memory does not grow with the number of
// games. The snapshot is held until the walk ends, however long the callback takes. A damaged game
// is skipped without a word to the caller.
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

// An unknown id and a damaged row both give nothing; LibraryEdits::save() then adds the game as a
// new one.
std::optional<Whole> whole(Library &library, qint64 id)
{
    Sql::Statement rows(library.db(), "SELECT " + gameColumns + ", g.start, g.moves, g.tags, g.text FROM games g" +
                                          nameJoins + " WHERE g.id = ?1");
    rows.bind(1, id);
    return rows.step() ? wholeOf(rows) : std::nullopt;
}

// Works in one transaction: the games' ids and positions are gathered, then the games go, then the
// names left unused, and last the trees are filled again from what remains.
qint64 remove(Library &library, const Filter &filter, const std::optional<chess::Position> &at)
{
    Sql::Connection &db = library.db();
    if (at)
        collectHits(library, *at);
    const Where where = whereOf(filter);
    const QByteArray from = fromOf(at.has_value());
    Sql::Transaction transaction(db);
    std::vector<qint64> ids;
    // The same position may be here many times, once or more for each game that passed through it.
    std::vector<std::uint64_t> keys; // the positions whose kept trees change
    {
        Sql::Statement rows(db, "SELECT g.id, g.start, g.moves" + from + " WHERE " + where.sql);
        where.bindTo(rows);
        Sql::Statement position(db, "DELETE FROM positions WHERE key = ?1 AND game = ?2");
        while (rows.step()) {
            const qint64 id = rows.integer(0);
            // Taken before the moves are decoded, so a damaged game is removed and counted too.
            ids.push_back(id);
            const QByteArray fen = rows.text(1);
            const std::optional<chess::Position> start = GameCodec::startOf(fen);
            const std::optional<std::vector<chess::Move>> moves =
                start ? GameCodec::decodeMoves(*start, rows.blob(2)) : std::nullopt;
            if (!moves)
                continue;
            // A game without a start text begins from the default position, whose tree also
            // changes.
            if (fen.isEmpty())
                keys.push_back(chess::zobristKey(chess::Position()));
            for (const GameCodec::Indexed &indexed : GameCodec::indexed(*start, *moves, Library::indexedPlies)) {
                // The position row goes in either case; treeKept decides only whether a tree has
                // to be filled again.
                if (indexed.treeKept)
                    keys.push_back(indexed.key);
                position.reset();
                // A position the game repeats has one row, since the import's insert ignores
                // conflicts, so the second delete finds nothing and does no harm.
                position.bind(1, static_cast<std::int64_t>(indexed.key)).bind(2, id).step();
            }
        }
    }
    // The games are deleted after the block above has closed the query that was reading them.
    Sql::Statement game(db, "DELETE FROM games WHERE id = ?1");
    for (const qint64 id : ids) {
        game.reset();
        game.bind(1, id).step();
    }
    // Must follow the deletes: until then the removed games still hold on to their names.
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
        // Without a further space find() gives the largest size, which min() cuts down to the end
        // of the text. Spaces in a row yield no empty words.
        const std::size_t end = std::min(game.annotated.find(' ', at), game.annotated.size());
        if (end > at)
            words.push_back(game.annotated.substr(at, end - at));
        at = end + 1;
    }
    // Every result at the end is dropped before the game's own is added: "1. e4 e5 *" in a game
    // won by White ends as "1. e4 e5 1-0".
    while (!words.empty() && resultCode(QString::fromStdString(words.back())))
        words.pop_back();
    words.push_back(game.result);
    std::string line;
    for (const std::string &word : words) {
        // A line of 70 characters takes a word of 8, making 79 with the space; a word of 9 starts
        // a new line. A word longer than 79 is left whole on a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            text += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line + "\n\n";
}

} // namespace LibrarySearch
