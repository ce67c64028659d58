#include "libraryimportcommands.h"

#include "gamefiles/appcontext.h"
#include "library/libraryimport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <atomic>
#include <chrono>
#include <thread>

namespace LibraryImportCommands {

namespace {

QString counted(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::English).toString(n), QString::fromLatin1(n == 1 ? one : many));
}

// What the import's thread leaves for the window's: how far it is, and in the end what it did.
struct Outcome {
    std::atomic<qint64> done{0}; // bytes of the files, and 1 for the slots
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    QString openFailure;
    QStringList problems, refusals;
    qint64 moreRefusals = 0;
    LibraryImport::Counts counts;
};

// The import itself, on a thread of its own with a connection of its own.
void importOn(Outcome &out, const QString &libraryPath, const QStringList &files, bool withSlots,
              const ProgramFolder &folder)
{
    QString why;
    const std::unique_ptr<Library> library = Library::open(libraryPath, true, &why);
    if (!library) {
        out.openFailure = why;
        return;
    }
    qint64 before = 0;
    LibraryImport::Hooks hooks;
    hooks.refused = [&out](const LibraryImport::Refusal &refusal) {
        if (out.refusals.size() >= maxListedRefusals) {
            ++out.moreRefusals;
            return;
        }
        out.refusals.append(refusal.line > 0 ? QStringLiteral("%1: game %2 (line %3): %4")
                                                   .arg(refusal.file)
                                                   .arg(refusal.game)
                                                   .arg(refusal.line)
                                                   .arg(refusal.reason)
                                             : QStringLiteral("%1: %2").arg(refusal.file, refusal.reason));
    };
    hooks.progress = [&out, &before](const QString &, qint64 done, qint64) {
        out.done = before + done;
        return !out.cancel;
    };
    LibraryImport import(*library, hooks);
    bool libraryFailed = false;
    for (const QString &file : files) {
        out.done = before;
        if (out.cancel)
            break;
        if (!import.importFile(file)) {
            if (out.cancel)
                break;
            out.problems.append(import.error());
            // A file that cannot be read leaves the others to do; a library that fails stops all.
            if (!import.error().startsWith(file)) {
                libraryFailed = true;
                break;
            }
        }
        before += std::max<qint64>(0, QFileInfo(file).size());
    }
    if (withSlots && !out.cancel && !libraryFailed && !import.importSlots(folder)) {
        out.problems.append(import.error());
        libraryFailed = true;
    }
    if (!libraryFailed && !import.finish())
        out.problems.append(import.error());
    out.counts = import.counts();
}

// Imports the files (and the slots), one progress dialog for all; says the outcome. The import
// works on a thread of its own; this one shows how far it is and goes on handling the window's
// events, so nothing waits on a batch being written.
bool importInto(AppContext &context, const QString &libraryPath, const QStringList &files, bool withSlots)
{
    // One bar for every file: the bytes of the files before and the part of this one.
    qint64 allBytes = 0;
    for (const QString &file : files)
        allBytes += std::max<qint64>(0, QFileInfo(file).size());
    const qint64 total = std::max<qint64>(1, allBytes + (withSlots ? 1 : 0));
    Outcome out;
    std::thread worker([&out, libraryPath, files, withSlots, folder = context.folder] {
        importOn(out, libraryPath, files, withSlots, folder);
        out.finished = true;
    });
    {
        const std::unique_ptr<MessageBoxes::Progress> progress = context.boxes.progress(
            files.isEmpty() ? QStringLiteral("Adding the recorded games to the library…")
                            : QStringLiteral("Importing %1 into the library…")
                                  .arg(files.size() == 1 ? QFileInfo(files.first()).fileName()
                                                         : counted(files.size(), "file", "files")));
        while (!out.finished) {
            // The bar counts in thousandths, so that files of any size fit an int.
            if (!progress->step(static_cast<int>(std::min<qint64>(out.done, total) * 1000 / total), 1000))
                out.cancel = true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        worker.join();
        progress->step(1000, 1000);
    } // the dialog goes before the message that ends the work
    if (!out.openFailure.isEmpty()) {
        context.boxes.inform(out.openFailure);
        return false;
    }
    const LibraryImport::Counts &counts = out.counts;
    QString text = out.cancel ? QStringLiteral("The import was cancelled. Before it stopped: ")
                              : QStringLiteral("The import is done: ");
    text += QStringLiteral("%1 imported, %2 already in the library, %3 left out.")
                .arg(counted(counts.imported, "game", "games"), counted(counts.duplicates, "game", "games"),
                     counted(counts.refused, "game", "games"));
    if (counts.stripped > 0)
        text += QStringLiteral(" %1 without their comments and variations, which passed 1 MiB.")
                    .arg(counted(counts.stripped, "game was kept", "games were kept"));
    if (!out.problems.isEmpty())
        text += QStringLiteral("\r\n\r\n") + out.problems.join(QStringLiteral("\r\n"));
    if (out.refusals.isEmpty()) {
        context.boxes.inform(text);
    } else {
        if (out.moreRefusals > 0)
            out.refusals.append(QStringLiteral("\u2026 and %1 more.").arg(counted(out.moreRefusals, "game", "games")));
        text += QStringLiteral("\r\n\r\nThe games left out or cut, with their reasons, are under \"Show Details\".");
        context.boxes.informWithDetails(text, out.refusals.join(u'\n'));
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
