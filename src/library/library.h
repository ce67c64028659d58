#pragma once

#include "sqlite.h"

#include <QString>

#include <functional>
#include <memory>

// A player's game library: one SQLite database file, by default
// $XDG_DATA_HOME/knightquill/library/library.sqlite, never in the program folder (a folder of its
// own even where $XDG_DATA_HOME/knightquill is a system-wide install's program folder). Opened with its checks:
// a link, a file that is no SQLite database or another program's, one of a newer schema, one that
// cannot be read or written, each refused with a sentence that says so and left as it was.
//
// The layout (schema 8), chosen by what the searches need and what a game costs:
//   names(id, name)       every player's and event's name once (most games share them);
//   games(id, white, black, event → names; site, date, round, result, white_elo, black_elo, eco,
//         opening, plies, start (a FEN, only for a game that does not start from the start),
//         moves (one byte a ply: the move's place among the legal moves), tags (every other tag),
//         text (the movetext, only for a game with comments or variations), dup (a hash of the
//         roster and the moves: a game already there is not added again), sig (what the game
//         can still reach after its 20th ply: its pawns at home, its pawns and its men));
//   positions(key, game, next), without row ids: each position of the first 20 plies of a game,
//         by a Zobrist key, with the move played from it, so a position's games and its opening
//         tree are one index range away;
//   totals(games, plies), kept by triggers: what stats says at once (schema 2);
//   trees(key, next, games, white, draws, black, Elo sums and counts of each side, last date):
//         the opening tree of each position the index holds (the standard start too), kept as
//         games come and go, so an unfiltered tree is one index range (schema 3);
//   the games of each White, Black and event name and ECO code indexed in date order (schema 4);
//   reach(sig, game, marks), keyed by the 20th ply's signature: for each game past the indexed
//         plies, where it can stand later (its material at the start, the ply each home pawn
//         leaves, each man taken and each pawn promoted with its ply), so a later position's
//         search replays only the games that can stand in it, and only there (schema 5, in
//         place of sig's index; schema 6 marks each kind of man apart);
//   puzzles(id, game, ply, kind, fen, moves, rating, deviation, popularity, plays, themes,
//         openings, source, key), schedules(puzzle,
//         repetitions, interval, ease in thousandths, due in seconds since 1970) and
//         attempts(puzzle, at, solved, seconds, hints):
//         the puzzles made from the games or imported, when each is due, and every try (schema 7;
//         a game removed takes its puzzles, a puzzle its schedule and attempts);
//   puzzle_runs(game, settings, found, made): the games puzzles were made from, at which engine
//         settings, with how many candidates each gave and how many puzzles (schema 8).
// A library of an older schema is brought up to this one when it is opened (one transaction).
class Library {
public:
    static constexpr int schema = 8;
    static constexpr int indexedPlies = 20;

    // Where the library is when none is named; empty when there is no data folder.
    static QString defaultPath();
    // Nothing stands at `path`: a library not made yet, the first start's normal state.
    static bool missing(const QString &path);
    // Opens the library at `path`; for writing, a missing one is made (and its folder, private
    // to the player when it is the default one). Nothing, with *why, when it cannot be used.
    // `waiting` is told, about once a second, that another program holds the library;
    // `bringingUp`, as a library of an older schema is brought up to this one, how many of its
    // games are done (at the start, every thousandth game and the last).
    using Progress = std::function<void(qint64 done, qint64 total)>;
    static std::unique_ptr<Library> open(const QString &path, bool write, QString *why,
                                         std::function<void(int waitedMs)> waiting = {}, Progress bringingUp = {});

    Sql::Connection &db() { return *m_db; }
    const QString &path() const { return m_path; }
    // A sentence for a failure of SQLite while working on the library, and its part after the
    // library's name ("could not be written: the disk is full (…)").
    QString failure(const Sql::Error &error) const;
    static QString reasonOf(const Sql::Error &error);

private:
    // A schema number past this is no release's: the file's header was damaged.
    static constexpr std::int64_t maxPlausibleSchema = 1000;
    // What a file's header and schema say of it.
    struct Found {
        std::int64_t id = 0, version = 0, tables = 0;
        bool empty() const { return tables == 0 && id == 0; }
        // A new file to make a library of, or one of ours of an older schema.
        bool unfinished() const { return empty() || (id == applicationId && version >= 1 && version < schema); }
    };
    static constexpr std::int64_t applicationId = 0x4b514c42; // "KQLB": ours, not another program's SQLite file
    static Found inspect(Sql::Connection &sql);

    Library(QString path, std::unique_ptr<Sql::Connection> db) : m_path(std::move(path)), m_db(std::move(db)) {}
    // Makes a new library, or brings one of an older schema up to this one, in one transaction
    // that holds the write lock from its start and looks again at what it found.
    void setUp(const Progress &progress);
    // The reach table of a library brought up to schema 6, from its games.
    static void fillReach(Sql::Connection &db, const Progress &progress);

    QString m_path;
    std::unique_ptr<Sql::Connection> m_db;
};
