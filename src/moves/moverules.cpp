#include "moverules.h"

#include "board/board.h"

bool moveAccepted(const QString &pieceName, int moverSide, int fromShade, int toShade, int targetSide)
{
    if (moverSide != Side::Yellow && moverSide != Side::White)
        return false;
    const bool sameShade = fromShade == toShade;
    if (pieceName == QLatin1String("Pawn"))
        return sameShade || targetSide == Side::Empty;
    if (pieceName == QLatin1String("Knight"))
        return !sameShade;
    if (pieceName == QLatin1String("Bishop"))
        return sameShade;
    return pieceName == QLatin1String("Rook") || pieceName == QLatin1String("Queen") ||
           pieceName == QLatin1String("King");
}

QString pieceLetter(const QString &pieceName)
{
    static const struct {
        const char *name;
        const char *letter;
    } letters[] = {{"Pawn", "P"}, {"Rook", "R"}, {"Knight", "N"}, {"Bishop", "B"}, {"Queen", "Q"}, {"King", "K"}};
    for (const auto &entry : letters) {
        if (pieceName == QLatin1String(entry.name))
            return QString::fromLatin1(entry.letter);
    }
    return {};
}

Square occupiedSquare(int index, const QString &pieceName, int side)
{
    const int shade = Board::shadeOf(index);
    return Square{index, shade, side,
                  pieceLetter(pieceName) + (side == Side::Yellow ? u'Y' : u'W') +
                      (shade == Shade::Black ? u'B' : u'U') + QStringLiteral(".JPG"),
                  pieceName};
}

Square emptySquare(int index)
{
    const int shade = Board::shadeOf(index);
    return Square{index, shade, Side::Empty,
                  shade == Shade::Black ? QStringLiteral("BLACK.BMP") : QStringLiteral("BLUE.BMP"),
                  QStringLiteral("Blank")};
}
