/*
 * Turns games into rows of the library, one transaction to a batch. write() opens a batch when
 * none is open and inserts the game at once, but holds back its position rows and its share of the
 * opening trees until flush() writes them just before the commit. Counts of new and duplicate
 * games wait in m_pending and reach m_counts after that commit. importFile() feeds write() from a
 * reading thread through a queue, while importSlots() and importGame() call it directly. A batch
 * still open when the object goes is lost.
 */
#include "libraryimport.h"

#include "gamecodec.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"
#include "preparedgame.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The name cache is let go of past this many names: memory stays bounded on any file.
constexpr qsizetype maxCachedNames = 200000;

} // namespace

// Statements prepared once and run for many rows, so each use begins with reset(). Parameters go
// by number, not by place: the game's text is ?18 although it stands before dup and sig, and reach
// takes its sig as ?3.
struct LibraryImport::Statements {
    explicit Statements(Sql::Connection &db)
        : insertName(db, "INSERT INTO names(name) VALUES(?1) ON CONFLICT(name) DO NOTHING"),
          selectName(db, "SELECT id FROM names WHERE name = ?1"),
          insertGame(db, "INSERT INTO games(white, black, event, site, date, round, result, white_elo, black_elo, eco, "
                         "opening, plies, start, moves, tags, text, dup, sig) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?18, ?16, ?17) "
                         "ON CONFLICT(dup) DO NOTHING"),
          insertPosition(db, "INSERT INTO positions(key, game, next) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING"),
          insertReach(db, "INSERT INTO reach(sig, game, marks) VALUES(?3, ?1, ?2)")
    {
    }
    Sql::Statement insertName, selectName, insertGame, insertPosition, insertReach;
};

LibraryImport::LibraryImport(Library &library, Hooks hooks)
    : m_library(library), m_hooks(std::move(hooks)), m_sql(std::make_unique<Statements>(library.db()))
{
}

LibraryImport::~LibraryImport() = default; // a batch not finished rolls back

// The insert does nothing for a name already there and so cannot tell its id; the select after it
// gives the id in both cases. An empty name is filed as "?".
qint64 LibraryImport::nameId(const std::string &name)
{
    const QByteArray text = QByteArray::fromStdString(name.empty() ? std::string("?") : name);
    if (const auto found = m_names.constFind(text); found != m_names.constEnd())
        return *found;
    // Emptying the cache costs lookups alone: a name forgotten here is found again by the select
    // below.
    if (m_names.size() > maxCachedNames)
        m_names.clear();
    m_sql->insertName.reset();
    m_sql->insertName.bind(1, text).step();
    m_sql->selectName.reset();
    m_sql->selectName.bind(1, text);
    const qint64 id = m_sql->selectName.step() ? m_sql->selectName.integer(0) : 0;
    m_sql->selectName.reset(); // no read left open: the WAL is checkpointed as batches commit
    m_names.insert(text, id);
    return id;
}

// A game as the file's reading hands it to the writer: prepared, or left out, and where the
// reading is.
struct LibraryImport::Prepared : PreparedGame {
    Prepared() = default;
    Prepared(PreparedGame game) : PreparedGame(std::move(game)) {}
    // A game left out instead, or one kept without its annotations.
    std::optional<Refusal> refused, stripped;
    // Noted on the reading thread after this game, so that the writer need not ask the file object
    // while the other thread is using it.
    qint64 bytesRead = 0, size = 0;
};

