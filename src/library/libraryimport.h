#pragma once

#include "chess/pgn.h"
#include "library.h"
#include "librarytrees.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class ProgramFolder;
struct PreparedGame;

// Games into the library: every game of PGN files, read as a stream (a block of the file and one
// game at a time), or the sixty record slots. Games go in batches, each one transaction, so a
// kill at any moment leaves the library with whole games of the batches committed, and the same
// file imported again adds what is missing. A game already there (the same Seven Tag Roster and
// the same moves) is counted and left; a game with an illegal move or past a bound of the reader
// is reported and left. A file is read, played and encoded on a thread of its own while this one
// writes.
class LibraryImport {
public:
    // Each batch rewrites the pages of the positions index its games' keys fall on, scattered
    // over the whole index: fewer, larger batches write far less (2,000 took 25 s for 100,000
    // games, 10,000 takes 17 s, at 94 MB). Once the library is large, a batch of 10,000 touches
    // nearly every page of the index, so a batch grows with the library (an eighth of its games)
    // up to maxBatchGames, whose rows and trees stay under about 150 MB.
    static constexpr int batchGames = 10000;
    static constexpr int maxBatchGames = 100000;

    struct Counts {
        qint64 imported = 0;
        qint64 duplicates = 0;
        qint64 refused = 0;
        qint64 stripped = 0; // read with annotations past their bound: kept without them
    };
    // A game left out, or kept without what passed a bound (`kept`): where it is, and why.
    struct Refusal {
        QString file;
        int game = 0; // from 1
        int line = 0;
        QString reason;
        bool kept = false;
    };
    struct Hooks {
        std::function<void(const Refusal &)> refused;
        // How far a file is; false to stop (what is committed stays).
        std::function<bool(const QString &file, qint64 done, qint64 total)> progress;
    };

    LibraryImport(Library &library, Hooks hooks);
    ~LibraryImport();

    // Every game of one PGN file; false when the file could not be read or the library failed,
    // which error() says.
    bool importFile(const QString &path);
    // The games of the program folder's record slots, their index titles as their Event.
    bool importSlots(const ProgramFolder &folder);
    // Commits what is pending.
    bool finish();
    // One game, written and committed at once (a game against the engine ends): false when the
    // library failed. counts() says whether it was new or there already; *id gets a new game's id.
    // `annotated`: its move text with comments and variations, when it has any.
    bool importGame(const chess::pgn::Tags &tags, const std::string &result, const chess::Position &start,
                    const std::vector<chess::Move> &moves, qint64 *id = nullptr, const std::string &annotated = {});

    // The games of the batches committed; refusals as they are met.
    const Counts &counts() const { return m_counts; }
    const QString &error() const { return m_error; }

private:
    struct Prepared;
    // Adds a prepared game to the batch; false when the library failed (the batch is rolled back).
    bool write(const PreparedGame &game);
    qint64 nameId(const std::string &name);
    bool flush();

    Library &m_library;
    Hooks m_hooks;
    Counts m_counts;  // what committed batches hold
    Counts m_pending; // the batch being made
    QString m_error;
    struct Statements;
    std::unique_ptr<Statements> m_sql;
    std::unique_ptr<Sql::Transaction> m_batch;
    int m_inBatch = 0;
    int m_batchGames = 0; // this batch's size, from the library's games when it began
    // The batch's position rows, written sorted by key when it is committed: the index is then
    // walked in order, not jumped about in.
    struct Row {
        std::uint64_t key;
        qint64 game;
        int next;
    };
    std::vector<Row> m_rows;
    LibraryTrees::Batch m_trees; // the batch's part of the kept opening trees
    QHash<QByteArray, qint64> m_names;
    qint64 m_lastId = 0; // the last game written
};
