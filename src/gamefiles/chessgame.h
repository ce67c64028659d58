#pragma once

#include "board/board.h"
#include "chess/openings.h"
#include "chess/pgn.h"
#include "gamefiles/moverecord.h"

#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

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

// The records a reading reads, by their index from 0: a list in memory, or a file read once
// into a compact table.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual bool has(qsizetype k) const = 0;
    virtual int fromSquare(qsizetype k) const = 0;
    virtual int toSquare(qsizetype k) const = 0;
    // The side of the square record the move leaves on its target.
    virtual int side(qsizetype k) const = 0;
    // The chess piece that square record holds (pieceOf).
    virtual chess::Piece piece(qsizetype k) const;
    // The whole record, for a message.
    virtual MoveRecord record(qsizetype k) const = 0;
    // The piece type the first later record that moves from record k's target leaves on its
    // own target: what a pawn promoted there became. NoPiece when no later record moves on.
    virtual chess::PieceType nextFromTarget(qsizetype k) const;
};

class ListRecords : public RecordSource {
public:
    explicit ListRecords(const QList<MoveRecord> &records);
    bool has(qsizetype k) const override;
    int fromSquare(qsizetype k) const override;
    int toSquare(qsizetype k) const override;
    int side(qsizetype k) const override;
    MoveRecord record(qsizetype k) const override;

private:
    const QList<MoveRecord> &m_records;
};

// Where a reading of a move began, to read it again.
struct ReadingStart {
    qsizetype record = 0;
    chess::Position position;
    std::string pending;
    int takenEnPassant = -1;
    std::size_t moves = 0;
    // The move before, which reading a record may take back or lengthen.
    std::optional<chess::pgn::WrittenMove> lastMove;
    int lastEnd = 0;
    chess::Position lastBefore;
    bool assumedQueen = false; // a promotion before it was guessed
};

// The same reading, kept, so that records appended to the file are read on from the last move
// instead of from the start: a record can change only the move before it (castling's second
// half, a pawn taken en passant, a move taken back), so that one move is read again with the
// new records. A pawn promoted to a piece not yet known (the piece shows only when it moves on)
// makes the next reading start over, as any later record may name it.
class Reading {
public:
    // Reads `records`, which hold the records read before as their start. Gives the index of the
    // first move that is new or changed.
    int readOn(const QList<MoveRecord> &records);
    int readOn(const RecordSource &records, qsizetype count);
    // Read as a stream: every move but the last is handed to the sink, with the position before
    // it, as soon as no later record can change it, and is not kept; finishStream() hands on the
    // last. Memory then does not grow with the game. Set before the first readOn.
    using Sink = std::function<void(const chess::pgn::WrittenMove &move, const chess::Position &before)>;
    void setSink(Sink sink) { m_sink = std::move(sink); }
    void finishStream();
    // The moves handed to the sink or forgotten so far: game().moves and positionsBefore()
    // hold the moves from this one on.
    qsizetype passedOn() const { return m_passedOn; }
    // Reads on from where the reading is, over records that are all there already, up to
    // record `limit`: a long file read a part at a time. A reading stopped by a problem stays
    // stopped.
    void readFurther(const RecordSource &records, qsizetype limit);
    // Lets go of every move but the last, which a later record may still change; the caller
    // keeps what it needs of them. readOn gives the first move changed, which may be one of
    // those let go.
    void forget();
    // What has been read so far; its final comment is empty.
    const Exported &game() const { return m_out; }
    // The position before each move of game().moves.
    const std::vector<chess::Position> &positionsBefore() const { return m_before; }
    // The game with its final comment, as fromRecords gives it.
    Exported result(bool damagedAfter) const;

private:
    void readFromStart(const RecordSource &records, qsizetype limit = std::numeric_limits<qsizetype>::max());
    void readMoves(const RecordSource &records, qsizetype limit = std::numeric_limits<qsizetype>::max());
    void keepMoves(std::size_t count);
    void write(const chess::Move &move, std::string after);
    void passOn();
    // How many records from k take the last move back (0 when they do not); the move is then left
    // out with a comment.
    qsizetype takeBack(const RecordSource &records, qsizetype k);
    // Leaves the last move out, back on the position before it, with `why` said before the move
    // that comes next.
    void leaveOutLast(const std::string &why);

    Exported m_out;
    qsizetype m_record = 0; // the next record to read
    chess::Position m_position;
    std::vector<chess::Position> m_before;
    std::string m_pending; // a comment for the next move
    int m_takenEnPassant = -1;
    bool m_assumedQueen = false;
    bool m_setUpFailed = false;
    std::optional<ReadingStart> m_lastStart;
    Sink m_sink;
    qsizetype m_passedOn = 0;
    bool m_started = false;
};

// Castling's rook move for a king's castling move: from the corner to beside the king.
chess::Move rookPartOf(const chess::Move &castle);

// One record of a move as the program writes it: its two board squares and the chess piece the
// record leaves on the second.
struct RecordedStep {
    int fromSquare = 0;
    int toSquare = 0;
    chess::Piece arriving;
    bool operator==(const RecordedStep &) const = default;
};
// The records of a move from `position` (toRecords writes them): castling the king's then the
// rook's, en passant the pawn's then the taken pawn's square emptied.
std::vector<RecordedStep> stepsOf(const chess::Position &position, const chess::Move &move);
// The records that take the move back, as a game against the engine writes them: each of its
// records in the opposite order and direction, every square getting back what it held before.
std::vector<RecordedStep> takebackStepsOf(const chess::Position &position, const chess::Move &move);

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
chess::pgn::Tags openingTags(const chess::openings::Reached &reached);
// "1-0" or "0-1" for a mate on the board, "1/2-1/2" for a stalemate, "*" for anything else.
std::string resultOf(const Exported &game);
// A whole game's PGN text.
std::string pgnText(const Exported &game, const QString &event);

} // namespace ChessGame