// The game row goes in first, because its new id is what the reach and position rows refer to. A
// duplicate adds nothing to those or to the trees, yet it counts towards the batch's size.
bool LibraryImport::write(const PreparedGame &game)
{
    try {
        if (!m_batch) {
            m_batch = std::make_unique<Sql::Transaction>(m_library.db());
            // A library of 400,000 games gives batches of 50,000; an empty one gives the minimum
            // of 10,000.
            const qint64 games = m_library.db().integer("SELECT games FROM totals");
            m_batchGames = int(std::clamp<qint64>(games / 8, batchGames, maxBatchGames));
        }
        // The values run event, site, date, round, White, Black, while the columns begin with
        // White and Black.
        const std::string *values = game.values;
        Sql::Statement &insert = m_sql->insertGame;
        insert.reset();
        insert.bind(1, nameId(values[4])).bind(2, nameId(values[5])).bind(3, nameId(values[0]));
        insert.bind(4, QByteArray::fromStdString(values[1].empty() ? "?" : values[1]));
        insert.bind(5, QByteArray::fromStdString(values[2].empty() ? "????.??.??" : values[2]));
        insert.bind(6, QByteArray::fromStdString(values[3].empty() ? "?" : values[3]));
        insert.bind(7, game.code);
        game.whiteElo ? insert.bind(8, *game.whiteElo) : insert.bindNull(8);
        game.blackElo ? insert.bind(9, *game.blackElo) : insert.bindNull(9);
        insert.bind(10, QByteArray::fromStdString(game.eco));
        insert.bind(11, QByteArray::fromStdString(game.opening));
        insert.bind(12, game.plies);
        game.fen.empty() ? insert.bindNull(13) : insert.bind(13, QByteArray::fromStdString(game.fen));
        insert.bindBlob(14, game.moves);
        game.others.isEmpty() ? insert.bindNull(15) : insert.bindBlob(15, game.others);
        insert.bind(16, static_cast<std::int64_t>(game.dup));
        game.sig ? insert.bind(17, *game.sig) : insert.bindNull(17);
        game.annotated.isEmpty() ? insert.bindNull(18) : insert.bindBlob(18, game.annotated);
        insert.step();
        // Zero changes means the dup key was already there. The id is read before the reach row is
        // inserted, since that insert would replace it, and not after a duplicate, when it would
        // still be that of an earlier insert.
        if (m_library.db().changes() == 0) {
            ++m_pending.duplicates;
        } else {
            const qint64 id = m_library.db().lastInsertId();
            m_lastId = id;
            // A game with marks must also have a sig, which is read here without a test.
            if (!game.marks.isEmpty()) {
                Sql::Statement &reach = m_sql->insertReach;
                reach.reset();
                reach.bind(1, id).bindBlob(2, game.marks).bind(3, *game.sig);
                reach.step();
            }
            for (const GameCodec::Indexed &position : game.positions)
                m_rows.push_back({position.key, id, position.next});
            // The cast keeps a first byte of 200 from becoming -56, so that a negative number can
            // mean only a game without moves.
            m_trees.add(game.positions, game.fen.empty(),
                        game.moves.isEmpty() ? -1 : static_cast<unsigned char>(game.moves[0]), game.code, game.whiteElo,
                        game.blackElo, values[2].empty() ? "????.??.??" : values[2]);
            ++m_pending.imported;
        }
        if (++m_inBatch >= m_batchGames)
            return flush();
        return true;
    } catch (const Sql::Error &error) {
        m_batch.reset(); // rolled back: the batch's games are not counted as imported
        // These rows and trees belong to games the rollback has undone, so they go too, and the
        // next write() opens a new batch.
        m_rows.clear();
        m_trees.clear();
        m_pending = {};
        m_inBatch = 0;
        m_error = m_library.failure(error);
        return false;
    }
}

// With no batch open this succeeds and does nothing, so it can be called again after a commit. The
// trees are written in the games' own transaction: both are kept or neither is.
bool LibraryImport::flush()
{
    if (!m_batch)
        return true;
    try {
        std::sort(m_rows.begin(), m_rows.end(),
                  [](const Row &a, const Row &b) { return a.key != b.key ? a.key < b.key : a.game < b.game; });
        Sql::Statement &row = m_sql->insertPosition;
        for (const Row &position : m_rows) {
            row.reset();
            // The key is stored as the signed number with the same bits; the search's remove()
            // casts it the same way to find the row.
            row.bind(1, static_cast<std::int64_t>(position.key)).bind(2, position.game);
            position.next >= 0 ? row.bind(3, position.next) : row.bindNull(3);
            row.step();
        }
        m_rows.clear();
        m_trees.write(m_library.db());
        m_batch->commit();
        m_batch.reset();
        m_inBatch = 0;
        // Counted once they are kept.
        m_counts.imported += m_pending.imported;
        m_counts.duplicates += m_pending.duplicates;
        m_pending = {};
        return true;
    } catch (const Sql::Error &error) {
        m_batch.reset();
        m_rows.clear();
        m_trees.clear();
        m_pending = {};
        m_inBatch = 0;
        m_error = m_library.failure(error);
        return false;
    }
}

bool LibraryImport::importGame(const chess::pgn::Tags &tags, const std::string &result, const chess::Position &start,
                               const std::vector<chess::Move> &moves, qint64 *id, const std::string &annotated)
{
    // Cleared first, so that a duplicate gives the caller an id of 0 and not that of an earlier
    // game. On failure *id is left as it was.
    m_lastId = 0;
    if (!write(PreparedGame::of(tags, result, start, moves, annotated)) || !finish())
        return false;
    if (id)
        *id = m_lastId;
    return true;
}

bool LibraryImport::finish()
{
    if (!flush())
        return false;
    try {
        // The WAL given back: the batches are in the database file.
        m_library.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const Sql::Error &) {
        // A reader holds it: SQLite checkpoints later; nothing is lost.
    }
    return true;
}

