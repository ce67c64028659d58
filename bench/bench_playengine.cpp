// A game against the engine in the board window, offscreen. Prints one JSON line:
// - the time from the engine's bestmove being read to its move painted on the board, set against
//   a player's drop to its paint (the same squares, the same handler), over a game of 30 moves
//   each against the scripted engine;
// - the longest stall of the window's event loop during that game with both clocks running,
//   against the same window idle;
// - the processor share of the program and its engine while the player thinks (3 s after the
//   engine's reply, the clocks ticking), against the idle window; with $KQ_BENCH_ENGINE (a UCI
//   engine, Stockfish by default when found) for the engine.
// Usage: bench_playengine FAKE_ENGINE
#include "benchfolder.h"
#include "boardwindow/form1.h"
#include "boardwindow/squarelabel.h"
#include "eventloop.h"
#include "gamefiles/appcontext.h"
#include "playpanels/playpanel.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// When each square was last painted, on one clock.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    std::map<QObject *, qint64> painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched] = clock.nsecsElapsed();
        return false;
    }
    // Waits for a paint of `square` after `since` (on this clock); its time, or -1.
    qint64 paintAfter(QObject *square, qint64 since)
    {
        waitFor([&] { return painted[square] > since; }, 5000);
        return painted[square] > since ? painted[square] : -1;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Processor time of this process and of its children still running, in seconds.
double cpuSeconds()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    double total = self.ru_utime.tv_sec + self.ru_stime.tv_sec + (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    const long tick = sysconf(_SC_CLK_TCK);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.front().isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13 && fields[1].toLongLong() == getpid())
            total += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return total;
}

// Runs the event loop for `ms`, sleeping between events as the application does.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double shareWhile(int ms)
{
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    idle(ms);
    return 100.0 * (cpuSeconds() - before) / (clock.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_playengine FAKE_ENGINE\n");
        return 1;
    }
    QTemporaryDir dir;
    copyPictures(dir);
    ScriptedMessageBoxes boxes;
    AppContext context(dir.path(), boxes);
    Form1 form(context);
    form.resize(1280, 800);
    form.show();
    PlayPanel *panel = form.play();
    EngineGame *game = panel->game();
    StallMeter stalls;

    // The idle window first: its stalls and its processor share.
    stalls.start();
    idle(2000);
    const double idleStall = stalls.longestMs();
    stalls.stop(); // its own 1 ms timer would be counted
    const double idleShare = shareWhile(3000);

    PlayDialog::Choice choice;
    choice.settings.engine = QString::fromLocal8Bit(argv[1]);
    choice.settings.baseMs = 300000;
    choice.settings.incrementMs = 3000;
    choice.settings.elo = 1500;
    QRandomGenerator random(7);
    std::vector<double> engineMs, dropMs;
    PaintWatch watch;
    watch.clock.start();
    for (int i = 0; i < Board::SquareCount; ++i)
        form.square(i)->installEventFilter(&watch);
    double gameStall = 0;
    const auto playerToMove = [&] { return game->state() == EngineGame::State::PlayerToMove || !game->playing(); };
    int replies = 0;
    while (replies < 30) {
        panel->startGame(choice);
        if (!waitFor(playerToMove, 20000))
            return 2;
        stalls.start();
        while (game->playing() && replies < 30) {
            const std::vector<chess::Move> moves = game->position().legalMoves();
            const chess::Move move = moves[random.bounded(static_cast<int>(moves.size()))];
            if (move.promotion != chess::NoPiece)
                break; // the panel would wait for the player: a new game instead
            // The player's drop, to its paint.
            const qint64 dropped = watch.clock.nsecsElapsed();
            emit form.squareDropped(ChessGame::toBoard(move.from), ChessGame::toBoard(move.to));
            const qint64 shown = watch.paintAfter(form.square(ChessGame::toBoard(move.to)), dropped);
            if (shown > 0)
                dropMs.push_back((shown - dropped) / 1e6);
            if (!game->playing())
                break;
            // The engine's reply: from its bestmove read to the paint of the square it moved to.
            const std::size_t plies = static_cast<std::size_t>(game->plies());
            waitFor([&] { return static_cast<std::size_t>(game->plies()) > plies || !game->playing(); }, 20000);
            if (static_cast<std::size_t>(game->plies()) <= plies)
                break;
            const chess::Move reply = game->moves().back();
            const qint64 bestMove = watch.clock.nsecsElapsed() - game->sinceBestMove().nsecsElapsed();
            const qint64 landed = watch.paintAfter(form.square(ChessGame::toBoard(reply.to)), bestMove);
            if (landed > 0)
                engineMs.push_back((landed - bestMove) / 1e6);
            ++replies;
        }
        gameStall = std::max(gameStall, stalls.longestMs());
        stalls.stop();
    }

    // The player thinks: the clocks tick, the engine waits.
    const QString real = qEnvironmentVariable("KQ_BENCH_ENGINE", QStringLiteral("stockfish"));
    if (!EngineProcess::find(real).isEmpty())
        choice.settings.engine = real;
    panel->startGame(choice);
    waitFor(playerToMove, 20000);
    emit form.squareDropped(ChessGame::toBoard(12), ChessGame::toBoard(28)); // e2-e4
    waitFor([&] { return game->plies() >= 2 || !game->playing(); }, 60000);
    idle(300);
    const double thinkingShare = shareWhile(3000);
    panel->stop(QStringLiteral("done"));

    std::printf("{\"engine_move_to_screen_ms\": %.3f, \"drop_to_screen_ms\": %.3f, \"moves\": %zu, "
                "\"game_longest_stall_ms\": %.2f, \"idle_longest_stall_ms\": %.2f, "
                "\"player_thinking_cpu_percent\": %.2f, \"idle_cpu_percent\": %.2f, \"engine\": \"%s\"}\n",
                median(engineMs), median(dropMs), engineMs.size(), gameStall, idleStall, thinkingShare, idleShare,
                qPrintable(game->engineLabel()));
    return 0;
}
