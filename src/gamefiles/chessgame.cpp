/*
 * Turns chess moves into the board's square records and records back into a game, then derives the
 * opening tags, the result and the PGN text from that game. stepsOf splits one move into records,
 * and both toRecords and takebackStepsOf build on it, so they agree on castling, en passant and
 * promotion. Records are read through Reading, whose Exported result feeds pgnText.
 */
#include "chessgame.h"

#include "board/board.h"
#include "board/pieces.h"
#include "chess/openings.h"

namespace ChessGame {

using chess::Piece;
using chess::PieceType;

// The move must be castling, since a king landing on any file but g (6) counts as queenside. For
// e1g1 home is 0 and the rook goes from 7 to 5; for e8c8 home is 56 and it goes from 56 to 59.
chess::Move rookPartOf(const chess::Move &castle)
{
    const int home = chess::rankOf(castle.from) * 8;
    return chess::fileOf(castle.to) == 6 ? chess::Move{home + 7, home + 5} : chess::Move{home, home + 3};
}

QString squareName(int boardSquare)
{
    return QString::fromStdString(chess::squareName(toChess(boardSquare)));
}

QString sideName(int side)
{
    return side == Side::White ? QStringLiteral("White") : side == Side::Yellow ? QStringLiteral("Yellow") : QString();
}

Piece pieceOf(const Square &square)
{
    if (square.side != Side::White && square.side != Side::Yellow)
        return {};
    for (PieceType type : {chess::Pawn, chess::Knight, chess::Bishop, chess::Rook, chess::Queen, chess::King}) {
        if (square.pieceName == QLatin1String(chess::pieceName(type)))
            return {type, square.side == Side::White ? chess::White : chess::Black};
    }
    return {};
}

Square squareOf(int boardSquare, Piece piece)
{
    if (piece.empty())
        return emptySquare(boardSquare);
    return occupiedSquare(boardSquare, QString::fromLatin1(chess::pieceName(piece.type)),
                          piece.color == chess::White ? Side::White : Side::Yellow);
}

std::string placement(const Board &board)
{
    chess::Position position = chess::Position::empty();
    for (int i = 0; i < Board::SquareCount; ++i)
        position.put(toChess(i), pieceOf(board[i]));
    const std::string fen = position.fen();
    // The later FEN fields, such as the side to move, can't be told from a bare board, so the text
    // is cut at the first space.
    return fen.substr(0, fen.find(' '));
}

Exported fromRecords(const QList<MoveRecord> &records, bool damagedAfter)
{
    Reading reading;
    reading.readOn(records);
    return reading.result(damagedAfter);
}

std::vector<RecordedStep> stepsOf(const chess::Position &position, const chess::Move &move)
{
    const Piece piece = position.at(move.from);
    std::vector<RecordedStep> steps;
    if (position.isCastling(move)) {
        const chess::Move rook = rookPartOf(move);
        steps.push_back({toBoard(move.from), toBoard(move.to), piece});
        steps.push_back({toBoard(rook.from), toBoard(rook.to), position.at(rook.from)});
        return steps;
    }
    steps.push_back({toBoard(move.from), toBoard(move.to),
                     move.promotion != chess::NoPiece ? Piece{move.promotion, piece.color} : piece});
    if (position.isEnPassant(move)) {
        // The taken pawn stands on the file the capturer reaches and the rank it left: e5 takes d6
        // empties d5, chess square 35, so the record is board square 28 to 28.
        const int taken = toBoard(chess::squareAt(chess::fileOf(move.to), chess::rankOf(move.from)));
        steps.push_back({taken, taken, {}});
    }
    return steps;
}

std::vector<RecordedStep> takebackStepsOf(const chess::Position &position, const chess::Move &move)
{
    std::vector<RecordedStep> steps;
    const std::vector<RecordedStep> forward = stepsOf(position, move);
    // Goes last record first and looks each piece up in the position before the move, so a
    // promoted queen goes back as a pawn and a pawn taken en passant reappears on its own square.
    for (auto it = forward.rbegin(); it != forward.rend(); ++it)
        steps.push_back({it->toSquare, it->fromSquare, position.at(toChess(it->fromSquare))});
    return steps;
}

QList<MoveRecord> toRecords(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    QList<MoveRecord> out;
    const chess::Position standard;
    for (int i = 0; i < Board::SquareCount; ++i) {
        const Piece piece = start.at(toChess(i));
        // A square the set-up leaves empty is recorded too: a start without the a1 rook gives one
        // empty record, 63 to 63.
        if (piece != standard.at(toChess(i)))
            out.append({i, squareOf(i, piece), i, squareOf(i, piece)});
    }
    chess::Position position = start;
    for (const chess::Move &move : moves) {
        for (const RecordedStep &step : stepsOf(position, move))
            out.append({step.fromSquare, squareOf(step.fromSquare, {}), step.toSquare,
                        squareOf(step.toSquare, step.arriving)});
        // Played only after its records are made, because stepsOf finds the moving piece, castling
        // and en passant in the position before the move.
        position.play(move);
    }
    return out;
}

chess::pgn::Tags rosterTags(const QString &event, const std::string &result)
{
    const QString name = event.trimmed().isEmpty() ? QStringLiteral("?") : event.trimmed();
    return {{"Event", name.toLatin1().toStdString()},
            {"Site", "?"},
            {"Date", "????.??.??"},
            {"Round", "?"},
            {"White", "?"},
            {"Black", "?"},
            {"Result", result}};
}

chess::openings::Reached openingOf(const Exported &game)
{
    std::vector<chess::Move> moves;
    for (const chess::pgn::WrittenMove &move : game.moves)
        moves.push_back(move.move);
    return chess::openings::deepest(game.start, moves);
}

chess::pgn::Tags openingTags(const Exported &game)
{
    return openingTags(openingOf(game));
}

chess::pgn::Tags openingTags(const chess::openings::Reached &reached)
{
    if (!reached.opening)
        return {};
    chess::pgn::Tags tags{{"ECO", std::string(reached.opening->eco)}, {"Opening", std::string(reached.opening->name)}};
    if (!reached.opening->variation.empty())
        tags.emplace_back("Variation", std::string(reached.opening->variation));
    return tags;
}

// A reading stopped by a problem gives "*" even when its last position has no legal moves.
std::string resultOf(const Exported &game)
{
    // A mate or stalemate on the board decides the game; anything else is not recorded.
    if (!game.problem.isEmpty() || !game.end.legalMoves().empty())
        return "*";
    if (!game.end.inCheck())
        return "1/2-1/2";
    // The side to move is the mated one, so White to move means Yellow won.
    return game.end.sideToMove() == chess::White ? "0-1" : "1-0";
}

std::string pgnText(const Exported &game, const QString &event)
{
    // Worked out once for both the Result tag and writeGame, so the two can't differ.
    const std::string result = resultOf(game);
    chess::pgn::Tags tags = rosterTags(event, result);
    const chess::pgn::Tags opening = openingTags(game);
    tags.insert(tags.end(), opening.begin(), opening.end());
    return chess::pgn::writeGame(tags, game.start, game.moves, game.finalComment, result);
}

} // namespace ChessGame
