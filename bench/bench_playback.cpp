// Playback of a 1,000-move record file at delay 0 on a real board window (offscreen), and the
// cost of showing a square's picture from the second time on.
#include "board/form1.h"
#include "board/initialposition.h"
#include "gamefiles/moverecord.h"
#include "shell/appcontext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QDir pictures(QStringLiteral(KNIGHTQUILL_PICTURE_DIR));
    for (const QString &name : pictures.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp")}))
        QFile::copy(pictures.filePath(name), dir.filePath(name));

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

    QElapsedTimer timer;
    for (int round = 0; round < 5; ++round) {
        boxes.answers = {true};
        resetBoard(context.state.board, &form);
        timer.start();
        context.playback.play(QStringLiteral("000 First"), 0, QStringLiteral("0"));
        std::printf("playback of 1000 moves at delay 0: %.2f us per move\n", timer.nsecsElapsed() / 1000.0 / 1000);
    }

    constexpr int shows = 100000;
    timer.start();
    for (int i = 0; i < shows; ++i)
        form.showSquare(i % 64, i % 2 ? QStringLiteral("PYU.JPG") : QStringLiteral("black.bmp"));
    std::printf("showing a square's picture, second time on: %.2f us\n", timer.nsecsElapsed() / 1000.0 / shows);
    return 0;
}
