/*
 * Moves games between the record files of sixty numbered slots and PGN files the player picks,
 * asking and reporting through the context's message boxes. The export side turns record files
 * into PGN text held in memory and asks for a target path only once there is something to write.
 * The import side lists a PGN file's games, reads the chosen one again and passes it to the filing
 * step, which can also be called on its own with a game from elsewhere. An empty path or a
 * negative answer to a choice ends a command with no message.
 */
#include "pgncommands.h"

#include "appcontext.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"

namespace PgnCommands {

namespace {

const QString pgnFilter = QStringLiteral("PGN files (*.pgn);;All files (*)");

} // namespace

// A position of 0 or more wins over a running recording; a negative one falls back to the file
// being recorded, and with neither the player is told to choose.
void exportGame(AppContext &context, int chosenPosition)
{
    QString file;
    int position = chosenPosition;
    if (chosenPosition >= 0) {
        file = Recording::recordFileNameFor(chosenPosition);
    } else if (!context.state.recordFileName.isEmpty()) {
        file = context.state.recordFileName;
        // The slot number, needed to look up the title, comes from the three characters after the
        // first two of the name: "007" there gives 7. Text that is no number gives 0.
        position = file.mid(2, 3).toInt();
    } else {
        context.boxes.inform(QStringLiteral("Choose a game in \"Select Game\", or start recording one, then export "
                                            "it."));
        return;
    }
    const PgnTransfer::Export exported =
        PgnTransfer::exportGame(context.folder, file, PgnTransfer::gameTitle(context.folder, position));
    // A missing file is no refusal here: it passes on to the next check, where an empty PGN text
    // is reported as a game without moves.
    if (exported.fileProblem != ProgramFolder::Problem::None &&
        exported.fileProblem != ProgramFolder::Problem::Missing) {
        context.reportRefused(file, exported.fileProblem);
        return;
    }
    if (exported.pgn.empty()) {
        context.boxes.inform(QStringLiteral("The game file %1 holds no move to export.").arg(file));
        return;
    }
    // A game readable only up to some record still has PGN text for the moves before it, so the
    // player decides whether that part is worth a file.
    if (!exported.problem.isEmpty() &&
        !context.boxes.ask(QStringLiteral("%1 cannot be exported whole: %2.\r\n\r\nExport the moves before it?")
                               .arg(file, exported.problem))) {
        context.boxes.inform(QStringLiteral("Nothing was exported."));
        return;
    }
    const QString path = context.boxes.chooseFile(true, QStringLiteral("Export Game to PGN"), pgnFilter);
    if (path.isEmpty() || !context.writeChosenFile(path, QByteArray::fromStdString(exported.pgn)))
        return;
    context.boxes.inform(QStringLiteral("%1 was exported to %2 (%3 moves).").arg(file, path).arg(exported.moves));
}

namespace {

// Every game of the sixty slots as PGN, with what went wrong on the way; false when the player
// cancelled.
bool collectAllGames(AppContext &context, QByteArray *text, int *games, QStringList *problems)
{
    // Lives until the function returns, so it covers the whole loop, a cancelled one included.
    const std::unique_ptr<MessageBoxes::Progress> progress =
        context.boxes.progress(QStringLiteral("Reading the games to export\u2026"));
    for (int position = 0; position < 60; ++position) {
        // Asked before each slot is read. On a cancel the outputs keep what was gathered so far,
        // and the caller must drop it.
        if (!progress->step(position, 60))
            return false;
        const QString file = Recording::recordFileNameFor(position);
        const PgnTransfer::Export exported =
            PgnTransfer::exportGame(context.folder, file, PgnTransfer::gameTitle(context.folder, position));
        // A refused file is noted and the loop goes on, so one unreadable slot does not stop the
        // export of the others.
        if (exported.fileProblem != ProgramFolder::Problem::None &&
            exported.fileProblem != ProgramFolder::Problem::Missing)
            problems->append(QStringLiteral("%1: %2").arg(file, ProgramFolder::describe(exported.fileProblem)));
        if (exported.pgn.empty())
            continue;
        if (!exported.problem.isEmpty())
            problems->append(QStringLiteral("%1: %2; the moves before it are exported").arg(file, exported.problem));
        *text += QByteArray::fromStdString(exported.pgn);
        ++*games;
    }
    return true;
}

} // namespace

void exportAllGames(AppContext &context)
{
    QByteArray text;
    int games = 0;
    QStringList problems;
    if (!collectAllGames(context, &text, &games, &problems)) {
        context.boxes.inform(QStringLiteral("The export was cancelled; no file was written."));
        return;
    }
    if (games == 0) {
        context.boxes.inform(QStringLiteral("No game file holds a move to export."));
        return;
    }
    const QString path = context.boxes.chooseFile(true, QStringLiteral("Export All Games to PGN"), pgnFilter);
    if (path.isEmpty() || !context.writeChosenFile(path, text))
        return;
    // The problems are joined with a full stop and a line break, and the last gets its own stop:
    // two of them read "a.", then "b.".
    QString done = QStringLiteral("%1 games were exported to %2.").arg(games).arg(path);
    if (!problems.isEmpty())
        done += QStringLiteral("\r\n\r\n") + problems.join(QStringLiteral(".\r\n")) + u'.';
    context.boxes.inform(done);
}

bool importGame(AppContext &context, int suggestedSlot)
{
    const QString path = context.boxes.chooseFile(false, QStringLiteral("Import Game from PGN"), pgnFilter);
    if (path.isEmpty())
        return false;
    // The file is read twice, once for the list and once to the chosen game, so that only the
    // games' descriptions are held, whatever the file's size.
    QString error;
    PgnTransfer::PgnFile listed;
    if (!listed.open(path, &error)) {
        context.boxes.inform(QStringLiteral("The file %1 could not be read (%2).").arg(path, error));
        return false;
    }
    // An entry's index is the game's place in the file counted from 0, while its description is
    // numbered from 1: entry 2 describes game 3.
    QStringList entries;
    while (const std::optional<chess::pgn::Game> game = listed.next())
        entries.append(PgnTransfer::describe(*game, static_cast<int>(entries.size() + 1)));
    // A failed read ends the loop above just as the end of the file does, so this check must come
    // before an empty list is taken to mean a file without games.
    if (const QString failed = listed.readError(); !failed.isEmpty()) {
        context.boxes.inform(QStringLiteral("The file %1 could not be read (%2).").arg(path, failed));
        return false;
    }
    if (entries.isEmpty()) {
        context.boxes.inform(QStringLiteral("The file %1 holds no game.").arg(path));
        return false;
    }
    const int chosen = context.boxes.chooseItem(QStringLiteral("Which game of the file?"), entries);
    if (chosen < 0 || chosen >= entries.size())
        return false;
    std::optional<chess::pgn::Game> picked;
    PgnTransfer::PgnFile again;
    // Skips as many games as come before the chosen one: for index 2 it skips two and reads the
    // third. If the file now ends sooner, nothing is picked.
    if (again.open(path, &error)) {
        int k = 0;
        while (k < chosen && again.skip())
            ++k;
        if (k == chosen)
            picked = again.next();
    }
    // The description is made with the same number as in the list, so a difference means other
    // content, not another count.
    if (!picked || PgnTransfer::describe(*picked, chosen + 1) != entries[chosen]) {
        context.boxes.inform(QStringLiteral("The file %1 changed while it was read; nothing was imported.").arg(path));
        return false;
    }
    // The clamp keeps the proposed number inside the range: a suggestion of -1 becomes 0, and 75
    // becomes 59.
    const int slot = context.boxes.chooseNumber(QStringLiteral("Into which game number (0 to 59)?"), 0, 59,
                                                std::clamp(suggestedSlot, 0, 59));
    if (slot < 0)
        return false;
    return fileInSlot(context, *picked, chosen + 1, slot, entries[chosen], QString(), QStringLiteral("imported"));
}

// The question comes before anything is written, so a refusal leaves the slot as it was. Once a
// record file is written, its name leaves checkedTails, so the next recording into it examines the
// file's end afresh.
bool fileInSlot(AppContext &context, const chess::pgn::Game &game, int number, int slot, const QString &shown,
                const QString &title, const QString &verb)
{
    const QString file = Recording::recordFileNameFor(slot);
    if (PgnTransfer::slotHoldsAGame(context.folder, slot) &&
        !context.boxes.ask(QStringLiteral("%1 already holds a game. Replace it with\r\n\r\n%2?").arg(file, shown))) {
        context.boxes.inform(QStringLiteral("Nothing was %1.").arg(verb));
        return false;
    }
    QString error, namesNotKept;
    const PgnTransfer::Imported imported =
        PgnTransfer::importGame(context.folder, game, number, slot, &error, &namesNotKept, title);
    if (imported == PgnTransfer::Imported::Nothing) {
        context.boxes.inform(QStringLiteral("Nothing was %1: %2.").arg(verb, error));
        return false;
    }
    // What the playback reads from now on is the new file.
    context.checkedTails.remove(file);
    // The record file is in place even though the title is not, so this counts as success for the
    // caller.
    if (imported == PgnTransfer::Imported::RecordOnly) {
        context.boxes.inform(
            QStringLiteral("The game was written to %1, but its title was not filed: %2.").arg(file, error));
        return true;
    }
    // The slot is padded to three digits, 7 showing as 007. File and title are filled in by one
    // call, so a "%1" inside a title stays as it is.
    QString done = QStringLiteral("The game is now game %1 (%2): %3.")
                       .arg(slot, 3, 10, QLatin1Char('0'))
                       .arg(file, title.isEmpty() ? PgnTransfer::titleFromTags(game) : PgnTransfer::indexTitle(title));
    if (game.skippedVariations > 0)
        done += QStringLiteral("\r\n\r\n") + PgnTransfer::variationsLeftOut(game.skippedVariations);
    if (!namesNotKept.isEmpty())
        done += QStringLiteral("\r\n\r\n") + namesNotKept;
    context.boxes.inform(done);
    return true;
}

} // namespace PgnCommands
