// A recorded drop on a real board window (offscreen) with its moves list following the game, in
// games of 10, 1,000 and 4,000 records; the same drop with the list showing another game; and
// stepping to the end of a 2,000-record game. The games are knights going out and back, legal
// chess throughout, so the list reads every record as a move.
#include "benchfolder.h"
#include "board/initialposition.h"
#include "boardwindow/form1.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The four knight moves of one cycle, as chess moves and as board squares.
const chess::Move cycle[4] = {{6, 21}, {62, 45}, {21, 6}, {45, 62}};

QByteArray knightGame(int plies)
{
    std::vector<chess::Move> moves;
    for (int i = 0; i < plies; ++i)
        moves.push_back(cycle[i % 4]);
    QByteArray bytes;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), moves))
        bytes += MoveRecords::formatRecord(record);
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A figure of /proc/self/status, in kB.
double memoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    copyPictures(dir);
    write(dir.filePath(QStringLiteral("GIndex.dat")), "000Short\r\n001Long\r\n002Stepped\r\n003Very long\r\n");
    ScriptedMessageBoxes boxes;
    AppContext context(dir.path(), boxes);
    QElapsedTimer timer;

    // Drops: the board stands where the file's records leave it; each drop is the next knight move.
    const auto drops = [&](int records, bool listFollows) {
        write(dir.filePath(QStringLiteral("RF000.dat")), knightGame(records));
        Form1 form(context);
        form.show();
        if (!listFollows)
            form.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(1);
        resetBoard(context.state.board, &form);
        for (int i = 0; i < records; ++i) {
            const chess::Move move = cycle[i % 4];
            emit form.squareDropped(ChessGame::toBoard(move.from), ChessGame::toBoard(move.to));
        }
        // Recording starts after the board is set: the file holds the game's records once.
        write(dir.filePath(QStringLiteral("RF000.dat")), knightGame(records));
        context.state.recordFileName = QStringLiteral("RF000.dat");
        form.recordsChanged();
        constexpr int rounds = 200;
        std::vector<double> times;
        for (int i = records; i < records + rounds; ++i) {
            const chess::Move move = cycle[i % 4];
            timer.start();
            emit form.squareDropped(ChessGame::toBoard(move.from), ChessGame::toBoard(move.to));
            times.push_back(timer.nsecsElapsed() / 1e3);
        }
        context.state.recordFileName.clear();
        if (listFollows && form.moves().size() != records + rounds)
            std::abort();
        return median(times);
    };
    for (int records : {10, 1000, 4000}) {
        std::printf("drop_list_%d_us %.3f\n", records, drops(records, true));
        std::printf("drop_nolist_%d_us %.3f\n", records, drops(records, false));
    }

    // Stepping to the end of a 2,000-record game, from its start.
    write(dir.filePath(QStringLiteral("RF002.dat")), knightGame(2000));
    Form1 stepping(context);
    stepping.show();
    stepping.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(2);
    const int last = static_cast<int>(stepping.moves().size()) - 1;
    if (last != 1999)
        std::abort();
    std::vector<double> toEnd;
    for (int round = 0; round < 21; ++round) {
        stepping.stepTo(-1);
        timer.start();
        stepping.stepTo(last);
        toEnd.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("step_to_end_2000_ms %.3f\n", median(toEnd));

    // A game file of 500,000 records chosen in "Select Game": read on another thread while the
    // window answers; the time until it is listed, the longest gap between the window's timer
    // events meanwhile, the memory it took at its peak and still holds after another game is
    // chosen, against the window's before.
    const QByteArray fourMoves = knightGame(4); // the knights are back after each four moves
    {
        QFile file(dir.filePath(QStringLiteral("RF003.dat")));
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < 500000 / 4; ++i)
            file.write(fourMoves);
    }
    stepping.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    QCoreApplication::processEvents();
    const double before = memoryKb("VmRSS:");
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak counted from here
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed() / 1e6);
        since.start();
    });
    timer.start();
    since.start();
    tick.start(1);
    stepping.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(3);
    while (stepping.movesPanel()->reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double listed = timer.nsecsElapsed() / 1e6;
    tick.stop();
    if (stepping.moves().size() != 500000)
        std::abort();
    std::printf("long_listed_ms %.3f\n", listed);
    std::printf("long_longest_stall_ms %.3f\n", longest);
    std::printf("long_bytes_per_move %.3f\n", double(stepping.moves().bytes()) / 500000);
    std::printf("long_peak_mb %.3f\n", (memoryKb("VmHWM:") - before) / 1024);
    stepping.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    QCoreApplication::processEvents();
    std::printf("long_after_mb %.3f\n", (memoryKb("VmRSS:") - before) / 1024);

    return 0;
}
