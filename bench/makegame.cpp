// Writes RF000.dat in a folder: the records of a random legal game of the given number of plies,
// the same every run, for timing the picture commands on a real game.
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "randomgame.h"
#include "storage/programfolder.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makegame <folder> <plies>\n");
        return 1;
    }
    QByteArray bytes;
    int records = 0;
    for (const MoveRecord &record :
         ChessGame::toRecords(chess::Position(), randomGame(static_cast<size_t>(std::atoi(argv[2]))))) {
        bytes += MoveRecords::formatRecord(record);
        ++records;
    }
    QString error;
    if (!ProgramFolder(QString::fromLocal8Bit(argv[1])).replace(QStringLiteral("RF000.dat"), bytes, &error)) {
        std::fprintf(stderr, "makegame: %s\n", qPrintable(error));
        return 2;
    }
    std::printf("%d\n", records);
    return 0;
}
