// Playback of a 1,000-move record file at delay 0 on a real board window (offscreen), the cost
// of showing a square's picture from the second time on, and stepping through a 200-move game in
// the moves list with End and Home.
#include "benchfolder.h"
#include "board/initialposition.h"
#include "boardwindow/form1.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "randomgame.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    copyPictures(dir);

    // A Rook going back and forth, 1,000 moves.
    Module1 scratch;
    resetBoard(scratch.board, nullptr);
    QByteArray game;
    for (int i = 0; i < 1000; ++i) {
        const int from = i % 2 ? 16 : 0;
        const int to = i % 2 ? 0 : 16;
        scratch.board[to] = scratch.board[from];
        scratch.board[from].pieceName = QStringLiteral("Blank");
        scratch.board[from].side = 0;
        scratch.board[from].imageName = QStringLiteral("BLACK.BMP");
        scratch.board[to].imageName = QStringLiteral("RYB.JPG");
        scratch.fromSquare = from;
        scratch.toSquare = to;
        game += MoveRecords::formatRecord(scratch);
    }
    QFile file(dir.filePath(QStringLiteral("RF000.dat")));
    file.open(QIODevice::WriteOnly);
    file.write(game);
    file.close();

    ScriptedMessageBoxes boxes;
    AppContext context(dir.path(), boxes);
    Form1 form(context);
    form.show();
    resetBoard(context.state.board, &form);

    // Reference for playback: reading and applying the same records, with no window.
    QElapsedTimer timer;
    std::vector<double> playback, reading;
    for (int round = 0; round < 7; ++round) {
        boxes.answers = {true};
        resetBoard(context.state.board, &form);
        timer.start();
        context.playback.play(QStringLiteral("000 First"), 0, QStringLiteral("0"));
        playback.push_back(timer.nsecsElapsed() / 1000.0 / 1000);

        QFile records(dir.filePath(QStringLiteral("RF000.dat")));
        records.open(QIODevice::ReadOnly);
        MoveRecords::Reader reader(records);
        MoveRecord record;
        timer.start();
        while (reader.next(record) == MoveRecords::ReadResult::Record)
            MoveRecords::apply(record, context.state);
        reading.push_back(timer.nsecsElapsed() / 1000.0 / 1000);
    }

    // Reference for showing a square: handing an already decoded picture to a label.
    constexpr int shows = 100000;
    std::vector<double> showing, bare;
    QLabel label;
    const QPixmap pixmaps[2] = {QPixmap(dir.filePath(QStringLiteral("black.bmp"))),
                                QPixmap(dir.filePath(QStringLiteral("PYU.jpg")))};
    for (int round = 0; round < 7; ++round) {
        timer.start();
        for (int i = 0; i < shows; ++i)
            form.showSquare(i % 64, i % 2 ? QStringLiteral("PYU.JPG") : QStringLiteral("black.bmp"));
        showing.push_back(timer.nsecsElapsed() / 1000.0 / shows);
        timer.start();
        for (int i = 0; i < shows; ++i)
            label.setPixmap(pixmaps[i % 2]);
        bare.push_back(timer.nsecsElapsed() / 1000.0 / shows);
    }

    // Stepping: a key press in the moves list until the board shows the position, for a 200-move
    // (400-ply) game, to its end and back to its start; beside replaying the same records alone.
    QByteArray longGame;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), randomGame(400)))
        longGame += MoveRecords::formatRecord(record);
    QFile stepped(dir.filePath(QStringLiteral("RF001.dat")));
    stepped.open(QIODevice::WriteOnly);
    stepped.write(longGame);
    stepped.close();
    QFile index(dir.filePath(QStringLiteral("GIndex.dat")));
    index.open(QIODevice::WriteOnly);
    index.write("000First\r\n001Long\r\n");
    index.close();
    Form1 stepping(context);
    stepping.show();
    stepping.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(1);
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        timer.start();
        QCoreApplication::sendEvent(stepping.movesTable(), &event);
        return timer.nsecsElapsed() / 1e6;
    };
    std::vector<double> toEnd, toStart, replay;
    for (int round = 0; round < 7; ++round) {
        toEnd.push_back(press(Qt::Key_End));
        toStart.push_back(press(Qt::Key_Home));
        QBuffer records(&longGame);
        records.open(QIODevice::ReadOnly);
        MoveRecords::Reader reader(records);
        MoveRecord record;
        timer.start();
        resetBoard(context.state.board, nullptr);
        while (reader.next(record) == MoveRecords::ReadResult::Record)
            MoveRecords::apply(record, context.state);
        replay.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (stepping.moves().size() != 400)
        return 1;

    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("playback_us_per_move %.3f\n", median(playback));
    std::printf("reading_us_per_move %.3f\n", median(reading));
    std::printf("show_square_us %.3f\n", median(showing));
    std::printf("bare_set_pixmap_us %.3f\n", median(bare));
    std::printf("step_to_end_ms %.3f\n", median(toEnd));
    std::printf("step_to_start_ms %.3f\n", median(toStart));
    std::printf("replay_alone_ms %.3f\n", median(replay));
    return 0;
}
