/*
 * Translates typed text into board drops and carries them out. plan reads the text against a chess
 * position, either the game's or one that positionOf rebuilds from the board, and changes nothing
 * itself. carryOut then sends the plan's drops through Moves::handleDrop in order, finishes a
 * promotion, and puts the outcome into words. Chess squares and board squares are numbered
 * differently, so boardOf must convert whatever the chess code returns before it indexes the
 * board.
 */
#include "typedmove.h"

#include "drophandler.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/journal.h"
#include "moverules.h"

#include <QRegularExpression>

namespace TypedMove {

namespace {

constexpr int boardOf(int chessSquare)
{
    return ChessGame::toBoard(chessSquare);
}

// A square named like "e2", as a board square; -1 for anything else.
int squareNamed(const QString &name)
{
    const int square = chess::parseSquare(name.toStdString());
    return square < 0 ? -1 : boardOf(square);
}

// The rook's drop that follows a king's two-square step along its home row: castling, made as
// the two drags a player makes.
std::pair<int, int> castlingRook(int kingSource, int kingTarget)
{
    // A king going from 3 to 1 brings the rook from 0 to 2; going from 3 to 5, it brings the rook
    // from 7 to 4. On the other home row, 56 is added to each number.
    const bool kingSide = kingTarget < kingSource; // board columns run h to a
    const int row = kingSource / 8 * 8;
    return {kingSide ? row : row + 7, kingSide ? kingTarget + 1 : kingTarget - 1};
}

QString promotionCode(chess::PieceType type, int side)
{
    // Any type other than Knight, Bishop or Rook yields the Queen's letter.
    const char *letter = type == chess::Knight ? "N" : type == chess::Bishop ? "B" : type == chess::Rook ? "R" : "Q";
    return QString::fromLatin1(letter) + (side == Side::White ? u'W' : u'Y');
}

bool lastRow(int boardSquare)
{
    return boardSquare < 8 || boardSquare >= 56;
}

} // namespace

std::optional<chess::Position> positionOf(const Module1 &state)
{
    const Board &board = state.board;
    // Takes chess numbering, where a1 is 0, e1 is 4 and e8 is 60. The rights come from where the
    // pieces stand now, not from whether they have moved before.
    const auto holds = [&](int chessSquare, const char *piece, int side) {
        const Square &sq = board[boardOf(chessSquare)];
        return sq.side == side && sq.pieceName == QLatin1String(piece);
    };
    std::string castling;
    if (holds(4, "King", Side::White)) {
        if (holds(7, "Rook", Side::White))
            castling += 'K';
        if (holds(0, "Rook", Side::White))
            castling += 'Q';
    }
    if (holds(60, "King", Side::Yellow)) {
        if (holds(63, "Rook", Side::Yellow))
            castling += 'k';
        if (holds(56, "Rook", Side::Yellow))
            castling += 'q';
    }
    // A pawn that has just made a double step can be taken en passant.
    std::string enPassant = "-";
    // These are the squares of the latest drop. From 11 to 27 the column stays 3 and the row goes
    // from 1 to 3, so the square passed over is (11 + 27) / 2 = 19. With no last mover there has
    // been no move to answer.
    const int from = state.fromSquare, to = state.toSquare;
    if (state.lastMover != Side::Empty && Board::isSquare(from) && Board::isSquare(to) &&
        board[to].pieceName == QLatin1String("Pawn") && from % 8 == to % 8 && std::abs(from / 8 - to / 8) == 2)
        enPassant = ChessGame::squareName((from + to) / 2).toStdString();
    // Yellow plays the part of FEN's black. If nobody has moved yet, it is White's turn, as it is
    // after Yellow's move.
    const std::string fen = ChessGame::placement(board) + (state.lastMover == Side::White ? " b " : " w ") +
                            (castling.empty() ? "-" : castling) + ' ' + enPassant + " 0 1";
    std::optional<chess::Position> position = chess::Position::fromFen(fen);
    // The side that has just moved cannot be in check: no game reaches that.
    if (position) {
        // The check is asked on a copy with the turn swapped, so the position returned keeps the
        // right side to move.
        chess::Position other = *position;
        other.setSideToMove(position->sideToMove() == chess::White ? chess::Black : chess::White);
        if (other.inCheck())
            return std::nullopt;
    }
    return position;
}

Plan plan(const Module1 &state, const QString &typed, const std::optional<chess::Position> &game)
{
    Plan out;
    const QString text = typed.trimmed();
    // Accepts "e2e4", "e2-e4", "e2 x e4" and "e7e8=q"; the third group holds the promotion letter
    // with its optional equals sign.
    static const QRegularExpression squaresForm(
        QStringLiteral("^([a-h][1-8])\\s*[-x]?\\s*([a-h][1-8])(=?[qrbnQRBN])?$"));
    const QRegularExpressionMatch squares = squaresForm.match(text);
    const std::optional<chess::Position> position = game ? game : positionOf(state);
    std::optional<chess::Move> move;
    if (position)
        move = squares.hasMatch() ? position->parseSquares(text.toStdString()) : position->parseSan(text.toStdString());

    // Squares are planned even if no legal chess move matches them: the drop is then left to the
    // move filter, and only the SAN is missing. The pattern admits just a to h and 1 to 8, so
    // neither index can be -1.
    if (squares.hasMatch()) {
        const int source = squareNamed(squares.captured(1)), target = squareNamed(squares.captured(2));
        const Square &mover = state.board[source];
        if (mover.side == Side::Empty) {
            out.problem = QStringLiteral("%1: there is no piece on %2").arg(text, squares.captured(1));
            return out;
        }
        out.drops.append({source, target});
        // A king's two-square step along its home row is castling: the rook follows, as two drags would.
        if (!game && mover.pieceName == QLatin1String("King") && source / 8 == target / 8 &&
            std::abs(source - target) == 2 && (source == boardOf(4) || source == boardOf(60)))
            out.drops.append(castlingRook(source, target));
        // Without a letter the move still promotes but the code stays empty, which tells carryOut
        // to leave the panel open for the player.
        out.promotes = mover.pieceName == QLatin1String("Pawn") && lastRow(target);
        const QString letter = squares.captured(3).right(1).toLower();
        if (out.promotes && !letter.isEmpty())
            out.promotionCode = letter.toUpper() + (mover.side == Side::White ? u'W' : u'Y');
        if (move)
            out.san = QString::fromStdString(position->san(*move));
        return out;
    }
    static const QRegularExpression sanForm(
        QStringLiteral("^([KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=?[QRBNqrbn])?|[O0]-[O0](-[O0])?)[+#]?[!?]*$"));
    // The shape is tested first, then the position, then the move, so each failure gets its own
    // message: mistyped text is not blamed on the board.
    if (!sanForm.match(text).hasMatch()) {
        out.problem = QStringLiteral("%1: type a move as SAN (e4, Nf3, O-O, e8=Q) or as squares (e2e4)").arg(text);
        return out;
    }
    if (!position) {
        out.problem = QStringLiteral("%1: the board shows no position a chess game can reach, so type the move as "
                                     "squares, such as e2e4")
                          .arg(text);
        return out;
    }
    // Text of the right shape may still fit no move, or more than one, as when two knights can
    // reach the square.
    if (!move) {
        out.problem =
            QStringLiteral("%1 names no single move of %2 here: type it as squares, such as e2e4")
                .arg(text, position->sideToMove() == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow"));
        return out;
    }
    const int source = boardOf(move->from), target = boardOf(move->to);
    out.san = QString::fromStdString(position->san(*move));
    out.drops.append({source, target});
    if (!game && position->isCastling(*move))
        out.drops.append(castlingRook(source, target));
    if (move->promotion != chess::NoPiece) {
        out.promotes = true;
        out.promotionCode = promotionCode(move->promotion, state.board[source].side);
    }
    // En passant is the pawn's diagonal step; the pawn taken is left to the player, as with a drag.
    return out;
}

QString sanOf(const Module1 &state, int source, int target)
{
    const std::optional<chess::Position> position = positionOf(state);
    if (!position)
        return {};
    const std::string squares = (ChessGame::squareName(source) + ChessGame::squareName(target)).toStdString();
    const std::optional<chess::Move> move = position->parseSquares(squares);
    return move ? QString::fromStdString(position->san(*move)) : QString();
}

QString describe(const Module1 &state, int source, int target, const QString &san)
{
    // Reads the target, so the drop must already be made; carryOut calls this before the
    // promotion, and the words therefore name the Pawn.
    const Square &piece = state.board[target];
    QString text = QStringLiteral("%1: %2 %3 to %4")
                       .arg(ChessGame::sideName(piece.side), piece.pieceName, ChessGame::squareName(source),
                            ChessGame::squareName(target));
    if (!san.isEmpty())
        text += QStringLiteral(" (%1)").arg(san);
    return text;
}

QString carryOut(AppContext &context, const QString &typed, bool *accepted)
{
    // Set first, so that each early return below counts as a refusal unless it sets the value
    // itself.
    if (accepted)
        *accepted = false;
    Module1 &state = context.state;
    const QString text = typed.trimmed();
    if (Moves::promotionPending(context)) {
        Moves::showPromotionFrame(context);
        return QStringLiteral("%1: first choose the new piece in the promotion panel, then press its End button")
            .arg(text);
    }
    if (context.game.notYourTurn)
        if (const QString why = context.game.notYourTurn(); !why.isEmpty())
            return text + QStringLiteral(": ") + why;
    // The qualified name is needed: the new variable is already in scope in its own initializer
    // and hides the function.
    const Plan plan = TypedMove::plan(state, text, context.game.position);
    if (!plan.problem.isEmpty())
        return plan.problem;
    if (context.game.analyse && !plan.drops.isEmpty()) {
        // Only the mover's drop is passed on, with the piece letter alone: "QW" becomes "Q", and
        // no promotion an empty string. handleDrop is not reached, so the board stays as it was.
        const AppContext::GameHooks::Analysed analysed =
            context.game.analyse(plan.drops.first().first, plan.drops.first().second, plan.promotionCode.left(1));
        if (accepted)
            *accepted = analysed.played;
        return analysed.words;
    }
    QStringList said;
    // The records of one typed move are one move to Cancel Last Move (castling's two, a pawn's
    // arrival and the click that opens the promotion panel).
    const qint64 mark = context.journalAppends;
    // Hands its words back unchanged, so each return after a successful drop can close the group
    // in the same statement.
    const auto grouped = [&context, mark](const QString &words) {
        Journal::groupSince(context, mark);
        return words;
    };
    for (const auto &[source, target] : plan.drops) {
        const Square mover = state.board[source];
        // handleDrop writes this text only where a hook answers, so an old refusal would otherwise
        // be shown for a move the filter turned down.
        context.dropRefusal.clear();
        if (!Moves::handleDrop(context, source, target)) {
            const QString refused = !context.dropRefusal.isEmpty()
                                        ? context.dropRefusal
                                        : QStringLiteral("%1: the %2 cannot move there").arg(text, mover.pieceName);
            // The king's half of castling stands; the player can move the rook by hand or cancel.
            return said.isEmpty() ? refused : grouped(said.join(QStringLiteral(", ")) + QStringLiteral("; ") + refused);
        }
        // The first drop is told in full and the rook's in short: "White: King e1 to g1 and Rook
        // h1 to f1".
        said.append(said.isEmpty() ? describe(state, source, target)
                                   : QStringLiteral("%1 %2 to %3")
                                         .arg(state.board[target].pieceName, ChessGame::squareName(source),
                                              ChessGame::squareName(target)));
    }
    QString result = said.join(QStringLiteral(" and "));
    if (plan.promotes) {
        // The drop that follows a pawn's arrival shows the promotion panel, as a click would.
        const int target = plan.drops.first().second;
        // With the Pawn on an edge row, handleDrop shows the panel and returns false before it
        // touches the squares, so toSquare still names the Pawn for endPromotion. The result is
        // not needed.
        Moves::handleDrop(context, target, target);
        if (plan.promotionCode.isEmpty()) {
            if (accepted)
                *accepted = true; // the pawn has moved; the panel finishes the move
            return grouped(result + QStringLiteral(": the promotion panel is open, with the Queen chosen; the arrow "
                                                   "keys choose another, then Tab to its End button and press Space"));
        }
        Moves::choosePromotion(context, plan.promotionCode.toLatin1().constData());
        Moves::endPromotion(context, state.board[target].side == Side::White);
        // endPromotion returns nothing and leaves the Pawn in place when the picture is missing,
        // so the name on the square is the way to tell whether it worked.
        if (state.board[target].pieceName == QLatin1String("Pawn"))
            return grouped(result + QStringLiteral(": the promotion was not made"));
        result += QStringLiteral(", becomes %1").arg(state.board[target].pieceName);
    }
    if (!plan.san.isEmpty())
        result += QStringLiteral(" (%1)").arg(plan.san);
    if (accepted)
        *accepted = true;
    return grouped(result);
}

} // namespace TypedMove
