#pragma once

#include "gamecodec.h"
#include "sqlite.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The kept opening trees (the library's trees table): for each position of the opening the index
// holds (GameCodec::treeKept), and the standard start, the games that went on from it by each move, with their results,
// the players' ratings and the last date. An import adds a batch's games to them in one pass; games removed have their
// positions' rows made anew from the games that stay.
namespace LibraryTrees {

// A date the tree shows as a game's last: a whole one, "1999.06.20".
bool isWholeDate(const std::string &date);

class Batch {
public:
    // What a game adds: its indexed positions, and the standard start when it starts there
    // (`firstMove` the first move's byte, -1 for a game of no move).
    void add(const std::vector<GameCodec::Indexed> &positions, bool standardStart, int firstMove, int result,
             std::optional<int> whiteElo, std::optional<int> blackElo, const std::string &date);
    // Adds the batch to the table (a row each position and move), in key order.
    void write(Sql::Connection &db);
    void clear() { m_rows.clear(); }

private:
    struct Row {
        std::int64_t games = 0, white = 0, draws = 0, black = 0;
        std::int64_t whiteEloSum = 0, whiteElos = 0, blackEloSum = 0, blackElos = 0;
        std::string lastDate;
    };
    void addTo(std::uint64_t key, int next, int result, std::optional<int> whiteElo, std::optional<int> blackElo,
               const std::string &date);
    std::map<std::pair<std::uint64_t, int>, Row> m_rows;
};

// Makes the rows of these kept positions anew from the games (every position's when none are
// given, the games replayed): for a library brought up from an older schema, and after games
// are removed.
void fill(Sql::Connection &db, const std::optional<std::vector<std::uint64_t>> &keys);

} // namespace LibraryTrees
