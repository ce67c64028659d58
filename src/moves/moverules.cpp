/*
 * Judges a drop by a short chain of cases, one for each kind of piece, and refuses a name it does
 * not know.
 */
#include "moverules.h"

#include "board/board.h"

bool moveAccepted(const QString &pieceName, int moverSide, int fromShade, int toShade, int targetSide)
{
    if (moverSide != Side::Yellow && moverSide != Side::White)
        return false;
    const bool sameShade = fromShade == toShade;
    // A pawn's single step changes shade, while its captures and double step keep it.
    if (pieceName == QLatin1String("Pawn"))
        return sameShade || targetSide == Side::Empty;
    if (pieceName == QLatin1String("Knight"))
        return !sameShade;
    if (pieceName == QLatin1String("Bishop"))
        return sameShade;
    return pieceName == QLatin1String("Rook") || pieceName == QLatin1String("Queen") ||
           pieceName == QLatin1String("King");
}
