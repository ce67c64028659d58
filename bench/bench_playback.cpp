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
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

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

    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("playback_us_per_move %.3f\n", median(playback));
    std::printf("reading_us_per_move %.3f\n", median(reading));
    std::printf("show_square_us %.3f\n", median(showing));
    std::printf("bare_set_pixmap_us %.3f\n", median(bare));
    return 0;
}
