#include "chessgame.h"

#include "board/board.h"
#include "board/pieces.h"
#include "chess/openings.h"

namespace ChessGame {

namespace {

using chess::Piece;
using chess::PieceType;

bool isPromotionPiece(PieceType type)
{
    return type == chess::Queen || type == chess::Rook || type == chess::Bishop || type == chess::Knight;
}

// Castling's rook move for a king's castling move: from the corner to beside the king.
chess::Move rookPartOf(const chess::Move &castle)
{
    const int home = chess::rankOf(castle.from) * 8;
    return chess::fileOf(castle.to) == 6 ? chess::Move{home + 7, home + 5} : chess::Move{home, home + 3};
}

// PGN text is Latin-1: the dash of a message becomes a hyphen there.
std::string text(QString s)
{
    return s.replace(QChar(0x2013), u'-').toLatin1().toStdString();
}

} // namespace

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
    return fen.substr(0, fen.find(' '));
}

Exported fromRecords(const QList<MoveRecord> &records, bool damagedAfter)
{
    Exported out;
    qsizetype k = 0;
    // Records on one square before the first move set a position up.
    chess::Position setUp;
    bool changed = false;
    for (; k < records.size() && records[k].fromSquare == records[k].toSquare; ++k) {
        setUp.put(toChess(records[k].toSquare), pieceOf(records[k].to));
        changed = true;
    }
    out.setUpRecords = static_cast<int>(k);
    const bool blackFirst = k < records.size() && records[k].to.side == Side::Yellow;
    if (changed || blackFirst) {
        const std::string board = setUp.fen().substr(0, setUp.fen().find(' '));
        std::string why;
        const auto start = chess::Position::fromFen(board + (blackFirst ? " b" : " w") + " KQkq - 0 1", &why);
        if (!start) {
            out.problem =
                QStringLiteral("the set-up records make no chess position (%1)").arg(QString::fromStdString(why));
            out.end = out.start;
            return out;
        }
        out.start = *start;
    }

    chess::Position position = out.start;
    std::vector<chess::Position> before; // the position before each move written
    std::string pending;                 // a comment for the next move
    int takenEnPassant = -1;             // the board square of a pawn just taken en passant
    const auto stop = [&](qsizetype index, const QString &why) {
        out.problem = QStringLiteral("record %1: %2").arg(index + 1).arg(why);
    };
    const auto write = [&](const chess::Move &move, std::string after) {
        before.push_back(position);
        out.recordEnds.push_back(static_cast<int>(k + 1));
        out.moves.push_back({move, pending, std::move(after), {}, {}});
        pending.clear();
        position.play(move);
    };
    for (; k < records.size(); ++k) {
        const MoveRecord &record = records[k];
        if (record.fromSquare == record.toSquare) {
            // The record that takes a pawn captured en passant off the board.
            if (record.toSquare == takenEnPassant && pieceOf(record.to).empty()) {
                takenEnPassant = -1;
                out.recordEnds.back() = static_cast<int>(k + 1);
                continue;
            }
            stop(k, QStringLiteral("a change of square %1 alone is not a chess move").arg(squareName(record.toSquare)));
            break;
        }
        takenEnPassant = -1;
        const Piece mover = pieceOf(record.to);
        const chess::Move plain{toChess(record.fromSquare), toChess(record.toSquare)};
        const QString described = QStringLiteral("%1 %2 %3\u2013%4 is not a legal chess move here")
                                      .arg(sideName(record.to.side), record.to.pieceName, squareName(record.fromSquare),
                                           squareName(record.toSquare));
        if (mover.empty()) {
            stop(k, described);
            break;
        }

        // Castling with the rook dragged first, then the king.
        if (mover.type == chess::Rook && k + 1 < records.size()) {
            const MoveRecord &next = records[k + 1];
            const chess::Move king{toChess(next.fromSquare), toChess(next.toSquare)};
            if (pieceOf(next.to) == Piece{chess::King, mover.color} && position.at(king.from).type == chess::King &&
                position.isCastling(king) && rookPartOf(king) == plain && position.isLegal(king)) {
                write(king, {});
                ++k;
                out.recordEnds.back() = static_cast<int>(k + 1);
                continue;
            }
        }

        // The program records a pawn arriving on the last row; the piece it became shows when it
        // moves on. Never recorded: a Queen, and a comment says so.
        const bool toLastRank = chess::rankOf(plain.to) == 0 || chess::rankOf(plain.to) == 7;
        const auto promoted = [&](const chess::Position &at, std::string &note) {
            chess::Move move = plain;
            note.clear();
            if (at.at(plain.from).type != chess::Pawn || !toLastRank)
                return move;
            move.promotion = isPromotionPiece(mover.type) ? mover.type : chess::NoPiece;
            for (qsizetype j = k + 1; j < records.size() && move.promotion == chess::NoPiece; ++j) {
                if (records[j].fromSquare == record.toSquare) {
                    const PieceType became = pieceOf(records[j].to).type;
                    move.promotion = isPromotionPiece(became) ? became : chess::NoPiece;
                    break;
                }
            }
            if (move.promotion == chess::NoPiece) {
                move.promotion = chess::Queen;
                note = "The piece the pawn became was not recorded; a Queen is assumed.";
            }
            return move;
        };
        std::string note;
        chess::Move move = promoted(position, note);

        // The same side twice in a row: the first was taken back with Cancel Last Move when the
        // second fits the position before it.
        if (mover.color != position.sideToMove() && !before.empty()) {
            const chess::Position earlier = before.back();
            std::string earlierNote;
            const chess::Move retry = promoted(earlier, earlierNote);
            if (earlier.at(plain.from).color == mover.color && earlier.isLegal(retry)) {
                pending = out.moves.back().commentBefore;
                pending += pending.empty() ? "" : " ";
                pending +=
                    "A move taken back with Cancel Last Move is left out here: " + earlier.san(out.moves.back().move) +
                    ".";
                out.moves.pop_back();
                out.recordEnds.pop_back();
                before.pop_back();
                position = earlier;
                move = retry;
                note = earlierNote;
            }
        }
        if (position.at(plain.from).empty() || position.at(plain.from).color != mover.color ||
            !position.isLegal(move)) {
            stop(k, described);
            break;
        }
        const bool castle = position.isCastling(move);
        if (position.isEnPassant(move))
            takenEnPassant = toBoard(chess::squareAt(chess::fileOf(move.to), chess::rankOf(move.from)));
        write(move, note);
        // The rook's half of castling, when it follows the king's.
        if (castle && k + 1 < records.size()) {
            const MoveRecord &next = records[k + 1];
            if (pieceOf(next.to) == Piece{chess::Rook, mover.color} &&
                chess::Move{toChess(next.fromSquare), toChess(next.toSquare)} == rookPartOf(move)) {
                ++k;
                out.recordEnds.back() = static_cast<int>(k + 1);
            }
        }
    }
    out.recordsUsed = static_cast<int>(k);
    if (!out.problem.isEmpty())
        pending += (pending.empty() ? "" : " ") + text(QStringLiteral("The export stops here: ") + out.problem + u'.');
    else if (damagedAfter)
        pending += (pending.empty() ? "" : " ") +
                   text(QStringLiteral("The game file is damaged after record %1; the export stops here.").arg(k));
    out.finalComment = pending;
    out.end = position;
    return out;
}

