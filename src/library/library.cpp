#include "library.h"

#include "gamecodec.h"
#include "gamefiles/keptnames.h"
#include "librarytrees.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Waiting for another program that holds the library gives up after this long.
constexpr int maxWaitMs = 10 * 60 * 1000;

const char *const schemaSql = R"sql(
CREATE TABLE names(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE games(
  id INTEGER PRIMARY KEY,
  white INTEGER NOT NULL REFERENCES names(id),
  black INTEGER NOT NULL REFERENCES names(id),
  event INTEGER NOT NULL REFERENCES names(id),
  site TEXT NOT NULL, date TEXT NOT NULL, round TEXT NOT NULL,
  result INTEGER NOT NULL,
  white_elo INTEGER, black_elo INTEGER,
  eco TEXT NOT NULL, opening TEXT NOT NULL,
  plies INTEGER NOT NULL,
  start TEXT,
  moves BLOB NOT NULL,
  tags BLOB, text BLOB,
  dup INTEGER NOT NULL UNIQUE,
  sig INTEGER);
CREATE INDEX games_white ON games(white);
CREATE INDEX games_black ON games(black);
CREATE INDEX games_date ON games(date);
CREATE INDEX games_eco ON games(eco);
CREATE INDEX games_event ON games(event);
CREATE INDEX games_sig ON games(sig) WHERE sig IS NOT NULL;
CREATE TABLE positions(key INTEGER NOT NULL, game INTEGER NOT NULL, next INTEGER,
  PRIMARY KEY(key, game)) WITHOUT ROWID;
)sql";

// Each schema from the one before it; migrations[n] makes schema n + 2 from schema n + 1.
const char *const migrations[] = {
    // 2: what stats says, kept as games come and go rather than counted over every game.
    R"sql(
CREATE TABLE totals(games INTEGER NOT NULL, plies INTEGER NOT NULL);
INSERT INTO totals SELECT count(*), coalesce(sum(plies), 0) FROM games;
CREATE TRIGGER games_added AFTER INSERT ON games BEGIN
  UPDATE totals SET games = games + 1, plies = plies + NEW.plies; END;
CREATE TRIGGER games_removed AFTER DELETE ON games BEGIN
  UPDATE totals SET games = games - 1, plies = plies - OLD.plies; END;
)sql",
    // 3: the opening tree of every indexed position, kept as games come and go (filled by
    // LibraryTrees::fill when an older library is brought up to it).
    R"sql(
CREATE TABLE trees(key INTEGER NOT NULL, next INTEGER NOT NULL, games INTEGER NOT NULL,
  white INTEGER NOT NULL, draws INTEGER NOT NULL, black INTEGER NOT NULL,
  white_elo_sum INTEGER NOT NULL, white_elos INTEGER NOT NULL,
  black_elo_sum INTEGER NOT NULL, black_elos INTEGER NOT NULL,
  last_date TEXT NOT NULL, PRIMARY KEY(key, next)) WITHOUT ROWID;
)sql",
    // 4: each name's and each ECO code's games in date order, so that a page of a player's, an
    // event's or an opening's games by date merges their runs instead of sorting all their games.
    R"sql(
DROP INDEX games_white;
DROP INDEX games_black;
DROP INDEX games_event;
DROP INDEX games_eco;
CREATE INDEX games_white ON games(white, date);
CREATE INDEX games_black ON games(black, date);
CREATE INDEX games_event ON games(event, date);
CREATE INDEX games_eco ON games(eco, date);
)sql",
    // 5: where past the indexed plies each game can stand (filled at 6), kept in the order of the
    // 20th ply's signature: a position's candidates are one range of short rows, read in order,
    // and of them only those that can stand in it are replayed, and only where they can. It takes
    // the place of sig's index.
    R"sql(
CREATE TABLE reach(sig INTEGER NOT NULL, game INTEGER NOT NULL, marks BLOB NOT NULL,
  PRIMARY KEY(sig, game)) WITHOUT ROWID;
CREATE TRIGGER games_removed_reach AFTER DELETE ON games WHEN OLD.sig IS NOT NULL BEGIN
  DELETE FROM reach WHERE sig = OLD.sig AND game = OLD.id; END;
