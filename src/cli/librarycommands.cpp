/*
 * Runs the subcommands of "library", each in the same order: build a parser, check the options,
 * open the library, do the work and return an exit status. Usage errors are found before the
 * library is opened, so a mistyped option never touches the database. The searching commands turn
 * their options into a filter and an optional position with filterOf() and positionOf(), in that
 * order, and do their database work inside guarded(), which turns an SQL error into a message and
 * a status. Results go out through print() or stdout, while counts and complaints go through
 * say().
 */
#include "cli.h"
#include "libraryoptions.h"
#include "libraryoutput.h"

#include "chess/pgn.h"
#include "library/libraryimport.h"
#include "library/librarysearch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

// knightquill library: import, find, tree, export, stats, remove.
namespace Cli {

namespace {

// Feeds the files and, with --slots, the record slots to one LibraryImport, so that the counts at
// the end cover the whole run. The hooks report refused games and progress while it works. The
// status is NotHandled if a file, the slots or the library failed, or if a game was refused;
// duplicates do not count against it.
int importCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("library import"),
             QStringLiteral("Imports every game of PGN files into the library, in batches of %1 games each kept whole; "
                            "a game with an illegal move is reported and left, a game already there is counted and "
                            "left. Importing a file again adds what is missing.")
                 .arg(LibraryImport::batchGames));
    LibraryOptions o;
    QCommandLineOption withSlots(QStringLiteral("slots"),
                                 QStringLiteral("Also the games of the program folder's record slots."));
    p.parser.addOptions({o.library, withSlots});
    p.parser.addPositionalArgument(QStringLiteral("PGN"), QStringLiteral("The PGN files."), QStringLiteral("PGN..."));
    if (!p.parse(arguments))
        return Usage;
    // The positional arguments still hold the two command words: "library import a.pgn b.pgn"
    // gives four, and mid(2) leaves the two files.
    const QStringList files = p.parser.positionalArguments().mid(2);
    if (files.isEmpty() && !p.parser.isSet(withSlots))
        return p.usage(QStringLiteral("Name at least one PGN file, or give --slots."));
    // Stays empty without --slots, which is what later decides whether the slots are imported. The
    // assignment sits behind the && so that the program folder is looked up only when it is
    // needed.
    std::optional<ProgramFolder> folder;
    if (p.parser.isSet(withSlots) && !(folder = p.programFolder()))
        return NotHandled;
    // The last argument asks for write access, which an import needs; the commands that only read
    // pass false.
    std::unique_ptr<Library> library = openLibrary(p, o, true);
    if (!library)
        return NotHandled;
    // The progress line is rewritten in place with a carriage return, which suits a terminal but
    // would fill a log file, so it is shown only when standard error is a terminal.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Counts every call of the refused hook, including those past the bound that print nothing, so
    // that the end can say how many were held back.
    qint64 told = 0;
    LibraryImport::Hooks hooks;
    hooks.refused = [&told](const LibraryImport::Refusal &refusal) {
        // Each one said, up to a bound: a broken file of a million games says how many in the end.
        if (++told <= 1000)
            say((refusal.kept ? QStringLiteral("%1: game %2 (line %3) %4")
                              : QStringLiteral("%1: game %2 (line %3) left out: %4"))
                    .arg(refusal.file)
                    .arg(refusal.game)
                    .arg(refusal.line)
                    .arg(refusal.reason));
    };
    QElapsedTimer timer;
    timer.start();
    // The hooks are handed to the importer's constructor, so the progress hook has to be written
    // before the importer exists. It captures this pointer by reference, and the pointer must be
    // set before the first import call, since the hook reads the counts through it.
    const LibraryImport *importing = nullptr;
    // A file 50 bytes into 200 would show 25 %. A total of 0 shows 100 instead of dividing by
    // zero.
    hooks.progress = [&importing, terminal](const QString &file, qint64 done, qint64 total) {
        if (terminal)
            std::fprintf(stderr, "\rImporting %s: %lld %% (%lld games)", terminalText(file).constData(),
                         total > 0 ? done * 100 / total : 100LL, importing->counts().imported);
        return true;
    };
    LibraryImport import(*library, hooks);
    importing = &import;
    int status = Success;
    bool failed = false;
    for (const QString &file : files) {
        if (!import.importFile(file)) {
            // Ends the progress line, which has no newline of its own, so that the error starts on
            // a fresh line.
            if (terminal)
                std::fputs("\n", stderr);
            say(import.error());
            status = NotHandled;
            // A file that cannot be read leaves the others to do; a library that fails stops all.
            if (!import.error().startsWith(file)) {
                // Besides ending the loop, this keeps the slots and finish() from being tried on a
                // library that has just failed. A file that merely could not be read leaves it
                // false, so the rest still runs and only the status remembers it.
                failed = true;
                break;
            }
        } else if (terminal) {
            std::fputs("\n", stderr);
        }
    }
    if (!failed && folder && !import.importSlots(*folder)) {
        say(import.error());
        status = NotHandled;
    }
    // Runs even when importSlots() failed, so games taken from the files before that are still
    // finished.
    if (!failed && !import.finish()) {
        say(import.error());
        status = NotHandled;
    }
    const LibraryImport::Counts &counts = import.counts();
    // With 1200 refusals, 1000 were printed one by one and this line accounts for the other 200.
    if (told > 1000)
        say(QStringLiteral("… and %1 more games left out or cut.").arg(told - 1000));
    // Left empty when no game was stripped, so that the summary below closes up without a gap.
    const QString stripped =
        counts.stripped > 0
            ? QStringLiteral(", %1 kept without their comments and variations (past 1 MiB)").arg(counts.stripped)
            : QString();
    // Said on failed runs too, so the user learns how far the import came. The time is rounded to
    // a tenth: 1234 ms reads 1.2 s.
    say(QStringLiteral("%1 games imported, %2 already there, %3 left out%4, in %5 s.")
            .arg(counts.imported)
            .arg(counts.duplicates)
            .arg(counts.refused)
            .arg(stripped)
            .arg(double(timer.elapsed()) / 1000, 0, 'f', 1));
    // One refused game is enough for NotHandled, even if every file was read to its end, so a
    // script can tell an incomplete import from a full one.
    return counts.refused > 0 ? NotHandled : status;
}

