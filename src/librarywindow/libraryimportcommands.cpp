#include "libraryimportcommands.h"

#include "gamefiles/appcontext.h"
#include "library/libraryimport.h"

#include <QFileInfo>
#include <QLocale>

namespace LibraryImportCommands {

namespace {

QString counted(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::English).toString(n), QString::fromLatin1(n == 1 ? one : many));
}

// Imports the files (and the slots), one progress dialog for all; says the outcome.
bool importInto(AppContext &context, const QString &libraryPath, const QStringList &files, bool withSlots)
{
    QString why;
    const std::unique_ptr<Library> library = Library::open(libraryPath, true, &why);
    if (!library) {
        context.boxes.inform(why);
        return false;
    }
    // One bar for every file: the bytes of the files before and the part of this one.
    qint64 allBytes = 0;
    for (const QString &file : files)
        allBytes += std::max<qint64>(0, QFileInfo(file).size());
    const qint64 slotSteps = withSlots ? 1 : 0;
    std::unique_ptr<MessageBoxes::Progress> progress =
        context.boxes.progress(files.isEmpty() ? QStringLiteral("Adding the recorded games to the library\u2026")
                                               : QStringLiteral("Importing %1 into the library\u2026")
                                                     .arg(files.size() == 1 ? QFileInfo(files.first()).fileName()
                                                                            : counted(files.size(), "file", "files")));
    qint64 before = 0;
    bool cancelled = false;
    QStringList refusals;
    qint64 moreRefusals = 0;
    LibraryImport::Hooks hooks;
    hooks.refused = [&refusals, &moreRefusals](const LibraryImport::Refusal &refusal) {
        if (refusals.size() >= maxListedRefusals) {
            ++moreRefusals;
            return;
        }
        refusals.append(refusal.line > 0 ? QStringLiteral("%1: game %2 (line %3): %4")
                                               .arg(refusal.file)
                                               .arg(refusal.game)
                                               .arg(refusal.line)
                                               .arg(refusal.reason)
                                         : QStringLiteral("%1: %2").arg(refusal.file, refusal.reason));
    };
    // The bar counts in thousandths, so that files of any size fit an int.
    const auto step = [&](qint64 done) {
        const qint64 total = std::max<qint64>(1, allBytes + slotSteps);
        if (!progress->step(static_cast<int>(std::min<qint64>(done, total) * 1000 / total), 1000))
            cancelled = true;
        return !cancelled;
    };
    hooks.progress = [&](const QString &, qint64 done, qint64) { return step(before + done); };
    LibraryImport import(*library, hooks);
    QStringList problems;
    bool libraryFailed = false;
    for (const QString &file : files) {
        step(before);
        if (cancelled)
            break;
        if (!import.importFile(file)) {
            if (cancelled)
                break;
            problems.append(import.error());
            // A file that cannot be read leaves the others to do; a library that fails stops all.
            if (!import.error().startsWith(file)) {
                libraryFailed = true;
                break;
            }
        }
        before += std::max<qint64>(0, QFileInfo(file).size());
    }
    if (withSlots && !cancelled && !libraryFailed && step(before) && !import.importSlots(context.folder)) {
        problems.append(import.error());
        libraryFailed = true;
    }
    if (!libraryFailed && !import.finish())
        problems.append(import.error());
    step(allBytes + slotSteps);
    progress.reset(); // the dialog goes before the message that ends the work

    const LibraryImport::Counts &counts = import.counts();
    QString text = cancelled ? QStringLiteral("The import was cancelled. Before it stopped: ")
                             : QStringLiteral("The import is done: ");
    text += QStringLiteral("%1 imported, %2 already in the library, %3 left out.")
                .arg(counted(counts.imported, "game", "games"), counted(counts.duplicates, "game", "games"),
                     counted(counts.refused, "game", "games"));
    if (!problems.isEmpty())
        text += QStringLiteral("\r\n\r\n") + problems.join(QStringLiteral("\r\n"));
    if (refusals.isEmpty()) {
        context.boxes.inform(text);
    } else {
        if (moreRefusals > 0)
            refusals.append(QStringLiteral("\u2026 and %1 more.").arg(counted(moreRefusals, "game", "games")));
        text += QStringLiteral("\r\n\r\nThe games left out, with their reasons, are under \"Show Details\".");
        context.boxes.informWithDetails(text, refusals.join(u'\n'));
    }
    return counts.imported > 0;
}

} // namespace

bool importFiles(AppContext &context, const QString &libraryPath)
{
    const QStringList files = context.boxes.chooseFiles(QStringLiteral("Import PGN Files into the Library"),
                                                        QStringLiteral("PGN files (*.pgn);;All files (*)"));
    if (files.isEmpty())
        return false;
    return importInto(context, libraryPath, files, false);
}

bool addRecordedGames(AppContext &context, const QString &libraryPath)
{
    return importInto(context, libraryPath, {}, true);
}

} // namespace LibraryImportCommands
