// The library in the windows on a library of any size (offscreen): the Library window opened
// (time to its first rows), its list dragged to the end (time to the last rows), a player typed
// in the filter (time to the count and rows), and the opening tree beside the board after each
// ply of a 40-move game of the library, stepped: to the first tree shown (the kept one) and to the
// whole one. With $KQ_BENCH_IMPORT_PGN, an import of that file through the window's command too. Beside each time, the
// longest stall of the window's event loop meanwhile, measured by a 1 ms timer. Prints one JSON line. Usage:
// bench_librarywindow, with $XDG_DATA_HOME/knightquill/library/library.sqlite the library (where the board window's
// tree looks too).
#include "benchfolder.h"
#include "boardwindow/form1.h"
#include "eventloop.h"
#include "gamefiles/appcontext.h"
#include "library/library.h"
#include "librarywindow/libraryform.h"
#include "librarywindow/librarygamesmodel.h"
#include "librarywindow/libraryimportcommands.h"
#include "treepanel/treepanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double p95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = Library::defaultPath();
    QTemporaryDir dir;
    copyPictures(dir);
    ScriptedMessageBoxes boxes;
    AppContext context(dir.path(), boxes);
    StallMeter stalls;

    // Opened: the count, then the first page on the screen.
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    LibraryForm form(context, path, {});
    form.resize(1280, 800);
    form.show();
    const auto rowShown = [&form](int row) { return form.model()->gameAt(row).has_value(); };
    if (!waitFor([&] { return !form.model()->counting() && rowShown(0); })) {
        std::fprintf(stderr, "the list never showed: %s\n", qPrintable(form.status()));
        return 2;
    }
    const double openMs = clock.elapsed();
    const double openStall = stalls.longestMs();
    const qint64 games = form.model()->total();

    // Dragged to the end, as a player drags the scroll bar: 50 steps 20 ms apart, then the last rows.
    QScrollBar *bar = form.list()->verticalScrollBar();
    stalls.start();
    clock.start();
    for (int step = 1; step <= 50; ++step) {
        bar->setValue(static_cast<int>(qint64(bar->maximum()) * step / 50));
        QElapsedTimer pause;
        pause.start();
        waitFor([&pause] { return pause.elapsed() >= 20; });
    }
    const int last = form.model()->rowCount() - 1;
    waitFor([&] { return rowShown(last); });
    const double endMs = clock.elapsed();
    const double scrollStall = stalls.longestMs();

    // A player typed: the count and the first rows.
    bar->setValue(0);
    auto *player = form.findChild<QLineEdit *>(QStringLiteral("libraryPlayer"));
    stalls.start();
    clock.start();
    player->setText(QStringLiteral("ka"));
    form.search();
    waitFor([&] { return !form.model()->counting() && (form.model()->total() == 0 || rowShown(0)); });
    const double filterMs = clock.elapsed();
    const double filterStall = stalls.longestMs();
    const qint64 filtered = form.model()->total();

    // The tree after each ply of a game of 80 plies or more, stepped on the board.
    std::optional<LibrarySearch::Whole> game;
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(path, false, &why);
        LibrarySearch::Filter none;
        for (int offset = 0; library && !game && offset < 5000; offset += 100)
            for (const LibrarySearch::Game &found :
                 LibrarySearch::page(*library, none, std::nullopt, LibrarySearch::Sort::Date, false, 100, offset))
                if (found.plies >= 80) {
                    game = LibrarySearch::whole(*library, found.id);
                    break;
                }
    }
    std::vector<double> treeMs, wholeMs; // to the first tree shown, and to the whole one
    double treeStall = 0;
    if (game) {
        Form1 board(context);
        board.resize(1600, 1000);
        board.show();
        board.showLibraryGame(1, *game);
        TreePanel *tree = board.tree();
        int answers = 0;
        QObject::connect(tree, &TreePanel::treeShown, [&answers] { ++answers; });
        tree->setShown(true);
        waitFor([&] { return answers > 0; });
        stalls.start();
        // Every ply of the indexed 20, then five past them: each of those replays the games that
        // may still reach it, seconds each on a large library, so a few stand for the rest.
        for (int ply = 0; ply < 26; ++ply) {
            answers = 0;
            board.stepTo(ply);
            if (!waitFor([&] { return answers > 0; }, 600000))
                break;
            treeMs.push_back(static_cast<double>(tree->lastAnswerMs()));
            wholeMs.push_back(static_cast<double>(tree->wholeAnswerMs()));
        }
        treeStall = stalls.longestMs();
    }
    std::vector<double> early(treeMs.begin(), treeMs.begin() + std::min<std::size_t>(20, treeMs.size()));
    std::vector<double> deep(treeMs.begin() + std::min<std::size_t>(20, treeMs.size()), treeMs.end());
    // An import through the window's command, of the file $KQ_BENCH_IMPORT_PGN when it is set, into
    // a library of its own: its time and the window's longest stall meanwhile.
    double importMs = 0, importStall = 0;
    if (const QString pgn = qEnvironmentVariable("KQ_BENCH_IMPORT_PGN"); !pgn.isEmpty()) {
        QTemporaryDir into;
        boxes.fileLists = {{pgn}};
        stalls.start();
        clock.start();
        LibraryImportCommands::importFiles(context, into.filePath(QStringLiteral("import.sqlite")));
        importMs = static_cast<double>(clock.elapsed());
        importStall = stalls.longestMs();
        std::fprintf(stderr, "%s\n", qPrintable(boxes.shown.last()));
    }

    QStringList each;
    for (std::size_t k = 0; k < treeMs.size(); ++k)
        each.append(QStringLiteral("[%1, %2]").arg(treeMs[k], 0, 'f', 0).arg(wholeMs[k], 0, 'f', 0));
    const std::string perPly = each.join(QStringLiteral(", ")).toStdString();
    std::printf("{\"games\": %lld, \"open_ms\": %.0f, \"open_stall_ms\": %.1f, \"end_ms\": %.0f, "
                "\"scroll_stall_ms\": %.1f, \"filter_games\": %lld, \"filter_ms\": %.0f, \"filter_stall_ms\": %.1f, "
                "\"tree_early_p95_ms\": %.0f, \"tree_early_max_ms\": %.0f, \"tree_deep_p95_ms\": %.0f, "
                "\"tree_deep_max_ms\": %.0f, \"tree_stall_ms\": %.1f, \"import_ms\": %.0f, \"import_stall_ms\": %.1f, "
                "\"tree_first_and_whole_ms\": [%s]}\n",
                static_cast<long long>(games), openMs, openStall, endMs, scrollStall, static_cast<long long>(filtered),
                filterMs, filterStall, p95(early), early.empty() ? 0 : *std::max_element(early.begin(), early.end()),
                p95(deep), deep.empty() ? 0 : *std::max_element(deep.begin(), deep.end()), treeStall, importMs,
                importStall, perPly.c_str());
    return 0;
}
