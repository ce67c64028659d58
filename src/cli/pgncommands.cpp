/*
 * Moves games between the program folder's numbered record files and PGN, and reports on the state
 * of those files. Each command settles its arguments first and asks for the folder only then, so a
 * usage error touches nothing. Export gathers its text in memory and writes it once at the end;
 * import picks one game and files it in one slot. Where several files are handled, a problem with
 * one is said and remembered in the status while the rest go on.
 */
#include "cli.h"

#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>

// The PGN commands: export-pgn, import-pgn and check.
namespace Cli {

int exportPgn(const QStringList &arguments)
{
    Parser p(QStringLiteral("export-pgn"),
             QStringLiteral("Writes recorded games as PGN. GAME is a list position (0 to 59) or a record file name "
                            "(RF007.dat)."));
    QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("FILE"));
    QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Every game of the index that holds a move."));
    p.parser.addOption(output);
    p.parser.addOption(all);
    p.parser.addPositionalArgument(QStringLiteral("GAME"), QStringLiteral("The games to export."),
                                   QStringLiteral("GAME..."));
    if (!p.parse(arguments))
        return Usage;
    QStringList games = p.parser.positionalArguments().mid(1);
    if (p.parser.isSet(all)) {
        if (!games.isEmpty())
            return p.usage(QStringLiteral("Name games or give --all, not both."));
        // The 60 slots are added as typed list positions would be, so the loop below resolves both
        // in the same way.
        for (int i = 0; i < 60; ++i)
            games.append(QString::number(i));
    }
    if (games.isEmpty())
        return p.usage(QStringLiteral("Name at least one game."));
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    std::string text;
    int status = Success;
    for (const QString &game : std::as_const(games)) {
        const QString file = PgnTransfer::recordFileNamed(game);
        // Returns from the middle of the loop, but no output has been written yet, so one wrong
        // name means no export at all.
        if (file.isEmpty())
            return p.usage(QStringLiteral("%1 names no game: give a list position or a record file name.").arg(game));
        // The three digits after "RF" are the list position, which finds the title: "RF007.dat"
        // gives "007", so 7. This relies on recordFileNamed returning names of that shape.
        const int position = file.mid(2, 3).toInt();
        PgnTransfer::Export exported =
            PgnTransfer::exportGame(*folder, file, PgnTransfer::gameTitle(*folder, position));
        if (exported.fileProblem != ProgramFolder::Problem::None) {
            // With --all an absent file is just an unused slot and is passed over silently. Any
            // other problem is said, and so is a missing file that was asked for by name.
            if (!p.parser.isSet(all) || exported.fileProblem != ProgramFolder::Problem::Missing) {
                say(QStringLiteral("%1: %2.").arg(file, ProgramFolder::describe(exported.fileProblem)));
                status = NotHandled;
            }
            continue;
        }
        // A record without moves follows the same rule: silent under --all, reported when the game
        // was named.
        if (exported.pgn.empty()) {
            if (!p.parser.isSet(all)) {
                say(QStringLiteral("%1 holds no move.").arg(file));
                status = NotHandled;
            }
            continue;
        }
        // There is no continue here: the moves before the damage are still added to the text, and
        // only the status records that the export is incomplete.
        if (!exported.problem.isEmpty()) {
            say(QStringLiteral("%1: %2. The moves before it are exported.").arg(file, exported.problem));
            status = NotHandled;
        }
        // Taken whole, not copied: a game at the record files' bound has tens of megabytes of text.
        if (text.empty())
            text = std::move(exported.pgn);
        else
            text += exported.pgn;
    }
    // The byte array borrows the string's memory without copying it, so the text must stay alive
    // and unchanged until the call returns.
    if (!writeResult(p, output, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()))))
        return NotHandled;
    // May be NotHandled even though the output was written, when some of the named games were
    // skipped or cut short.
    return status;
}

