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
    write(dir.filePath(QStringLiteral("GIndex.dat")), "000Short\r\n001Long\r\n002Stepped\r\n");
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
        if (listFollows && form.moves().entries.size() != records + rounds)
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
    const int last = static_cast<int>(stepping.moves().entries.size()) - 1;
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
    return 0;
}
