// Writes RF000.dat in a folder: the records of a random legal game of the given number of plies,
// the same every run, for timing the picture commands and the review on a real game. With a third
// argument, also writes the FEN of each of its positions to that file, one a line.
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "randomgame.h"
#include "storage/programfolder.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: makegame <folder> <plies> [<fens file>]\n");
        return 1;
    }
    const std::vector<chess::Move> moves = randomGame(static_cast<size_t>(std::atoi(argv[2])));
    if (argc == 4) {
        std::FILE *fens = std::fopen(argv[3], "w");
        chess::Position position;
        std::fprintf(fens, "%s\n", position.fen().c_str());
        for (const chess::Move &move : moves) {
            position.play(move);
            std::fprintf(fens, "%s\n", position.fen().c_str());
        }
        std::fclose(fens);
    }
    QByteArray bytes;
    int records = 0;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), moves)) {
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