int importPgn(const QStringList &arguments)
{
    Parser p(QStringLiteral("import-pgn"),
             QStringLiteral("Puts a game of a PGN file into a slot of the game index: its record file and its title."));
    QCommandLineOption game(QStringLiteral("game"), QStringLiteral("The game of the file, counted from 1 (1)."),
                            QStringLiteral("K"), QStringLiteral("1"));
    QCommandLineOption slot(QStringLiteral("slot"), QStringLiteral("The slot, 0 to 59."), QStringLiteral("N"));
    QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Replace a game the slot holds."));
    p.parser.addOption(game);
    p.parser.addOption(slot);
    p.parser.addOption(replace);
    p.parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The PGN file."));
    if (!p.parse(arguments))
        return Usage;
    // A separate flag for each number, since toInt gives 0 for text that is no number, and 0 is a
    // valid slot.
    bool numberOk = false, slotOk = false;
    const int number = p.parser.value(game).toInt(&numberOk);
    const int target = p.parser.value(slot).toInt(&slotOk);
    // Unlike --game, which falls back to 1, the slot has no default and must be named, because
    // importing writes to it.
    if (!p.parser.isSet(slot) || !slotOk || target < 0 || target > 59)
        return p.usage(QStringLiteral("Give the slot as --slot N, N from 0 to 59."));
    if (!numberOk || number < 1)
        return p.usage(QStringLiteral("Give the game as --game K, K from 1."));

    PgnTransfer::PgnFile pgn;
    int status = Success;
    const QString file = openPgnFile(p, pgn, &status);
    if (file.isEmpty())
        return status;
    QString error;
    const std::optional<chess::pgn::Game> wanted = gameOf(pgn, file, number);
    if (!wanted)
        return NotHandled;
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    // Asked before anything is written. A slot in use is refused unless --replace was given.
    if (PgnTransfer::slotHoldsAGame(*folder, target) && !p.parser.isSet(replace)) {
        say(QStringLiteral("%1 already holds a game; give --replace to replace it.")
                .arg(Recording::recordFileNameFor(target)));
        return NotHandled;
    }
    const chess::pgn::Game &chosen = *wanted;
    QString namesNotKept;
    // The result has to be told apart in three ways, since the record file and the title are filed
    // separately and the second can fail after the first.
    const PgnTransfer::Imported imported =
        PgnTransfer::importGame(*folder, chosen, number, target, &error, &namesNotKept);
    if (imported == PgnTransfer::Imported::Nothing) {
        say(QStringLiteral("Nothing was imported: %1.").arg(error));
        return NotHandled;
    }
    // The slot's record file has already changed here, so the message says so, though the status
    // is still NotHandled.
    if (imported == PgnTransfer::Imported::RecordOnly) {
        say(QStringLiteral("Game %1 of %2 was written to %3, but its title was not filed: %4.")
                .arg(number)
                .arg(file, Recording::recordFileNameFor(target), error));
        return NotHandled;
    }
    // The slot is padded with zeros to three digits, as in the file names: slot 7 is shown as
    // "007".
    QString done = QStringLiteral("Game %1 of %2 is game %3 (%4): %5.")
                       .arg(number)
                       .arg(file)
                       .arg(target, 3, 10, QLatin1Char('0'))
                       .arg(Recording::recordFileNameFor(target), PgnTransfer::titleFromTags(chosen));
    // Says when side lines of the PGN game were left out, as the import has still succeeded.
    if (chosen.skippedVariations > 0)
        done += u' ' + PgnTransfer::variationsLeftOut(chosen.skippedVariations);
    say(done);
    if (!namesNotKept.isEmpty())
        say(namesNotKept);
    return Success;
}

int check(const QStringList &arguments)
{
    Parser p(QStringLiteral("check"),
             QStringLiteral("Reports on the journal and every record file of the program folder: whole records, "
                            "damage, and whether each is a legal chess game."));
    if (!p.parse(arguments))
        return Usage;
    // The command's own name counts as one positional argument, so more than one means that
    // something was added.
    if (p.parser.positionalArguments().size() > 1)
        return p.usage(QStringLiteral("check takes no file names."));
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    // Without this check a missing folder would list no record files and be reported as a journal
    // problem only.
    if (!QDir(folder->dir()).exists()) {
        say(QStringLiteral("There is no folder %1.").arg(folder->dir()));
        return NotHandled;
    }
    // Exactly three digits, in this case: "RF007.dat" matches, "RF07.dat" and "rf007.dat" do not.
    static const QRegularExpression recordFile(QStringLiteral("^RF\\d{3}\\.dat$"));
    // The journal goes in by name and comes first, so it is reported on even when the folder has
    // no such file.
    QStringList names{QStringLiteral("LastMove.dat")};
    // Hidden and system entries and folders are listed as well, so anything that bears a record
    // file's name is passed to the check and not silently missed.
    for (const QString &name :
         QDir(folder->dir()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name)) {
        if (recordFile.match(name).hasMatch())
            names.append(name);
    }
    int status = Success;
    for (const QString &name : std::as_const(names)) {
        const QString line = PgnTransfer::checkFile(*folder, name, name != QLatin1String("LastMove.dat"));
        // The status is read from the wording of the line itself. If checkFile's phrases change,
        // these two must change with them, or damage would end in Success.
        if (line.contains(QLatin1String("damaged at")) || line.contains(QLatin1String("left alone")))
            status = NotHandled;
        print(line);
    }
    return status;
}

} // namespace Cli
