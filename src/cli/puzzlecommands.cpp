// "knightquill puzzles": the library's puzzles from the command line, imported from and exported
// to the public puzzle database's CSV (or exported as PGN), listed, and counted.
#include "cli.h"
#include "libraryoptions.h"

#include "chess/pgn.h"
#include "chess/plaintext.h"
#include "library/library.h"
#include "puzzles/puzzlestore.h"
#include "puzzles/puzzlewords.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {

namespace {

// Shared by export and list so that the option reads the same in both. Each caller keeps the
// returned object, since it is what the value is later looked up by.
QCommandLineOption themeOption()
{
    return {QStringLiteral("theme"), QStringLiteral("Only the puzzles with this theme (fork, mateIn2, endgame, ...)."),
            QStringLiteral("THEME")};
}

// Checks run from cheap to costly: the arguments, then the CSV file, and the library last, so a
// mistyped path is reported without the library having been opened for writing.
int importCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("puzzles import"),
             QStringLiteral("Imports puzzles from a CSV file of the public puzzle database's format "
                            "(PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,"
                            "OpeningTags). A row that is no puzzle is said with its line and left out; the rest "
                            "are imported. A puzzle there already keeps its schedule and attempts."));
    LibraryOptions o;
    p.parser.addOption(o.library);
    p.parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The CSV file."));
    if (!p.parse(arguments))
        return Usage;
    // The positional arguments start with "puzzles" and "import", so the file is the third.
    const QStringList files = p.parser.positionalArguments().mid(2);
    if (files.size() != 1)
        return p.usage(QStringLiteral("Name one CSV file."));
    const QString path = files.front();
    // QFileInfo follows symbolic links: a link to a regular file is accepted, and one whose target
    // is gone counts as no such file.
    const QFileInfo info(path);
    // A regular file only: a folder, a pipe or a device is no puzzle file, and a pipe could hang.
    if (!info.exists() || info.isDir() || !info.isFile()) {
        say(QStringLiteral("%1 could not be read (%2).")
                .arg(path, !info.exists() ? QStringLiteral("there is no such file")
                                          : QStringLiteral("it is not a regular file")));
        return NotHandled;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("%1 could not be read (%2).").arg(path, file.errorString()));
        return NotHandled;
    }
    std::unique_ptr<Library> library = openLibrary(p, o, true);
    if (!library)
        return NotHandled;
    // Declared outside the work because guarded() takes a function that returns nothing. It is
    // read only after Success, as a failed import may leave it unfilled.
    PuzzleStore::Imported counts;
    if (guarded(*library, [&] {
            // Called with the line and the reason of a refused row, so each message points the
            // player to the place in their own file.
            counts = PuzzleStore::importCsv(*library, file, [&path](qint64 line, const QString &why) {
                say(QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(why));
            });
        }) != Success)
        return NotHandled;
    // The total of refused rows can exceed the number of refusals kept. Were the limit 100 and 103
    // rows refused, this would say 3 more. The cast keeps the comparison and the subtraction
    // signed.
    if (counts.refused > static_cast<qint64>(PuzzleCsv::maxRefusalsKept))
        say(QStringLiteral("%1 more rows were left out, not each said.")
                .arg(counts.refused - static_cast<qint64>(PuzzleCsv::maxRefusalsKept)));
    // Refused rows do not fail the command: the status is Success even when no row was imported.
    say(QStringLiteral("%1 imported, %2 there already, %3 left out.")
            .arg(counted(counts.added, "puzzle"))
            .arg(counts.updated)
            .arg(counted(counts.refused, "row")));
    return Success;
}

// A puzzle as PGN: the solver's position (after the opponent's move) as its FEN, the solution as
// its moves. Checked first, as an imported row is: the library's file may have been edited.
std::string pgnOf(const PuzzleStore::Stored &puzzle)
{
    // Everything below leans on this check: the FEN and the moves are dereferenced without a test,
    // and front() needs at least one move. The empty string returned here tells the exporter that
    // there is nothing to write or count.
    if (const std::string why = PuzzleCsv::problemOf(puzzle.row); !why.empty()) {
        say(QStringLiteral("Puzzle %1 left out: %2").arg(puzzle.id).arg(QString::fromStdString(why)));
        return {};
    }
    chess::Position position = *chess::Position::fromFen(puzzle.row.fen);
    // The first move of a row is the opponent's, which leads into the puzzle. For moves A B C, A
    // is played here and only B and C are written as the solution, hence the loop from 1.
    position.play(*position.parseSquares(puzzle.row.moves.front()));
    // A copy, because position moves on with the solution while the writer needs the place it
    // began.
    const chess::Position start = position;
    std::vector<chess::pgn::WrittenMove> moves;
    for (std::size_t i = 1; i < puzzle.row.moves.size(); ++i) {
        // Squares such as "e7e8q" become a move only in the position they are played from, so each
        // is parsed before position advances and must be played before the next is parsed.
        const chess::Move move = *position.parseSquares(puzzle.row.moves[i]);
        moves.push_back({move, "", "", {}, {}});
        position.play(move);
    }
    // A row without an id of its own is named by its number in the library, so the Event tag still
    // tells puzzles apart.
    const std::string event =
        puzzle.row.id.isEmpty() ? "Puzzle " + std::to_string(puzzle.id) : "Puzzle " + puzzle.row.id.toStdString();
    // PGN's seven standard tags come first, in their fixed order, then Themes. A puzzle has no
    // known players, date or round, hence the question marks. The Result tag has to agree with the
    // "*" that ends the moves below.
    const chess::pgn::Tags tags = {{"Event", event},       {"Site", puzzle.row.gameUrl.toStdString()},
                                   {"Date", "????.??.??"}, {"Round", "?"},
                                   {"White", "?"},         {"Black", "?"},
                                   {"Result", "*"},        {"Themes", puzzle.row.themes.join(u' ').toStdString()}};
    return chess::pgn::writeGame(tags, start, moves, "", "*");
}