DROP INDEX games_sig;
)sql",
    // 6: the marks tell each kind of man apart (GameCodec::reachMarks), so that an endgame's
    // search replays only the games that have its material, not all those with its count of men.
    // Made anew by fillReach.
    R"sql(
DELETE FROM reach;
)sql",
    // 7: puzzles, made from the games' mistakes or imported, with each one's schedule and every
    // attempt at it. A puzzle's key (its FEN and moves) keeps one made again the same row, its
    // schedule and attempts kept; a game removed takes its puzzles with it. IF NOT EXISTS: a
    // library brought down to an older number by hand and up again keeps them.
    R"sql(
CREATE TABLE IF NOT EXISTS puzzles(id INTEGER PRIMARY KEY,
  game INTEGER, ply INTEGER, kind INTEGER NOT NULL,
  fen TEXT NOT NULL, moves TEXT NOT NULL, rating INTEGER NOT NULL, deviation INTEGER NOT NULL,
  popularity INTEGER NOT NULL, plays INTEGER NOT NULL, themes TEXT NOT NULL, openings TEXT NOT NULL,
  source TEXT NOT NULL, key TEXT NOT NULL UNIQUE);
CREATE INDEX IF NOT EXISTS puzzles_game ON puzzles(game) WHERE game IS NOT NULL;
CREATE TABLE IF NOT EXISTS schedules(puzzle INTEGER PRIMARY KEY, repetitions INTEGER NOT NULL,
  interval INTEGER NOT NULL, ease INTEGER NOT NULL, due INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS schedules_due ON schedules(due);
CREATE TABLE IF NOT EXISTS attempts(puzzle INTEGER NOT NULL, at INTEGER NOT NULL, solved INTEGER NOT NULL,
  seconds INTEGER NOT NULL, hints INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS attempts_puzzle ON attempts(puzzle, at);
CREATE TRIGGER IF NOT EXISTS puzzles_removed AFTER DELETE ON puzzles BEGIN
  DELETE FROM schedules WHERE puzzle = OLD.id; DELETE FROM attempts WHERE puzzle = OLD.id; END;
CREATE TRIGGER IF NOT EXISTS games_removed_puzzles AFTER DELETE ON games BEGIN
  DELETE FROM puzzles WHERE game = OLD.id; END;
)sql",
    // 8: the games puzzles were made from, and at which settings (the engine, its nodes), so that
    // a run over a large library goes on after an Exit where it stopped, and a game worked once
    // is never searched again at the same settings. Its puzzles count is what the game gave.
    // IF NOT EXISTS, as at 7.
    R"sql(
CREATE TABLE IF NOT EXISTS puzzle_runs(game INTEGER NOT NULL, settings TEXT NOT NULL, found INTEGER NOT NULL,
  made INTEGER NOT NULL, PRIMARY KEY(game, settings)) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS games_removed_runs AFTER DELETE ON games BEGIN
  DELETE FROM puzzle_runs WHERE game = OLD.id; END;
)sql",
};
static_assert(std::size(migrations) == Library::schema - 1);

} // namespace

QString Library::defaultPath()
{
    const QString folder = KeptNames::dataFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/library.sqlite");
}

bool Library::missing(const QString &path)
{
    struct stat entry;
    return ::lstat(path.toLocal8Bit().constData(), &entry) != 0 && errno == ENOENT;
}

