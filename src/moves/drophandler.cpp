/*
 * Turns a drag between two squares into a change of the board, or refuses it. handleDrop is the
 * main path: it checks for a waiting promotion, asks the move rules and the game's hooks, and then
 * writes journal, board and record file. The shared state is Module1, whose toSquare links the
 * steps: it still names the pawn's square when the promotion panel is shown and when endPromotion
 * puts the new piece there. removeTaken takes the same journal, board, record path for a single
 * square, without the rules.
 */
#include "drophandler.h"

#include "gamefiles/appcontext.h"
#include "gamefiles/journal.h"
#include "gamefiles/moverecord.h"
#include "moverules.h"

namespace Moves {

namespace {

QString tracedNumber(int value)
{
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(value));
}

QString shadeLetter(int shade)
{
    return shade == Shade::Black ? QStringLiteral("B") : QStringLiteral("U");
}

// A square a piece has left: its shade's picture, no side, "Blank".
void vacate(Square &square)
{
    square.imageName = square.shade == Shade::Black ? QStringLiteral("BLACK.BMP") : QStringLiteral("BLUE.BMP");
    square.side = Side::Empty;
    square.pieceName = QStringLiteral("Blank");
}

} // namespace

bool promotionPending(const AppContext &context)
{
    // Both edge rows count for either side, since a Pawn on one of them is waiting for its new
    // piece.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 56, 57, 58, 59, 60, 61, 62, 63}) {
        if (context.state.board[i].pieceName == QLatin1String("Pawn"))
            return true;
    }
    return false;
}

void showPromotionFrame(AppContext &context)
{
    // toSquare must still be the pawn's arrival square here, which is why handleDrop calls this
    // before it stores the squares of the new drop.
    const bool white = context.state.board[context.state.toSquare].side == Side::White;
    if (context.view)
        context.view->setPromotionFrameVisible(white, true);
}

bool handleDrop(AppContext &context, int source, int target)
{
    Module1 &state = context.state;
    if (!Board::isSquare(source) || !Board::isSquare(target))
        return false;
    if (promotionPending(context)) {
        showPromotionFrame(context);
        return false;
    }

    state.fromSquare = source;
    state.toSquare = target;
    // A copy, because vacate clears the source before the mover's name and side are written to the
    // target. With source equal to target, the copy is what puts the piece back.
    const Square mover = state.board[source];
    const int targetShade = state.board[target].shade;
    const int targetSide = state.board[target].side;

    if (context.view) {
        context.view->setTrace(2, tracedNumber(source) + QStringLiteral("    ") + tracedNumber(target) +
                                      QStringLiteral("   ") + tracedNumber(mover.shade) + QStringLiteral("   ") +
                                      tracedNumber(targetShade));
    }
    if (!moveAccepted(mover.pieceName, mover.side, mover.shade, targetShade, targetSide))
        return false;
    // The result is false even when the analysis plays the move, since this board is left alone; a
    // click asks the analysis nothing.
    if (context.game.analyse) {
        // The analysis makes the move on its own board: the status line gets its words.
        if (source != target)
            context.dropRefusal = context.game.analyse(source, target, {}).words;
        return false;
    }
    if (context.game.guard) {
        context.dropRefusal = context.game.guard(source, target);
        if (!context.dropRefusal.isEmpty())
            return false;
    }

    // This has to come before vacate, or the journal would hold a square that is already empty.
    Journal::append(context); // the before-state, counted when written
    vacate(state.board[source]);

    Square &to = state.board[target];
    // The shade is the target's own, which a move leaves unchanged: a White Queen arriving on a
    // Black shade gets QWB.JPG.
    to.imageName = pieceLetter(mover.pieceName) + (mover.side == Side::Yellow ? u'Y' : u'W') + shadeLetter(to.shade) +
                   QStringLiteral(".JPG");
    to.side = mover.side;
    to.pieceName = mover.pieceName;

    // A click ends here: it has a journal entry but no record, and neither lastMover nor the moved
    // hook hears of it. A Knight's click is refused earlier, because its rule wants two different
    // shades.
    if (source == target)
        return true;
    state.lastMover = mover.side;
    MoveRecords::appendToRecordFile(context);
    // A message box about a failed write may have let the board window close meanwhile.
    if (context.view) {
        context.view->showSquare(source, state.board[source].imageName);
        context.view->showSquare(target, state.board[target].imageName);
    }
    if (context.game.moved)
        context.game.moved();
    return true;
}

void removeTaken(AppContext &context, int square)
{
    Module1 &state = context.state;
    if (!Board::isSquare(square))
        return;
    state.fromSquare = square;
    state.toSquare = square;
    Journal::append(context); // the before-state, counted when written
    vacate(state.board[square]);
    MoveRecords::appendToRecordFile(context);
    if (context.view)
        context.view->showSquare(square, state.board[square].imageName);
}

void dropOnWhitePromotion(AppContext &context)
{
    context.state.promotionCode = QStringLiteral("B:");
}

void choosePromotion(AppContext &context, const char *code)
{
    context.state.promotionCode = QString::fromLatin1(code);
}

void endPromotion(AppContext &context, bool white)
{
    Module1 &state = context.state;
    const int square = state.toSquare;
    // The code "QW" on a Black shade gives QWB.JPG for White. The lookup below runs before any
    // change, so a missing picture leaves the Pawn waiting.
    const QString pictureName = state.promotionCode + shadeLetter(state.board[square].shade) +
                                (white ? QStringLiteral(".JPG") : QStringLiteral(".jpg"));
    if (context.folder.picturePath(pictureName).isEmpty()) {
        // Nothing is changed: the square, its record and the panel stay as they were.
        context.boxes.inform(QStringLiteral("The piece picture %1 could not be found in the program folder.\r\n\r\n"
                                            "Choose a piece in the promotion panel, then press its button again.")
                                 .arg(pictureName));
        return;
    }
    if (context.view)
        context.view->showSquare(square, pictureName);

    const QString side = white ? QStringLiteral("W") : QStringLiteral("Y");
    QString pieceName;
    // Finds the piece by rebuilding each one's code: "NY" matches Knight when white is false.
    for (const char *name : {"Queen", "Knight", "Bishop", "Rook"}) {
        const QString candidate = QString::fromLatin1(name);
        if (state.promotionCode == pieceLetter(candidate) + side)
            pieceName = candidate;
    }
    state.board[square].imageName = pictureName;
    // Once the name is no longer Pawn, promotionPending stops holding back drops on account of
    // this square. The side stays the pawn's.
    state.board[square].pieceName = pieceName;
    if (context.view)
        context.view->setPromotionFrameVisible(white, false);
    if (context.game.moved)
        context.game.moved();
}

} // namespace Moves
