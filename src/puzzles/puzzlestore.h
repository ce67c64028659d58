#pragma once

#include "puzzlecsv.h"
#include "schedule.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class Library;
class QIODevice;

// The puzzles of the library: kept with their schedule and every attempt, served when due,
// imported from and exported to the public database's CSV. Each write is one transaction (an
// import, one a batch), so a kill leaves whole puzzles.
namespace PuzzleStore {

enum class Kind { Imported = 0, MyMistake = 1, MissedChance = 2 };

struct Stored {
    qint64 id = 0;
    PuzzleRow row;
    Kind kind = Kind::Imported;
    qint64 game = 0;                         // the library game it comes from; 0 for none
    int ply = 0;                             // the ply of that game its position stands after
    std::optional<Schedule::State> schedule; // none: never tried
};

// A puzzle made or imported; one with the same position and moves stays the same puzzle (its
// schedule and attempts kept), its other fields taken anew. Its id. In the caller's transaction.
qint64 put(Library &library, const PuzzleRow &row, Kind kind, qint64 game = 0, int ply = 0);

inline constexpr int importBatch = 10000;
struct Imported {
    qint64 added = 0, updated = 0, refused = 0;
};
// Every sound row of a CSV file; a row refused is told with its line and reason, and the rest go
// on. `progress` hears of each batch committed (the lines read) and stops the import with false;
// what was committed stays.
Imported importCsv(Library &library, QIODevice &file,
                   const std::function<void(qint64 line, const QString &why)> &refused,
                   const std::function<bool(qint64 lines)> &progress = {});
// Each puzzle (with `theme` among its themes, when given) in the order they came, one query;
// false from `each` stops.
void forEach(Library &library, const QString &theme, const std::function<bool(const Stored &)> &each);
// The puzzles (with `theme` among their themes, when given) as the CSV, the header first; how
// many were written.
qint64 exportCsv(Library &library, QIODevice &out, const QString &theme = {});

// Today's next puzzle: the one due longest, then a new one (never tried, the first made first);
// never `except`, the puzzle just tried, so that a failed one comes back after another.
std::optional<Stored> next(Library &library, const QDateTime &now, const QString &theme = {}, qint64 except = 0);
std::optional<Stored> byId(Library &library, qint64 id);

// An attempt kept, and the puzzle's schedule moved by its grade; the new schedule. A failed
// puzzle is due again at once (after another, by next's `except`).
Schedule::State attempt(Library &library, qint64 puzzle, bool solved, int seconds, int hints, const QDateTime &when);

struct Stats {
    qint64 puzzles = 0, due = 0, fresh = 0, triedToday = 0, solvedToday = 0;
    int streak = 0; // days in a row, up to today, with a puzzle solved
    struct Share {
        qint64 tried = 0, solved = 0;
    };
    QMap<QString, Share> byTheme; // of every attempt, by each theme of its puzzle
};
Stats stats(Library &library, const QDateTime &now);

} // namespace PuzzleStore