bool LibraryImport::importFile(const QString &path)
{
    auto pgn = std::make_unique<PgnTransfer::PgnFile>();
    QString why;
    if (!pgn->open(path, &why)) {
        m_error = QStringLiteral("%1 could not be read (%2).").arg(path, why);
        return false;
    }
    // One thread reads, plays and encodes the games; this one writes them. The queue between
    // them is bounded, so memory stays the same whatever the file's size.
    struct Queue {
        // Guards every other member. One condition variable serves both sides, the reader waiting
        // for room and the writer for games, hence notify_all throughout.
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Prepared> games;
        bool ended = false;
        bool stop = false;
        QString readError;
    } queue;
    constexpr std::size_t queued = 256;
    // The thread holds references to the queue and the file, so each way out of this function
    // below joins it first. Games are numbered from 1 with the refused ones included, so a
    // report's number is the game's place in the file.
    std::thread reader([&queue, &pgn, path] {
        int number = 0;
        while (std::optional<chess::pgn::Game> read = pgn->next()) {
            ++number;
            std::string why = PreparedGame::unfit(*read);
            chess::pgn::Played played;
            if (why.empty()) {
                played = chess::pgn::play(*read);
                why = played.error;
            }
            Prepared game =
                why.empty() ? PreparedGame::of(read->tags, read->result, played.start, played.moves, read->annotated)
                            : Prepared();
            if (!why.empty())
                game.refused = Refusal{path, number, read->line, QString::fromStdString(why)};
            else if (read->annotationsLeftOut)
                game.stripped = Refusal{path, number, read->line,
                                        QStringLiteral("imported without its comments and variations, which pass "
                                                       "1 MiB (the bound of a game's annotations)"),
                                        true};
            game.bytesRead = pgn->bytesRead();
            game.size = pgn->size();
            // The lock is taken just to hand the game over: reading, playing and encoding are done
            // by now, so they overlap with the writer's work.
            std::unique_lock lock(queue.mutex);
            // Waiting on stop as well lets a reader held up by a full queue leave once the writer
            // has given up; without it the join would not return.
            queue.changed.wait(lock, [&queue] { return queue.games.size() < queued || queue.stop; });
            if (queue.stop)
                return;
            queue.games.push_back(std::move(game));
            queue.changed.notify_all();
        }
        std::lock_guard lock(queue.mutex);
        queue.readError = pgn->readError();
        queue.ended = true;
        queue.changed.notify_all();
    });
    // The flag is set under the lock, so the reader cannot miss it between its test and its sleep.
    // The join comes after the lock is released, because the reader needs the mutex to see the
    // flag.
    const auto stopReading = [&queue, &reader] {
        {
            std::lock_guard lock(queue.mutex);
            queue.stop = true;
            queue.changed.notify_all();
        }
        reader.join();
    };
    qint64 written = 0;
    for (;;) {
        Prepared game;
        {
            std::unique_lock lock(queue.mutex);
            queue.changed.wait(lock, [&queue] { return !queue.games.empty() || queue.ended; });
            // The end of the file alone does not leave the loop: games still queued when ended is
            // set are written first.
            if (queue.games.empty())
                break;
            game = std::move(queue.games.front());
            queue.games.pop_front();
            queue.changed.notify_all();
        }
        if (game.refused) {
            ++m_counts.refused;
            if (m_hooks.refused)
                m_hooks.refused(*game.refused);
            continue;
        }
        if (game.stripped) {
            // Counted before the write, so a stripped game that proves to be a duplicate is in
            // both counts.
            ++m_counts.stripped;
            if (m_hooks.refused)
                m_hooks.refused(*game.stripped);
        }
        if (!write(game)) {
            stopReading();
            return false;
        }
        // Counts the games handed to write(), duplicates included and refused ones not. With 250
        // such games the hook is called at 100 and 200, then once more after the loop with the
        // whole size.
        if (m_hooks.progress && ++written % 100 == 0 && !m_hooks.progress(path, game.bytesRead, game.size)) {
            stopReading();
            // Set before flush(), which keeps the games written so far and puts its own message
            // here if it fails.
            m_error = QStringLiteral("The import was stopped.");
            flush();
            return false;
        }
    }
    reader.join();
    // The thread has ended, so the queue is read without its lock.
    if (!queue.readError.isEmpty()) {
        m_error = QStringLiteral("%1 could not be read to its end (%2); the games before were imported.")
                      .arg(path, queue.readError);
        flush();
        return false;
    }
    if (m_hooks.progress)
        m_hooks.progress(path, pgn->size(), pgn->size());
    return flush();
}

bool LibraryImport::importSlots(const ProgramFolder &folder)
{
    for (int slot = 0; slot < 60; ++slot) {
        const QString file = Recording::recordFileNameFor(slot);
        const PgnTransfer::Export exported =
            PgnTransfer::exportGame(folder, file, PgnTransfer::gameTitle(folder, slot), PgnTransfer::maxReviewMoves);
        // Tested before the problem, so a slot without moves is passed over unreported even where
        // the export names one.
        if (exported.game.moves.empty())
            continue;
        if (exported.cut || !exported.problem.isEmpty()) {
            ++m_counts.refused;
            if (m_hooks.refused)
                m_hooks.refused({file, 1, 0,
                                 exported.cut ? QStringLiteral("more than %1 moves").arg(PgnTransfer::maxReviewMoves)
                                              : exported.problem});
            continue;
        }
        std::vector<chess::Move> moves;
        for (const chess::pgn::WrittenMove &move : exported.game.moves)
            moves.push_back(move.move);
        const std::string result = PreparedGame::tagOf(exported.tags, "Result");
        // Slot games are handed on with empty annotations. A failed write has already rolled its
        // batch back.
        if (!write(PreparedGame::of(exported.tags, result, exported.game.start, moves, std::string())))
            return false;
    }
    return flush();
}