// Checks everything that can be wrong with the options, then makes a single search whose result is
// written in one of three forms: JSON, PGN or one line a game.
int findCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("library find"),
             QStringLiteral("Finds games of the library by their headers and by a position they pass through (at any "
                            "move), counted, a page at a time; with a position, each game's move played next."));
    LibraryOptions o;
    o.addFilters(p.parser, true);
    QCommandLineOption limit(QStringLiteral("limit"), QStringLiteral("Games on the page, 1 to 10000 (20)."),
                             QStringLiteral("N"), QStringLiteral("20"));
    QCommandLineOption offset(QStringLiteral("offset"), QStringLiteral("Games before the page (0)."),
                              QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption sort(QStringLiteral("sort"), QStringLiteral("date, player, eco or event (date)."),
                            QStringLiteral("KEY"), QStringLiteral("date"));
    QCommandLineOption pgn(QStringLiteral("pgn"), QStringLiteral("The page's games as PGN."));
    p.parser.addOptions({limit, offset, sort, pgn, o.json});
    if (!p.parse(arguments))
        return Usage;
    // "library" and "find" are themselves positional, so more than two means that a stray word was
    // given.
    if (p.parser.positionalArguments().size() > 2)
        return p.usage(QStringLiteral("library find takes no file: the filters are options."));
    int status = Success;
    const std::optional<LibrarySearch::Filter> filter = filterOf(p, o, &status);
    if (!filter)
        return status;
    // An empty result has two meanings: no position was asked for, or the one given was wrong.
    // Only the status tells them apart, so it is the status that is tested and not the optional.
    const std::optional<chess::Position> at = positionOf(p, o, &status);
    if (status != Success)
        return status;
    bool ok = false, offsetOk = false;
    // toInt() gives 0 for text that is no number. For the offset 0 is a proper value, so without
    // its own flag "--offset abc" would pass as the first page.
    const int pageSize = p.parser.value(limit).toInt(&ok);
    const int skip = p.parser.value(offset).toInt(&offsetOk);
    if (!ok || pageSize < 1 || pageSize > 10000 || !offsetOk || skip < 0)
        return p.usage(QStringLiteral("Give --limit N from 1 to 10000 and --offset N from 0."));
    // The index in this list is cast to LibrarySearch::Sort below, so the order here must stay
    // that of the enumeration.
    static const QStringList sorts{QStringLiteral("date"), QStringLiteral("player"), QStringLiteral("eco"),
                                   QStringLiteral("event")};
    const qsizetype sortIndex = sorts.indexOf(p.parser.value(sort));
    if (sortIndex < 0)
        return p.usage(QStringLiteral("Give --sort date, player, eco or event."));
    if (p.parser.isSet(pgn) && p.parser.isSet(o.json))
        return p.usage(QStringLiteral("Give --pgn or --json, not both."));
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    // The lambda borrows the locals by reference, which holds because guarded() calls it before
    // returning.
    return guarded(*library, [&] {
        const LibrarySearch::Found found =
            LibrarySearch::find(*library, *filter, at, static_cast<LibrarySearch::Sort>(sortIndex), pageSize, skip);
        if (p.parser.isSet(o.json)) {
            const QByteArray json = LibraryOutput::foundJson(found);
            std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
        } else if (p.parser.isSet(pgn)) {
            // The search result holds only what a game line needs, so each game is fetched whole
            // by its id. One that gives nothing back is passed over.
            for (const LibrarySearch::Game &game : found.games)
                if (const std::optional<LibrarySearch::Whole> whole = LibrarySearch::whole(*library, game.id)) {
                    const std::string text = LibrarySearch::pgnOf(*whole);
                    std::fwrite(text.data(), 1, text.size(), stdout);
                }
        } else {
            // The total counts every match and not just the page: 57 matches with a limit of 20
            // print "57 games" and then at most 20 lines.
            print(QStringLiteral("%1 %2")
                      .arg(found.total)
                      .arg(found.total == 1 ? QStringLiteral("game") : QStringLiteral("games")));
            for (const LibrarySearch::Game &game : found.games)
                print(LibraryOutput::gameLine(game));
        }
        std::fflush(stdout);
    });
}

