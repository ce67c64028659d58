#pragma once

#include "chess/openings.h"
#include "gamefiles/chessgame.h"
#include "storage/programfolder.h"

#include <functional>
#include <string>

// A record file read as a chess game in memory that does not grow with the file: the records
// kept four bytes each (RecordTable), the moves handed on one by one as they are read, written
// as PGN move text and walked for the opening, and kept only up to a bound when asked for.
namespace StreamedGame {

struct Options {
    bool moveText = false;   // write the PGN move text
    qsizetype keepMoves = 0; // keep at most this many moves in game.moves
    // Sees every whole record as it is read (playback's board).
    std::function<void(const MoveRecord &)> eachRecord;
};

struct Game {
    ProgramFolder::Problem fileProblem = ProgramFolder::Problem::None;
    qsizetype records = 0; // whole records read
    bool damaged = false;  // a damaged record follows them
    // Start, end, problem, records used and final comment; moves only up to keepMoves.
    ChessGame::Exported game;
    qsizetype moves = 0; // the chess moves read
    bool cut = false;    // more moves than were kept
    chess::openings::Reached opening;
    std::string result;   // "1-0", "0-1", "1/2-1/2" or "*"
    std::string moveText; // with Options::moveText, ended by the result
};

Game read(const ProgramFolder &folder, const QString &name, const Options &options);

} // namespace StreamedGame
