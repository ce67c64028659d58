#include "gameonboard.h"

#include "board/pieces.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/journal.h"
#include "moves/drophandler.h"

namespace GameOnBoard {

QString sideWords(chess::Color color)
{
    return color == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow");
}

QString inWords(const chess::Position &before, const chess::Move &move)
{
    return QStringLiteral("%1 %2 to %3 (%4)")
        .arg(QString::fromLatin1(chess::pieceName(before.at(move.from).type)),
             ChessGame::squareName(ChessGame::toBoard(move.from)), ChessGame::squareName(ChessGame::toBoard(move.to)),
             QString::fromStdString(before.san(move)));
}

bool shows(const AppContext &context, const chess::Position &position)
{
    const std::string fen = position.fen();
    return ChessGame::placement(context.state.board) == fen.substr(0, fen.find(' '));
}

void show(AppContext &context, const chess::Position &position)
{
    // The record file already holds the game's moves, so nothing is written.
    Board &board = context.state.board;
    for (int i = 0; i < Board::SquareCount; ++i) {
        const Square wanted = ChessGame::squareOf(i, position.at(ChessGame::toChess(i)));
        if (board[i].side == wanted.side && board[i].pieceName == wanted.pieceName)
            continue;
        board[i] = wanted;
        if (context.view)
            context.view->showSquare(i, wanted.imageName);
    }
}

Judged judgeDrop(const chess::Position &now, int source, int target, chess::Color player, const QString &engine)
{
    const QString squares = ChessGame::squareName(source) + ChessGame::squareName(target);
    const int from = ChessGame::toChess(source), to = ChessGame::toChess(target);
    const chess::Piece piece = now.at(from);
    if (piece.empty())
        return {};
    if (piece.color != player)
        return {std::nullopt, QStringLiteral("%1: the %2 pieces are %3's; you play %4")
                                  .arg(squares, sideWords(piece.color), engine, sideWords(player))};
    for (const chess::Move &move : now.legalMoves())
        if (move.from == from && move.to == to)
            return {move, {}};
    // Moved as the piece moves, but leaving its own king attacked?
    chess::Position tried = now;
    tried.put(to, piece);
    tried.put(from, {});
    QString why =
        QStringLiteral("that is not a legal move for the %1").arg(QString::fromLatin1(chess::pieceName(piece.type)));
    if (tried.inCheck())
        why = now.inCheck() ? QStringLiteral("your king is in check, and this move does not end it")
                            : QStringLiteral("it would leave your king in check");
    return {std::nullopt, QStringLiteral("%1: %2").arg(squares, why)};
}

namespace {

// The move's records from the `first` on, each through the move handler as a drag would make it
// (a square to itself: the pawn taken en passant leaves it).
void dropSteps(AppContext &context, const chess::Position &before, const chess::Move &move, std::size_t first)
{
    const std::vector<ChessGame::RecordedStep> steps = ChessGame::stepsOf(before, move);
    for (std::size_t i = first; i < steps.size(); ++i) {
        const ChessGame::RecordedStep &step = steps[i];
        if (step.fromSquare == step.toSquare)
            Moves::removeTaken(context, step.toSquare);
        else
            Moves::handleDrop(context, step.fromSquare, step.toSquare);
    }
}

} // namespace

void followDrop(AppContext &context, const chess::Position &before, const chess::Move &move)
{
    dropSteps(context, before, move, 1);
}

void makeMove(AppContext &context, const chess::Position &before, const chess::Move &move)
{
    dropSteps(context, before, move, 0);
    if (move.promotion != chess::NoPiece) {
        // The engine chooses its piece itself: the panel's calls without the panel.
        const QString code = pieceLetter(QString::fromLatin1(chess::pieceName(move.promotion))) +
                             (before.sideToMove() == chess::White ? u'W' : u'Y');
        Moves::choosePromotion(context, code.toLatin1().constData());
        Moves::endPromotion(context, before.sideToMove() == chess::White);
    }
}

std::optional<QList<MoveRecord>> journalled(AppContext &context, const std::vector<Ply> &plies,
                                            const std::vector<chess::Position> &positions, std::size_t first)
{
    const qint64 base = plies[first].journalMark;
    const qint64 back = context.journalAppends - base;
    std::optional<QList<MoveRecord>> records = back > 0 && back <= Journal::maxRecordsBack
                                                   ? Journal::lastRecords(context, static_cast<int>(back))
                                                   : std::nullopt;
    // Each record must be the one the move wrote; otherwise the journal changed under the game.
    bool whole = records.has_value();
    for (std::size_t i = first; whole && i < plies.size(); ++i) {
        const Ply &ply = plies[i];
        const std::vector<ChessGame::RecordedStep> steps = ChessGame::stepsOf(positions[i], ply.move);
        whole = ply.journalCount == static_cast<qint64>(steps.size());
        for (std::size_t s = 0; whole && s < steps.size(); ++s) {
            const MoveRecord &record =
                (*records)[static_cast<qsizetype>(ply.journalMark - base + static_cast<qint64>(s))];
            whole = record.fromSquare == steps[s].fromSquare && record.toSquare == steps[s].toSquare;
        }
    }
    if (!whole)
        return std::nullopt;
    return records;
}

QStringList putBack(AppContext &context, const std::vector<Ply> &plies, std::size_t first,
                    const QList<MoveRecord> &records)
{
    // Each record put back as Cancel Last Move puts it back, newest first; a recording gets the
    // reverse move, so that a playback shows the pieces going back.
    // The journal gets each step too, as the before-state of its squares, so that Cancel Last
    // Move after a takeback puts back the position before it, one that was on the board.
    const qint64 base = plies[first].journalMark;
    QStringList taken;
    const qint64 takebackMark = context.journalAppends;
    for (std::size_t i = plies.size(); i-- > first;) {
        const Ply &ply = plies[i];
        for (qint64 s = ply.journalCount; s-- > 0;) {
            const MoveRecord &record = records[static_cast<qsizetype>(ply.journalMark - base + s)];
            context.state.fromSquare = record.toSquare;
            context.state.toSquare = record.fromSquare;
            Journal::append(context);
            Journal::restore(context, record);
            context.state.fromSquare = record.toSquare;
            context.state.toSquare = record.fromSquare;
            MoveRecords::appendToRecordFile(context);
        }
        taken.prepend(QString::fromStdString(ply.san));
    }
    Journal::groupSince(context, takebackMark);
    return taken;
}

} // namespace GameOnBoard
