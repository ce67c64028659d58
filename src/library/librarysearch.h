#pragma once

#include "chess/pgn.h"
#include "chess/position.h"
#include "library.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the library is asked: games by their headers, by a position they pass through, the moves
// played from a position (its opening tree), what it holds; and games taken out of it.
namespace LibrarySearch {

// The header filter; an empty field filters nothing.
struct Filter {
    QString player; // part of a name, in any case of any script
    enum class Colour { Any, White, Black } colour = Colour::Any;
    std::optional<int> result; // 0 "*", 1 "1-0", 2 "0-1", 3 "1/2-1/2"
    QString from, to;          // dates, as a prefix of YYYY.MM.DD
    QString event;             // part of the event's name
    QString ecoFrom, ecoTo;    // "B20", "B99"
    int minElo = 0;            // both players rated at least this
};
// Player: White's name, then Black's; the others by one column. Ties go by date, then by id.
enum class Sort { Date, Player, Eco, Event, White, Black, Result, Plies };

// A result's word, and back: "1-0" for 1.
const char *resultText(int code);
std::optional<int> resultCode(const QString &text);

struct Game {
    qint64 id = 0;
    QByteArray white, black, event, site, date, round, eco, opening;
    int result = 0;
    std::optional<int> whiteElo, blackElo;
    int plies = 0;
    QString next; // the move played after the position searched (SAN); empty at its end or for none
};
struct Found {
    qint64 total = 0;
    std::vector<Game> games; // the page asked for
};
// The games that pass the filter and, when `at` is given, pass through that position (at any
// ply), counted and a page of them, sorted.
Found find(Library &library, const Filter &filter, const std::optional<chess::Position> &at, Sort sort, int limit,
           int offset);
// The same in two steps, as a list that shows a page at a time asks: the count (which, for a
// position, collects its games on this connection), then any page of them, on the same
// connection and with the same filter and position.
qint64 count(Library &library, const Filter &filter, const std::optional<chess::Position> &at);
std::vector<Game> page(Library &library, const Filter &filter, const std::optional<chess::Position> &at, Sort sort,
                       bool descending, int limit, int offset);

struct TreeMove {
    QString san, uci;
    qint64 games = 0, white = 0, draws = 0, black = 0;
    std::optional<int> averageElo; // of the side to move, over the games whose tags have it
    QByteArray lastDate;           // the latest full date; empty when none
};
struct Tree {
    qint64 total = 0;            // games through the position (those that end there too)
    std::vector<TreeMove> moves; // by games, most first
    TreeMove ended;              // the games that end in the position (no move; 0 games when none)
};
// Each move played from the position in the filter's games, with transpositions: a game counts
// wherever it reaches the position, by whatever move order.
// Without a filter, at a position of the opening (GameCodec::treeKept), it reads the kept tree
// (one index range) and replays only the games that may reach the position past the indexed
// plies; else it groups the filter's games through the position. Not `late`: the games that
// reach it only past the indexed plies are left out (no replay), which a window shows first,
// at once, while it asks for the whole tree.
Tree tree(Library &library, const Filter &filter, const chess::Position &at, bool late = true);
// The same from the games themselves, whatever the filter: what the kept trees must agree with.
Tree treeByGames(Library &library, const Filter &filter, const chess::Position &at, bool late = true);

struct Stats {
    qint64 games = 0, names = 0, plies = 0, positions = 0, bytes = 0;
    QByteArray firstDate, lastDate;
};
Stats stats(Library &library);

// Each game that passes the filter (and the position, when given), whole, for export.
struct Whole {
    chess::pgn::Tags tags;
    chess::Position start;
    std::vector<chess::Move> moves;
    std::string result;
    std::string annotated; // the move text with its comments and variations, when it had any
};
// A game whole as PGN: its own move text when it had annotations, else its moves; ends with a
// blank line, as chess::pgn::writeGame's.
std::string pgnOf(const Whole &game);
// Calls `each` for every such game in id order; false from `each` stops.
void forEach(Library &library, const Filter &filter, const std::optional<chess::Position> &at,
             const std::function<bool(const Whole &)> &each);
// One game whole; nothing when there is none under the id.
std::optional<Whole> whole(Library &library, qint64 id);
// Removes the games that pass the filter, in one transaction; the number removed.
qint64 remove(Library &library, const Filter &filter, const std::optional<chess::Position> &at);

} // namespace LibrarySearch