// Takes the same filters and position as find, but gives the moves played from that position
// instead of the games that reach it.
int treeCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("library tree"),
             QStringLiteral("The opening tree at a position (the start unless --fen or --moves): each move played "
                            "there in the games that pass the filters, with its games, results, the average Elo of "
                            "the side to move and the last date. Transpositions count: a game counts wherever it "
                            "reaches the position."));
    LibraryOptions o;
    o.addFilters(p.parser, true);
    p.parser.addOption(o.json);
    if (!p.parse(arguments))
        return Usage;
    int status = Success;
    const std::optional<LibrarySearch::Filter> filter = filterOf(p, o, &status);
    if (!filter)
        return status;
    const std::optional<chess::Position> at = positionOf(p, o, &status);
    if (status != Success)
        return status;
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    return guarded(*library, [&] {
        // Without --fen or --moves the optional is empty, and a default Position, the start of a
        // game, takes its place.
        const LibrarySearch::Tree tree = LibrarySearch::tree(*library, *filter, at.value_or(chess::Position()));
        if (p.parser.isSet(o.json)) {
            const QByteArray json = LibraryOutput::treeJson(tree);
            std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
            std::fflush(stdout);
        } else {
            print(QStringLiteral("%1 games").arg(tree.total));
            for (const LibrarySearch::TreeMove &move : tree.moves)
                print(LibraryOutput::treeLine(move));
            // This row stands apart from the moves and is printed after them, in the same form,
            // only if it counts a game.
            if (tree.ended.games > 0)
                print(LibraryOutput::treeLine(tree.ended));
        }
    });
}

// Collects all the matching games in memory and writes the file once at the end. A database error
// on the way therefore returns before the output file is touched; the price is that the whole text
// must fit in memory.
int exportCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("library export"),
             QStringLiteral("Writes the games that pass the filters as PGN, every tag kept."));
    LibraryOptions o;
    o.addFilters(p.parser, true);
    QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The PGN file to write."),
                              QStringLiteral("FILE"));
    p.parser.addOption(output);
    if (!p.parse(arguments))
        return Usage;
    if (!p.parser.isSet(output))
        return p.usage(QStringLiteral("Give the file to write as -o FILE."));
    int status = Success;
    const std::optional<LibrarySearch::Filter> filter = filterOf(p, o, &status);
    if (!filter)
        return status;
    const std::optional<chess::Position> at = positionOf(p, o, &status);
    if (status != Success)
        return status;
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    QByteArray text;
    qint64 games = 0;
    if (guarded(*library, [&] {
            LibrarySearch::forEach(*library, *filter, at, [&text, &games](const LibrarySearch::Whole &whole) {
                ++games;
                text += QByteArray::fromStdString(LibrarySearch::pgnOf(whole)); // each ends with a blank line
                return true;
            });
        }) != Success)
        return NotHandled;
    if (!writeOutput(p.parser.value(output), text))
        return NotHandled;
    // An export that matches nothing is no error: it writes the empty text, reports 0 games and
    // succeeds.
    say(QStringLiteral("%1 games written to %2.").arg(games).arg(p.parser.value(output)));
    return Success;
}