QList<MoveRecord> toRecords(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    QList<MoveRecord> out;
    const chess::Position standard;
    for (int i = 0; i < Board::SquareCount; ++i) {
        const Piece piece = start.at(toChess(i));
        if (piece != standard.at(toChess(i)))
            out.append({i, squareOf(i, piece), i, squareOf(i, piece)});
    }
    const auto drop = [&](const chess::Move &move, Piece arriving) {
        out.append({toBoard(move.from), squareOf(toBoard(move.from), {}), toBoard(move.to),
                    squareOf(toBoard(move.to), arriving)});
    };
    chess::Position position = start;
    for (const chess::Move &move : moves) {
        const Piece piece = position.at(move.from);
        if (position.isCastling(move)) {
            drop(move, piece);
            drop(rookPartOf(move), position.at(rookPartOf(move).from));
        } else {
            drop(move, move.promotion != chess::NoPiece ? Piece{move.promotion, piece.color} : piece);
            if (position.isEnPassant(move)) {
                const int taken = toBoard(chess::squareAt(chess::fileOf(move.to), chess::rankOf(move.from)));
                out.append({taken, squareOf(taken, {}), taken, squareOf(taken, {})});
            }
        }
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
    const chess::openings::Reached reached = openingOf(game);
    if (!reached.opening)
        return {};
    chess::pgn::Tags tags{{"ECO", std::string(reached.opening->eco)}, {"Opening", std::string(reached.opening->name)}};
    if (!reached.opening->variation.empty())
        tags.emplace_back("Variation", std::string(reached.opening->variation));
    return tags;
}

std::string resultOf(const Exported &game)
{
    // A mate or stalemate on the board decides the game; anything else is not recorded.
    if (!game.problem.isEmpty() || !game.end.legalMoves().empty())
        return "*";
    if (!game.end.inCheck())
        return "1/2-1/2";
    return game.end.sideToMove() == chess::White ? "0-1" : "1-0";
}

std::string pgnText(const Exported &game, const QString &event)
{
    const std::string result = resultOf(game);
    chess::pgn::Tags tags = rosterTags(event, result);
    const chess::pgn::Tags opening = openingTags(game);
    tags.insert(tags.end(), opening.begin(), opening.end());
    return chess::pgn::writeGame(tags, game.start, game.moves, game.finalComment, result);
}

} // namespace ChessGame
