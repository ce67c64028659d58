// The review in the board window, offscreen, on the real engine: how long until the first mark
// shows, the longest time the window's event loop was held during the review, and how long a
// kept review takes to show when its game is chosen again. Prints "name value" lines.
#include "boardwindow/form1.h"
#include "chess/pgn.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "randomgame.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

struct Boxes : ScriptedMessageBoxes {};

void choose(Form1 &form, int position)
{
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("Combo1"));
    combo->setCurrentIndex(position);
    emit combo->activated(position);
}

bool marked(const Form1 &form)
{
    // A judged move has an evaluation in the fourth column.
    const QAbstractItemModel *rows = form.movesTable()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (!rows->index(row, 3).data().toString().isEmpty())
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder folder(dir.path());
    folder.replace(QStringLiteral("GIndex.dat"), "000Review\r\n");
    QByteArray records;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), randomGame(80)))
        records += MoveRecords::formatRecord(record);
    folder.replace(QStringLiteral("RF000.dat"), records);

    Boxes boxes;
    AppContext context(dir.path(), boxes);
    double firstMarkMs = -1, longestStallMs = 0, wholeMs = 0, reopenMs = 0;
    {
        Form1 form(context);
        form.resize(1280, 800);
        form.show();
        choose(form, 0);
        QElapsedTimer clock, gap;
        // A timer due every millisecond: the longest time between two of its calls is the longest
        // the event loop was held.
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, gap.nsecsElapsed() / 1e6);
            gap.restart();
            if (firstMarkMs < 0 && marked(form))
                firstMarkMs = clock.nsecsElapsed() / 1e6;
            if (!form.review()->reviewing())
                app.quit();
        });
        clock.start();
        gap.start();
        form.findChild<QAction *>(QStringLiteral("mnuReview"))->trigger();
        tick.start();
        app.exec();
        wholeMs = clock.nsecsElapsed() / 1e6;
    }
    {
        Form1 form(context);
        form.show();
        QElapsedTimer clock;
        clock.start();
        choose(form, 0);
        reopenMs = marked(form) ? clock.nsecsElapsed() / 1e6 : -1;
    }
    std::printf("first_mark_ms %.1f\nlongest_stall_ms %.1f\nwhole_review_ms %.1f\nreopen_ms %.2f\n", firstMarkMs,
                longestStallMs, wholeMs, reopenMs);
    return boxes.shown.isEmpty() ? 0 : 1;
}