// Takes no filter: the figures are for the library as a whole.
int statsCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("library stats"), QStringLiteral("What the library holds."));
    LibraryOptions o;
    p.parser.addOptions({o.library, o.json});
    if (!p.parse(arguments))
        return Usage;
    std::unique_ptr<Library> library = openLibrary(p, o, false);
    if (!library)
        return NotHandled;
    return guarded(*library, [&] {
        const LibrarySearch::Stats stats = LibrarySearch::stats(*library);
        if (p.parser.isSet(o.json)) {
            const QByteArray json = LibraryOutput::statsJson(stats);
            std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
            std::fflush(stdout);
        } else {
            // An empty library has no dates, shown as "-", and no average size, where the test on
            // the number of games avoids dividing by zero. The average is cut to whole bytes: 1000
            // bytes in 3 games give 333. The call with two arguments fills both dates, %5 and %6.
            print(QStringLiteral("%1: %2 games, %3 plies, %4 names, dates %5 to %6, %7 bytes (%8 a game)")
                      .arg(library->path())
                      .arg(stats.games)
                      .arg(stats.plies)
                      .arg(stats.names)
                      .arg(stats.firstDate.isEmpty() ? QStringLiteral("-") : LibraryOutput::textOf(stats.firstDate),
                           stats.lastDate.isEmpty() ? QStringLiteral("-") : LibraryOutput::textOf(stats.lastDate))
                      .arg(stats.bytes)
                      .arg(stats.games > 0 ? stats.bytes / stats.games : 0));
        }
    });
}

// Where a removal keeps its copy: a dated PGN file beside the library, never one that is there.
QString keptCopyPath(const Library &library)
{
    // The copy goes into the library's own folder, named by the local time to the second.
    const QString stem = QFileInfo(library.path()).absolutePath() + QStringLiteral("/removed-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString path = stem + QStringLiteral(".pgn");
    // Two removals within one second would get the same name, so the second becomes
    // removed-STAMP-2.pgn, the next -3 and so on. exists() follows links and says no for one whose
    // target is gone, so links are tested separately and their names count as taken.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = stem + QStringLiteral("-%1.pgn").arg(n);
    return path;
}

// Works in a fixed order: list the matches, write the copy, remove, report. A failure to write the
// copy ends the command before the removal. A dry run stops after the list.
int removeCommand(const QStringList &arguments)
{
    Parser p(QStringLiteral("library remove"),
             QStringLiteral("Removes the games that pass the filters (at least one), asking nothing, and prints each "
                            "one removed. The removed games are first written, whole, to a dated PGN file beside the "
                            "library (removed-YYYY-MM-DD-HHMMSS.pgn), so that library import brings them back."));
    LibraryOptions o;
    o.addFilters(p.parser, true);
    QCommandLineOption dryRun(QStringLiteral("dry-run"),
                              QStringLiteral("Prints what would be removed; removes nothing."));
    p.parser.addOption(dryRun);
    if (!p.parse(arguments))
        return Usage;
    int status = Success;
    const std::optional<LibrarySearch::Filter> filter = filterOf(p, o, &status);
    if (!filter)
        return status;
    const std::optional<chess::Position> at = positionOf(p, o, &status);
    if (status != Success)
        return status;
    // Every filter field has to appear here, or a removal by that field alone would be turned away
    // as having no filter. The colour is left out because filterOf() accepts it only with a
    // player, and ecoTo because it is set together with ecoFrom. An Elo of 0 means not given,
    // since 1 is the lowest accepted.
    if (!at && filter->player.isEmpty() && !filter->result && filter->from.isEmpty() && filter->to.isEmpty() &&
        filter->event.isEmpty() && filter->ecoFrom.isEmpty() && filter->minElo == 0)
        return p.usage(QStringLiteral("Give at least one filter: to empty the library, delete its file."));
    const bool dry = p.parser.isSet(dryRun);
    // A dry run asks for no write access.
    std::unique_ptr<Library> library = openLibrary(p, o, !dry);
    if (!library)
        return NotHandled;
    // Failure can come two ways: an SQL error makes guarded() return NotHandled, while a copy that
    // cannot be written sets status inside the lambda. The comparison at the end joins them, and
    // reads status only after the work has run.
    return guarded(
               *library,
               [&] {
                   // Searched before anything is removed, because the lines to print cannot be
                   // read from the library afterwards. The list stops at 10000 games while the
                   // total counts all matches.
                   const LibrarySearch::Found found =
                       LibrarySearch::find(*library, *filter, at, LibrarySearch::Sort::Date, 10000, 0);
                   const QString verb = dry ? QStringLiteral("would remove ") : QStringLiteral("removed ");
                   if (dry) {
                       for (const LibrarySearch::Game &game : found.games)
                           print(verb + LibraryOutput::gameLine(game));
                       // With 10250 matches, 10000 are listed and this says "… and 250 more".
                       if (found.total > qint64(found.games.size()))
                           print(QStringLiteral("… and %1 more").arg(found.total - qint64(found.games.size())));
                       say(QStringLiteral("%1 games would be removed; nothing was removed.").arg(found.total));
                       return;
                   }
                   // Returns before the copy is made, so a removal that matches nothing leaves no
                   // empty file behind. The status stays Success.
                   if (found.total == 0) {
                       say(QStringLiteral("0 games removed: none passes the filters."));
                       return;
                   }
                   // The copy first: a removal is never the only place the games were.
                   QByteArray text;
                   qint64 kept = 0;
                   // Uses the filter and position of the removal itself and not the list above,
                   // which ends at 10000 games; the copy must hold the games beyond that too.
                   LibrarySearch::forEach(*library, *filter, at, [&text, &kept](const LibrarySearch::Whole &whole) {
                       ++kept;
                       text += QByteArray::fromStdString(LibrarySearch::pgnOf(whole));
                       return true;
                   });
                   const QString copy = keptCopyPath(*library);
                   if (!writeOutput(copy, text)) {
                       say(QStringLiteral("Nothing was removed: the copy of the games could not be kept."));
                       status = NotHandled;
                       return;
                   }
                   // Matches by filter again, not by the ids listed or copied, which is why its
                   // count is compared with the copy's below.
                   const qint64 removed = LibrarySearch::remove(*library, *filter, at);
                   // Printed only after remove() has returned, so an SQL error there leaves no
                   // line claiming that a game was removed.
                   for (const LibrarySearch::Game &game : found.games)
                       print(verb + LibraryOutput::gameLine(game));
                   if (removed > qint64(found.games.size()))
                       print(QStringLiteral("… and %1 more").arg(removed - qint64(found.games.size())));
                   // The second value carries its own noun, so the sentence reads "A copy of the
                   // game" for one and "A copy of the 3 games" for three.
                   say(QStringLiteral("%1 games removed. A copy of the %2 is in %3 (library import brings them back).")
                           .arg(removed)
                           .arg(kept == 1 ? QStringLiteral("game") : QStringLiteral("%1 games").arg(kept))
                           .arg(copy));
                   // Another program may have changed the library between the copy and the removal.
                   if (removed > kept)
                       say(QStringLiteral("%1 games removed came into the library after the copy was made: they are "
                                          "not in it.")
                               .arg(removed - kept));
                   else if (removed < kept)
                       say(QStringLiteral("%1 games of the copy were no longer in the library when it was removed "
                                          "from.")
                               .arg(kept - removed));
               },
               QStringLiteral("Nothing was removed.")) == Success
               ? status
               : NotHandled;
}

} // namespace

