#pragma once

#include "board/board.h"
#include "chess/openings.h"
#include "chess/pgn.h"
#include "gamefiles/moverecord.h"

#include <QList>
#include <QString>

// A record file read as a chess game, and a chess game written as records, through the one
// mapping between the board's squares and chess squares.
namespace ChessGame {

// Square i of the board (column i % 8 from the left, row i / 8 from the bottom, Yellow at the
// bottom) is the chess square with file "hgfedcba"[i % 8] and rank 8 - i / 8: square 63 - i in
// the chess numbering (a1 = 0). White is White; Yellow is Black.
constexpr int toChess(int boardSquare)
{
    return 63 - boardSquare;
}
constexpr int toBoard(int chessSquare)
{
    return 63 - chessSquare;
}
// "e2" for square 51.
QString squareName(int boardSquare);
// The chess piece a square record holds; an empty piece for anything that is no chess piece.
chess::Piece pieceOf(const Square &square);
// The square record of a chess piece, as a drop would leave it.
Square squareOf(int boardSquare, chess::Piece piece);
// The first field of a FEN: where the chess pieces on a board stand.
std::string placement(const Board &board);

// "White", "Yellow".
QString sideName(int side);

// A record file as a chess game: every move in SAN from the starting position (or from the
// position its set-up records make), castling merged, en passant and promotions resolved, moves
// taken back left out with a comment; it stops at the first record that is still no legal move.
struct Exported {
    chess::Position start;
    std::vector<chess::pgn::WrittenMove> moves;
    QString problem; // empty when every record was read as a move
    int recordsUsed = 0;
    chess::Position end;
    std::string finalComment;
    int setUpRecords = 0;        // records on one square before the first move
    std::vector<int> recordEnds; // for each move: how many records it takes to reach it
};
Exported fromRecords(const QList<MoveRecord> &records, bool damagedAfter = false);

// The records the program itself writes for the drags of a game: castling as the king's record then
// the rook's, a promotion as the pawn's move with the new piece arriving, en passant as the pawn's
// move and a record on the captured pawn's square leaving it empty, a set-up position as records
// on each square that differs from the starting position.
QList<MoveRecord> toRecords(const chess::Position &start, const std::vector<chess::Move> &moves);

// The Seven Tag Roster for a game exported from the program.
chess::pgn::Tags rosterTags(const QString &event, const std::string &result);
// The deepest opening the game reached.
chess::openings::Reached openingOf(const Exported &game);
// ECO, Opening and Variation (where there is one) of the deepest opening the game reached;
// none when it reached no named opening.
chess::pgn::Tags openingTags(const Exported &game);
// "1-0" or "0-1" for a mate on the board, "1/2-1/2" for a stalemate, "*" for anything else.
std::string resultOf(const Exported &game);
// A whole game's PGN text.
std::string pgnText(const Exported &game, const QString &event);

} // namespace ChessGame
