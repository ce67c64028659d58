/*
 * Keeps puzzles, their schedules and their attempts in the library's SQLite database. A puzzle
 * enters through put, alone or in batches from importCsv, and is read back through one shared
 * column list that storedOf decodes by index. next picks what to serve, and attempt records the
 * result and moves the schedule, which decides what next serves later. A puzzle without a schedule
 * row counts as never tried, both in next and in stats. Times are stored as seconds since the
 * epoch.
 */
#include "puzzlestore.h"

#include "chess/plaintext.h"
#include "library/library.h"
#include "library/sqlite.h"

#include <QIODevice>

#include <cmath>

namespace PuzzleStore {

namespace {

// The moves joined by single spaces, with none in front. The text is also part of the puzzle's
// key, so another format would stop stored puzzles from being recognised when they are put again.
QByteArray movesText(const PuzzleRow &row)
{
    QByteArray out;
    for (const std::string &move : row.moves)
        out += (out.isEmpty() ? "" : " ") + QByteArray::fromStdString(move);
    return out;
}

// The columns every reading of a puzzle takes, in this order.
constexpr char columns[] = "p.id, p.kind, p.game, p.ply, p.fen, p.moves, p.rating, p.themes, p.source, "
                           "s.repetitions, s.interval, s.ease, s.due, p.deviation, p.popularity, p.plays, "
                           "p.openings";
// The left join keeps puzzles that have no schedule; their s. columns come back null.
constexpr char from[] = " FROM puzzles p LEFT JOIN schedules s ON s.puzzle = p.id";

// Text as the library holds it, filtered as an import filters it: a file edited by hand
// reaches no terminal or widget with its controls.
QString plainOf(const QByteArray &text)
{
    return QString::fromStdString(chess::plainText(text.toStdString()));
}

// The indexes follow the order of the column list above, so a column added there belongs at its
// end, or every number here shifts.
Stored storedOf(const Sql::Statement &rows)
{
    Stored out;
    out.id = rows.integer(0);
    // The enum's numbers are what the database holds, so renumbering Kind would change the meaning
    // of the rows already stored.
    out.kind = static_cast<Kind>(rows.integer(1));
    out.game = rows.isNull(2) ? 0 : rows.integer(2);
    out.ply = static_cast<int>(rows.integer(3));
    out.row.fen = rows.text(4).toStdString();
    for (const QByteArray &move : rows.text(5).split(' '))
        if (!move.isEmpty())
            out.row.moves.push_back(move.toStdString());
    out.row.rating = static_cast<int>(rows.integer(6));
    out.row.themes = plainOf(rows.text(7)).split(u' ', Qt::SkipEmptyParts);
    out.row.ratingDeviation = static_cast<int>(rows.integer(13));
    out.row.popularity = static_cast<int>(rows.integer(14));
    out.row.plays = static_cast<int>(rows.integer(15));
    out.row.openingTags = plainOf(rows.text(16)).split(u' ', Qt::SkipEmptyParts);
    // The source: an imported puzzle's id and game address, "id url"; a made one's game.
    const QString source = plainOf(rows.text(8));
    out.row.id = source.section(u' ', 0, 0);
    out.row.gameUrl = source.section(u' ', 1);
    // Null repetitions mean that the join found no schedule row, so the puzzle was never tried and
    // schedule stays empty.
    if (!rows.isNull(9)) {
        Schedule::State state;
        state.repetitions = static_cast<int>(rows.integer(9));
        state.intervalDays = static_cast<int>(rows.integer(10));
        state.ease = static_cast<double>(rows.integer(11)) / 1000.0;
        state.due = QDateTime::fromSecsSinceEpoch(rows.integer(12), Qt::UTC);
        out.schedule = state;
    }
    return out;
}

// The spaces around both lists and the pattern make the match one of whole words: "mate" finds
// "fork mate" but not "mateIn2". Opening tags match as well as themes. The parameter is numbered 9
// to stay clear of the callers' own ?1 and ?2.
QByteArray themeFilter(const QString &theme)
{
    return theme.isEmpty() ? QByteArray() : QByteArray(" AND (' ' || p.themes || ' ' || p.openings || ' ') LIKE ?9");
}

// Tests for an empty theme just as themeFilter does, since ?9 exists in the statement only when
// the filter was added.
void bindTheme(Sql::Statement &statement, const QString &theme)
{
    if (!theme.isEmpty())
        statement.bind(9, ("% " + theme.trimmed() + " %").toUtf8());
}

} // namespace

qint64 put(Library &library, const PuzzleRow &row, Kind kind, qint64 game, int ply)
{
    Sql::Connection &db = library.db();
    const QByteArray moves = movesText(row);
    // Position and moves together identify a puzzle: the same position with another answer is
    // another puzzle.
    const QByteArray key = QByteArray::fromStdString(row.fen) + '|' + moves;
    // The upsert keeps the existing row and its id, so schedules and attempts that refer to it
    // still do. The position and moves need no update, as they make up the key that matched.
    Sql::Statement insert(db, "INSERT INTO puzzles(game, ply, kind, fen, moves, rating, themes, source, key, "
                              "deviation, popularity, plays, openings) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) ON CONFLICT(key) DO "
                              "UPDATE SET game = excluded.game, ply = excluded.ply, kind = excluded.kind, "
                              "rating = excluded.rating, themes = excluded.themes, source = excluded.source, "
                              "deviation = excluded.deviation, popularity = excluded.popularity, "
                              "plays = excluded.plays, openings = excluded.openings");
    // No game is stored as null, which storedOf turns back into 0.
    game > 0 ? insert.bind(1, game) : insert.bindNull(1);
    insert.bind(2, ply).bind(3, static_cast<std::int64_t>(kind));
    insert.bind(4, QByteArray::fromStdString(row.fen)).bind(5, moves).bind(6, row.rating);
    insert.bind(7, row.themes.join(u' ').toUtf8()).bind(8, (row.id + u' ' + row.gameUrl).trimmed().toUtf8());
    insert.bind(9, key).bind(10, row.ratingDeviation).bind(11, row.popularity).bind(12, row.plays);
    insert.bind(13, row.openingTags.join(u' ').toUtf8());
    insert.step();
    // The id is looked up by key because SQLite's last insert id isn't set by an upsert that only
    // updates.
    Sql::Statement id(db, "SELECT id FROM puzzles WHERE key = ?1");
    id.bind(1, key);
    return id.step() ? id.integer(0) : 0;
}

// Reads until the rows run out, committing up to importBatch at a time. A file whose rows exactly
// fill a batch takes one more pass, which commits nothing new and ends the loop.
Imported importCsv(Library &library, QIODevice &file,
                   const std::function<void(qint64 line, const QString &why)> &refused,
                   const std::function<bool(qint64 lines)> &progress)
{
    Imported counts;
    PuzzleCsv::Reader reader(file);
    std::size_t told = 0;
    // Hands over only the refusals not yet told; `told` remembers how far earlier calls got.
    const auto tell = [&] {
        for (; told < reader.refusals().size(); ++told)
            if (refused)
                refused(reader.refusals()[told].line, reader.refusals()[told].reason);
    };
    Sql::Connection &db = library.db();
    bool more = true;
    while (more) {
        Sql::Transaction batch(db);
        // Counted inside the batch's transaction, so the difference after it tells new puzzles
        // from known ones. If 10000 rows raise the count by 9990, then 9990 were added and 10
        // updated; a puzzle repeated within the file counts as updated the second time.
        const qint64 before = db.integer("SELECT count(*) FROM puzzles");
        int inBatch = 0;
        qint64 written = 0;
        while (inBatch < importBatch) {
            const std::optional<PuzzleRow> row = reader.next();
            if (!row) {
                more = false;
                break;
            }
            put(library, *row, Kind::Imported);
            ++inBatch;
            ++written;
        }
        batch.commit();
        const qint64 added = db.integer("SELECT count(*) FROM puzzles") - before;
        counts.added += added;
        counts.updated += written - added;
        tell();
        // Asked only after the commit, so a stop loses nothing of the batch just read. The last
        // batch isn't announced, as there is nothing left to stop.
        if (more && progress && !progress(reader.line()))
            break;
    }
    tell();
    counts.refused = reader.refused();
    return counts;
}

// The constant WHERE 1 gives the optional theme filter a condition to attach its AND to. Rows are
// decoded one at a time as the query steps, so the whole library is never held in memory, and the
// query is still open while `each` runs.
void forEach(Library &library, const QString &theme, const std::function<bool(const Stored &)> &each)
{
    Sql::Statement rows(library.db(),
                        QByteArray("SELECT ") + columns + from + " WHERE 1" + themeFilter(theme) + " ORDER BY p.id");
    bindTheme(rows, theme);
    while (rows.step())
        if (!each(storedOf(rows)))
            return;
}

qint64 exportCsv(Library &library, QIODevice &out, const QString &theme)
{
    out.write(QByteArray(PuzzleCsv::header) + '\n');
    qint64 written = 0;
    forEach(library, theme, [&out, &written](const Stored &stored) {
        PuzzleRow row = stored.row;
        // The name is set on the copy, so the stored puzzle keeps its empty id; number 42 is
        // written as kq42.
        if (row.id.isEmpty()) // a puzzle made here: named by its number
            row.id = QStringLiteral("kq%1").arg(stored.id);
        out.write(PuzzleCsv::write(row));
        ++written;
        return true;
    });
    return written;
}

// Both queries apply the theme and `except`, so the result is empty when the excluded puzzle is
// the only one left to serve. A null due fails the comparison in the first query, which leaves
// puzzles never tried to the second.
std::optional<Stored> next(Library &library, const QDateTime &now, const QString &theme, qint64 except)
{
    // Due first, the longest due first, by the schedules' index; then a puzzle never tried.
    Sql::Statement due(library.db(), QByteArray("SELECT ") + columns + from + " WHERE s.due <= ?1 AND p.id <> ?2" +
                                         themeFilter(theme) + " ORDER BY s.due LIMIT 1");
    due.bind(1, now.toSecsSinceEpoch()).bind(2, except);
    bindTheme(due, theme);
    if (due.step())
        return storedOf(due);
    Sql::Statement fresh(library.db(), QByteArray("SELECT ") + columns + from +
                                           " WHERE s.puzzle IS NULL AND p.id <> ?2" + themeFilter(theme) +
                                           " ORDER BY p.id LIMIT 1");
    fresh.bind(2, except);
    bindTheme(fresh, theme);
    if (fresh.step())
        return storedOf(fresh);
    return std::nullopt;
}

std::optional<Stored> byId(Library &library, qint64 id)
{
    Sql::Statement row(library.db(), QByteArray("SELECT ") + columns + from + " WHERE p.id = ?1");
    row.bind(1, id);
    if (row.step())
        return storedOf(row);
    return std::nullopt;
}

// The old schedule is read, and the attempt and new schedule written, in one transaction, so
// neither is kept without the other. A first attempt starts from a default state.
Schedule::State attempt(Library &library, qint64 puzzle, bool solved, int seconds, int hints, const QDateTime &when)
{
    Sql::Transaction transaction(library.db());
    const std::optional<Stored> stored = byId(library, puzzle);
    Schedule::State state = Schedule::next(stored && stored->schedule ? *stored->schedule : Schedule::State(),
                                           Schedule::gradeOf(solved, hints, seconds), when);
    // A failed puzzle is due again at once, to come back after the next one (a relearning step,
    // as Anki takes one); its repetitions start over as SM-2 says.
    if (!solved)
        state.due = when.toUTC();
    Sql::Statement kept(library.db(), "INSERT INTO attempts(puzzle, at, solved, seconds, hints) "
                                      "VALUES(?1, ?2, ?3, ?4, ?5)");
    kept.bind(1, puzzle).bind(2, when.toSecsSinceEpoch()).bind(3, solved ? 1 : 0).bind(4, seconds).bind(5, hints);
    kept.step();
    Sql::Statement schedule(library.db(), "INSERT INTO schedules(puzzle, repetitions, interval, ease, due) "
                                          "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(puzzle) DO UPDATE SET "
                                          "repetitions = excluded.repetitions, interval = excluded.interval, "
                                          "ease = excluded.ease, due = excluded.due");
    schedule.bind(1, puzzle).bind(2, state.repetitions).bind(3, state.intervalDays);
    // Ease is kept as whole thousandths, 2.5 as 2500, and storedOf divides by 1000 again. Rounding
    // rather than truncating keeps a product just under a whole number from losing a thousandth at
    // each save.
    schedule.bind(4, static_cast<std::int64_t>(std::lround(state.ease * 1000))).bind(5, state.due.toSecsSinceEpoch());
    schedule.step();
    transaction.commit();
    return state;
}

Stats stats(Library &library, const QDateTime &now)
{
    Sql::Connection &db = library.db();
    Stats out;
    out.puzzles = db.integer("SELECT count(*) FROM puzzles");
    Sql::Statement due(db, "SELECT count(*) FROM schedules WHERE due <= ?1");
    due.bind(1, now.toSecsSinceEpoch());
    out.due = due.step() ? due.integer(0) : 0;
    // Holds because a puzzle has at most one schedule row, the one that attempt inserts or
    // updates.
    out.fresh = out.puzzles - db.integer("SELECT count(*) FROM schedules");
    // Days in the player's own time zone: "today" is theirs.
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date(), QTime(0, 0));
    // A sum over no rows is null in SQL, so coalesce makes it 0 on a day without attempts.
    Sql::Statement today(db, "SELECT count(*), coalesce(sum(solved), 0) FROM attempts WHERE at >= ?1");
    today.bind(1, midnight.toSecsSinceEpoch());
    if (today.step()) {
        out.triedToday = today.integer(0);
        out.solvedToday = today.integer(1);
    }
    // The streak: each day back from today (or yesterday, when nothing is solved yet today)
    // with a puzzle solved.
    Sql::Statement solvedOn(db, "SELECT 1 FROM attempts WHERE solved = 1 AND at >= ?1 AND at < ?2 LIMIT 1");
    QDate day = local.date();
    // The day runs from its local midnight up to, but not including, the next. Both ends come from
    // calendar dates rather than from adding 24 hours, so days when the clocks change are covered
    // whole. The statement is shared between calls and must be reset before it can be bound again.
    const auto solvedDay = [&](const QDate &date) {
        solvedOn.reset();
        solvedOn.bind(1, QDateTime(date, QTime(0, 0)).toSecsSinceEpoch())
            .bind(2, QDateTime(date.addDays(1), QTime(0, 0)).toSecsSinceEpoch());
        return solvedOn.step();
    };
    if (!solvedDay(day))
        day = day.addDays(-1);
    // With puzzles solved on Monday and Tuesday and none yet on Wednesday, the count starts at
    // Tuesday, takes Monday too and stops at an unsolved Sunday: 2. The limit bounds the number of
    // queries.
    while (out.streak < 36500 && solvedDay(day)) {
        ++out.streak;
        day = day.addDays(-1);
    }
    // Grouped by the whole theme text, then shared out to each theme in it. Three tries with two
    // solved under "fork short" and one solved try under "fork" give fork 4 and 3, short 3 and 2.
    // An attempt counts under each of its puzzle's themes, so the shares can add up to more than
    // the attempts.
    Sql::Statement themes(db, "SELECT p.themes, count(*), sum(a.solved) FROM attempts a JOIN puzzles p ON "
                              "p.id = a.puzzle GROUP BY p.themes");
    while (themes.step()) {
        const qint64 tried = themes.integer(1), solved = themes.integer(2);
        for (const QString &theme : QString::fromUtf8(themes.text(0)).split(u' ', Qt::SkipEmptyParts)) {
            Stats::Share &share = out.byTheme[theme];
            share.tried += tried;
            share.solved += solved;
        }
    }
    return out;
}

} // namespace PuzzleStore
