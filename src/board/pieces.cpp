/*
 * Builds complete square records from an index, so that shade and picture name follow from where
 * the square lies.
 */
#include "pieces.h"

#include "board.h"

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

// A Yellow Pawn on square 8: row 1 + column 0 is odd, so the square is blue and the picture is P,
// Y, U: PYU.JPG. A side other than Yellow gives W, and an unknown piece name leaves the first
// letter out.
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