// The whole export is gathered in memory and written only once the library's work has succeeded,
// so a failure halfway through reading leaves the player's output file untouched.
int exportCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("puzzles export"),
             QStringLiteral("Writes the library's puzzles as the public puzzle database's CSV, or as PGN (the "
                            "solver's position as a FEN tag, the solution as the moves)."));
    LibraryOptions o;
    p.parser.addOption(o.library);
    const QCommandLineOption theme = themeOption();
    p.parser.addOption(theme);
    QCommandLineOption format(QStringLiteral("format"), QStringLiteral("csv (the default) or pgn."),
                              QStringLiteral("FORMAT"), QStringLiteral("csv"));
    p.parser.addOption(format);
    QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("The file to write (by default standard output)."),
                              QStringLiteral("FILE"));
    p.parser.addOption(output);
    if (!p.parse(arguments))
        return Usage;
    // Holds "csv" when the option is absent. The comparison is exact, so "CSV" is a usage error,
    // found before the library is opened.
    const QString kind = p.parser.value(format);
    if (kind != QLatin1String("csv") && kind != QLatin1String("pgn"))
        return p.usage(QStringLiteral("The format is csv or pgn."));
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    QByteArray bytes;
    qint64 written = 0;
    if (guarded(*library, [&] {
            if (kind == QLatin1String("csv")) {
                // The buffer writes straight into bytes, which outlives it and is not touched by
                // anything else while it is open. The return below leaves only the lambda, not the
                // command.
                QBuffer out(&bytes);
                out.open(QIODevice::WriteOnly);
                written = PuzzleStore::exportCsv(*library, out, p.parser.value(theme));
                return;
            }
            PuzzleStore::forEach(*library, p.parser.value(theme), [&](const PuzzleStore::Stored &puzzle) {
                // pgnOf says itself why a puzzle is left out. Its empty text adds no bytes and is
                // not counted, so five puzzles with one bad row give "4" at the end.
                const std::string pgn = pgnOf(puzzle);
                bytes += QByteArray::fromStdString(pgn);
                written += pgn.empty() ? 0 : 1;
                return true;
            });
        }) != Success)
        return NotHandled;
    // The count is said only after the write, so a file that could not be written is never
    // reported as done. It goes to standard error, which keeps a piped export free of anything but
    // puzzles.
    if (!writeResult(p, output, bytes))
        return NotHandled;
    say(QStringLiteral("%1 written.").arg(counted(written, "puzzle")));
    return Success;
}

// Each puzzle is gathered both as a JSON object and as a text line, and one of the two sets is
// printed after the reading has succeeded. A failure midway thus prints no half list and no broken
// JSON.
int listCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("puzzles list"),
             QStringLiteral("Lists the library's puzzles: id, rating, themes, and when each is due."));
    LibraryOptions o;
    p.parser.addOption(o.library);
    p.parser.addOption(o.json);
    const QCommandLineOption theme = themeOption();
    p.parser.addOption(theme);
    if (!p.parse(arguments))
        return Usage;
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    QJsonArray rows;
    QStringList lines;
    if (guarded(*library, [&] {
            PuzzleStore::forEach(*library, p.parser.value(theme), [&](const PuzzleStore::Stored &puzzle) {
                // A puzzle without a schedule is "new"; others show their time in UTC, like
                // 2030-05-01T08:00:00Z. The JSON carries the same string, so a program reading
                // "due" must expect the word as well as a time.
                const QString due =
                    puzzle.schedule ? puzzle.schedule->due.toUTC().toString(Qt::ISODate) : QStringLiteral("new");
                // "id" is the library's number for the puzzle, "source" the id held in its row.
                // Scripts depend on these key names.
                rows.append(QJsonObject{{QStringLiteral("id"), puzzle.id},
                                        {QStringLiteral("source"), puzzle.row.id},
                                        {QStringLiteral("rating"), puzzle.row.rating},
                                        {QStringLiteral("themes"), QJsonArray::fromStringList(puzzle.row.themes)},
                                        {QStringLiteral("due"), due}});
                lines << QStringLiteral("%1  %2  %3  %4  %5")
                             .arg(puzzle.id)
                             .arg(puzzle.row.id)
                             .arg(puzzle.row.rating)
                             .arg(puzzle.row.themes.join(u' '), due);
                return true;
            });
        }) != Success)
        return NotHandled;
    // Compact JSON is a single line, which print() ends with a line feed. With no puzzles the JSON
    // is still a whole document with an empty array, while the plain list prints nothing.
    if (p.parser.isSet(o.json))
        print(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("puzzles"), rows}}).toJson(QJsonDocument::Compact)));
    else
        for (const QString &line : lines)
            print(line);
    return Success;
}

int statsCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("puzzles stats"),
             QStringLiteral("What the puzzles stand at: how many, due now, new, tried and solved today, the streak "
                            "of days with one solved, and each theme's success rate."));
    LibraryOptions o;
    p.parser.addOption(o.library);
    p.parser.addOption(o.json);
    if (!p.parse(arguments))
        return Usage;
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    PuzzleStore::Stats stats;
    // The clock is read once and handed over, so that what is due, today's counts and the streak
    // all refer to the same moment.
    if (guarded(*library, [&] { stats = PuzzleStore::stats(*library, QDateTime::currentDateTimeUtc()); }) != Success)
        return NotHandled;
    if (p.parser.isSet(o.json)) {
        // Themes become keys of an object rather than an array, so a program can look one up by
        // name. Both raw counts are given and the rate is left to the reader, which avoids a
        // division by zero for an untried theme.
        QJsonObject themes;
        for (auto it = stats.byTheme.cbegin(); it != stats.byTheme.cend(); ++it)
            themes.insert(it.key(),
                          QJsonObject{{QStringLiteral("tried"), it->tried}, {QStringLiteral("solved"), it->solved}});
        print(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("puzzles"), stats.puzzles},
                                                          {QStringLiteral("due"), stats.due},
                                                          {QStringLiteral("new"), stats.fresh},
                                                          {QStringLiteral("triedToday"), stats.triedToday},
                                                          {QStringLiteral("solvedToday"), stats.solvedToday},
                                                          {QStringLiteral("streak"), stats.streak},
                                                          {QStringLiteral("themes"), themes}})
                                    .toJson(QJsonDocument::Compact)));
        return Success;
    }
    print(QStringLiteral("%1: %2 due, %3 new; today %4 tried, %5 solved; a streak of %6")
              .arg(counted(stats.puzzles, "puzzle"))
              .arg(stats.due)
              .arg(stats.fresh)
              .arg(stats.triedToday)
              .arg(stats.solvedToday)
              .arg(counted(stats.streak, "day")));
    // The order is solved, then tried: a theme tried 10 times and solved 7 prints "7 of 10
    // solved".
    for (auto it = stats.byTheme.cbegin(); it != stats.byTheme.cend(); ++it)
        print(QStringLiteral("%1: %2 of %3 solved").arg(it.key()).arg(it->solved).arg(it->tried));
    return Success;
}

} // namespace

// The list is the program, "puzzles", then the subcommand, so index 2 picks the function; value()
// gives an empty string when it is missing. Each function receives the full list and builds its
// own Parser, so --help after a subcommand shows that subcommand's options.
int puzzles(const QStringList &arguments)
{
    const QString sub = arguments.value(2);
    if (sub == QLatin1String("make"))
        return makePuzzles(arguments);
    if (sub == QLatin1String("import"))
        return importCommand(arguments);
    if (sub == QLatin1String("export"))
        return exportCommand(arguments);
    if (sub == QLatin1String("list"))
        return listCommand(arguments);
    if (sub == QLatin1String("stats"))
        return statsCommand(arguments);
    // Reached when the subcommand is missing, unknown or itself an option such as --help.
    Parser p(QStringLiteral("puzzles"),
             QStringLiteral("The library's puzzles (each command with --help):\n"
                            "  make    puzzles from the library's games, on a chess engine\n"
                            "  import  puzzles from the public puzzle database's CSV\n"
                            "  export  puzzles as that CSV, or as PGN\n"
                            "  list    the puzzles, and when each is due\n"
                            "  stats   due, today's, the streak, each theme's success rate"));
    static const QStringList helps{QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("--help-all")};
    // A help word is kept so that --help or -h prints this text and ends the process here.
    // Otherwise only the program and "puzzles" are parsed: for "puzzles foo --bar" the parser
    // never sees --bar, and the player is told of the unknown command instead of an unknown
    // option.
    p.parse(arguments.mid(0, helps.contains(sub) ? 3 : 2));
    return p.usage(sub.isEmpty() ? QStringLiteral("Name a puzzles command.")
                                 : QStringLiteral("Unknown puzzles command: %1.").arg(sub));
}

} // namespace Cli