// Picks the subcommand from the third argument, after the program and "library". If there is none,
// value(2) gives an empty string, which matches nothing and ends in the usage message below.
int library(const QStringList &arguments)
{
    const QString sub = arguments.value(2);
    if (sub == QLatin1String("import"))
        return importCommand(arguments);
    if (sub == QLatin1String("find"))
        return findCommand(arguments);
    if (sub == QLatin1String("tree"))
        return treeCommand(arguments);
    if (sub == QLatin1String("export"))
        return exportCommand(arguments);
    if (sub == QLatin1String("stats"))
        return statsCommand(arguments);
    if (sub == QLatin1String("remove"))
        return removeCommand(arguments);
    Parser p(QStringLiteral("library"),
             QStringLiteral("The game library, a database of a player's games (each command with --help):\n"
                            "  import  PGN files (and the record slots) into the library\n"
                            "  find    games by player, colour, result, date, event, ECO, Elo and position\n"
                            "  tree    the moves played from a position, with their results\n"
                            "  export  games as PGN\n"
                            "  stats   what the library holds\n"
                            "  remove  games that pass the filters"));
    // "library --help" is the overview, as "knightquill --help" is the program's.
    static const QStringList helps{QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("--help-all")};
    // Only a help option is kept for the parser. For "library foo --bar" it sees just the first
    // two arguments, so the message names foo as unknown instead of complaining about --bar, which
    // belongs to no known command.
    p.parse(arguments.mid(0, helps.contains(sub) ? 3 : 2));
    return p.usage(sub.isEmpty() ? QStringLiteral("Name a library command.")
                                 : QStringLiteral("Unknown library command: %1.").arg(sub));
}

} // namespace Cli