std::unique_ptr<Library> Library::open(const QString &path, bool write, QString *why, std::function<void(int)> waiting,
                                       Progress bringingUp)
{
    const auto refuse = [why, &path](const QString &reason) {
        *why = QStringLiteral("The library %1 %2.").arg(path, reason);
        return nullptr;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("has no place: there is no data folder (set HOME or XDG_DATA_HOME)"));
    // The default library's folder is the player's data folder, the kept names' too.
    if (write && path == defaultPath()) {
        QString reason;
        if (!KeptNames::dataFolder(true, &reason) && !reason.isEmpty())
            return refuse(QStringLiteral("cannot be used: ") + reason);
    }
    struct stat entry;
    const QByteArray local = path.toLocal8Bit();
    const bool exists = ::lstat(local.constData(), &entry) == 0;
    if (exists && S_ISLNK(entry.st_mode))
        return refuse(QStringLiteral("is a symbolic link, which Knightquill does not follow"));
    if (exists && !S_ISREG(entry.st_mode))
        return refuse(S_ISDIR(entry.st_mode)
                          ? QStringLiteral("is a folder, not a library file")
                          : QStringLiteral("is a special file (a pipe or a device), not a library file"));
    if (!exists && !write)
        return refuse(QStringLiteral("does not exist: import games first (knightquill library import FILE.pgn)"));
    std::unique_ptr<Sql::Connection> db;
    try {
        db = std::make_unique<Sql::Connection>(path, write, true);
    } catch (const Sql::Error &error) {
        return refuse(QStringLiteral("cannot be opened (%1)").arg(QString::fromUtf8(error.what())));
    }
    if (!write) {
        // A library in a folder the player may not write cannot get the WAL's shared-memory file
        // beside it; with no WAL there, nobody is writing it, and it is read as it stands.
        try {
            db->integer("PRAGMA application_id");
        } catch (const Sql::Error &error) {
            if ((error.code != SQLITE_READONLY && error.code != SQLITE_CANTOPEN) || QFileInfo::exists(path + "-wal"))
                return refuse(reasonOf(error));
            try {
                db = std::make_unique<Sql::Connection>(path, false, false, true);
            } catch (const Sql::Error &again) {
                return refuse(QStringLiteral("cannot be opened (%1)").arg(QString::fromUtf8(again.what())));
            }
        }
    }
    if (waiting) {
        db->onBusy([waiting, said = -1000](int waited) mutable {
            if (waited - said >= 1000) {
                said = waited;
                waiting(waited);
            }
            return waited < maxWaitMs;
        });
    }
    std::unique_ptr<Library> library(new Library(path, std::move(db)));
    try {
        Sql::Connection &sql = library->db();
        Found found = inspect(sql);
        // Made or brought up under the write lock, looking again once it is held: another
        // Knightquill may have done it meanwhile (two imports into a new library at once). Its
        // switch to WAL can meet the other's without the busy handler being asked, so that is
        // tried again for as long as a lock is waited for.
        for (int tries = 0; write && found.unfinished(); ++tries) {
            try {
                if (found.empty())
                    sql.exec("PRAGMA journal_mode = WAL"); // readers go on while an import writes
                library->setUp(bringingUp);
            } catch (const Sql::Error &error) {
                if (error.code != SQLITE_BUSY || tries * 50 >= maxWaitMs)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            found = inspect(sql);
        }
        if (found.empty()) {
            return refuse(QStringLiteral("is empty"));
        } else if (found.id != applicationId) {
            return refuse(QStringLiteral("is an SQLite database of another program, not a Knightquill library; it "
                                         "was left as it was"));
        } else if (found.version < 1 || found.version > maxPlausibleSchema) {
            // No release wrote such a number: the header was damaged, not written by a newer program.
            return refuse(QStringLiteral("is damaged: its schema number %1 is none Knightquill ever wrote; it was "
                                         "left as it was")
                              .arg(found.version));
        } else if (found.version > schema) {
            return refuse(QStringLiteral("was made by a newer Knightquill (its schema is %1; this one reads %2); it "
                                         "was left as it was")
                              .arg(found.version)
                              .arg(schema));
        } else if (found.version < schema) {
            // An older library is brought up to this schema once, in one transaction; one this
            // program may not write stays as it is and is refused.
            if (write)
                return refuse(QStringLiteral("could not be brought up to schema %1").arg(schema));
            library.reset();
            library = open(path, true, why, waiting, bringingUp);
            if (!library)
                return nullptr;
            return open(path, false, why, waiting);
        }
        sql.exec("PRAGMA foreign_keys = ON");
        if (write) {
            sql.exec("PRAGMA synchronous = FULL");
            sql.exec("PRAGMA cache_size = -65536"); // 64 MB: an import's pages stay in memory
        }
    } catch (const Sql::Error &error) {
        return refuse(error.code == SQLITE_NOTADB
                          ? QStringLiteral("is not a library (not an SQLite database); it was left as it was")
                          : reasonOf(error));
    }
    return library;
}

Library::Found Library::inspect(Sql::Connection &sql)
{
    // One statement, so one view of the file: three would let another's commit fall between them.
    Sql::Statement query(sql, "SELECT (SELECT application_id FROM pragma_application_id), "
                              "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
    query.step();
    return {query.integer(0), query.integer(1), query.integer(2)};
}

void Library::fillReach(Sql::Connection &db, const Progress &progress)
{
    const qint64 total = progress ? db.integer("SELECT count(*) FROM games WHERE sig IS NOT NULL") : 0;
    qint64 done = 0;
    if (progress)
        progress(0, total);
    Sql::Statement games(db, "SELECT id, start, moves, sig FROM games WHERE sig IS NOT NULL");
    Sql::Statement add(db, "INSERT INTO reach(sig, game, marks) VALUES(?3, ?1, ?2)");
    while (games.step()) {
        if (progress && ++done % 1000 == 0)
            progress(done, total);
        const std::optional<chess::Position> start = GameCodec::startOf(games.text(1));
        if (!start)
            continue;
        // A game whose moves no longer decode gets no marks: it is then replayed wherever asked.
        const std::optional<std::vector<chess::Move>> moves = GameCodec::decodeMoves(*start, games.blob(2));
        add.reset();
        add.bind(1, games.integer(0));
        add.bindBlob(2, moves ? GameCodec::reachMarks(*start, *moves) : QByteArray());
        add.bind(3, games.integer(3));
        add.step();
    }
    if (progress)
        progress(total, total);
}

void Library::setUp(const Progress &progress)
{
    Sql::Transaction transaction(*m_db);
    const Found found = inspect(*m_db);
    if (!found.unfinished())
        return; // done by another meanwhile, or not ours to touch: the caller looks again
    int from = static_cast<int>(found.version);
    if (found.empty()) {
        m_db->exec(schemaSql);
        m_db->exec(("PRAGMA application_id = " + std::to_string(applicationId)).c_str());
        from = 1;
    }
    for (int version = from; version < schema; ++version) {
        m_db->exec(migrations[version - 1]);
        if (version + 1 == 3)
            LibraryTrees::fill(*m_db, std::nullopt);
        // The reach table made at 5 is filled at 6, which makes every game's marks anew.
        if (version + 1 == 6)
            fillReach(*m_db, progress);
    }
    m_db->exec(("PRAGMA user_version = " + std::to_string(schema)).c_str());
    transaction.commit();
    try {
        // The WAL given back: a migration of a large library writes hundreds of megabytes to it.
        m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const Sql::Error &) {
        // A reader holds it: SQLite checkpoints later.
    }
}

QString Library::reasonOf(const Sql::Error &error)
{
    QString words = QString::fromUtf8(error.what());
    // A write refused by a file-size limit looks like a full disk to SQLite: the limit is named.
    struct rlimit limit;
    if ((error.code == SQLITE_FULL || error.code == SQLITE_IOERR) && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY)
        return QStringLiteral("could not be written: the disk is full or a file-size limit of %1 bytes was reached "
                              "(ulimit -f; %2)")
            .arg(qulonglong(limit.rlim_cur))
            .arg(words);
    switch (error.code) {
    case SQLITE_FULL:
        return QStringLiteral("could not be written: the disk is full (%1)").arg(words);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("is in use by another program, which did not let go of it (%1)").arg(words);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("cannot be written (%1)").arg(words);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("is damaged (%1); it was left as it was").arg(words);
    case SQLITE_IOERR:
        return QStringLiteral("could not be read or written (%1: the disk may be full or failing)").arg(words);
    default:
        return QStringLiteral("could not be used (%1)").arg(words);
    }
}

QString Library::failure(const Sql::Error &error) const
{
    return QStringLiteral("The library %1 %2.").arg(m_path, reasonOf(error));
}
