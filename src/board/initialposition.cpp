/*
 * Fills the model with the starting position from a fixed table and mirrors each step on the view
 * when there is one. resetBoard works in three passes: all 64 squares are emptied, 16 to 47 get
 * blank pictures, and the home squares get their pieces from homeSquares. The last two passes
 * between them set the shade, piece name and picture of all 64 squares, so nothing of an earlier
 * game is left on them.
 */
#include "initialposition.h"

#include "board.h"
#include "boardview.h"

// Each shade must agree with Board::shadeOf and with the last letter of the picture name: square 3
// has row 0 + column 3 = 3, which is odd, hence 10 and KYU.jpg.
const std::array<HomeSquare, 32> homeSquares{{
    {0, "Rook", 1, 5, "RYB.jpg"},     {1, "Knight", 1, 10, "NYU.jpg"}, {2, "Bishop", 1, 5, "BYB.JPG"},
    {3, "King", 1, 10, "KYU.jpg"},    {4, "Queen", 1, 5, "QYB.jpg"},   {5, "Bishop", 1, 10, "BYU.jpg"},
    {6, "Knight", 1, 5, "NYB.jpg"},   {7, "Rook", 1, 10, "RYU.jpg"},   {8, "Pawn", 1, 10, "PYU.jpg"},
    {9, "Pawn", 1, 5, "PYB.jpg"},     {10, "Pawn", 1, 10, "PYU.jpg"},  {11, "Pawn", 1, 5, "PYB.jpg"},
    {12, "Pawn", 1, 10, "PYU.jpg"},   {13, "Pawn", 1, 5, "PYB.jpg"},   {14, "Pawn", 1, 10, "PYU.jpg"},
    {15, "Pawn", 1, 5, "PYB.jpg"},    {48, "Pawn", 2, 5, "PWB.jpg"},   {49, "Pawn", 2, 10, "PWU.jpg"},
    {50, "Pawn", 2, 5, "PWB.jpg"},    {51, "Pawn", 2, 10, "PWU.jpg"},  {52, "Pawn", 2, 5, "PWB.jpg"},
    {53, "Pawn", 2, 10, "PWU.jpg"},   {54, "Pawn", 2, 5, "PWB.jpg"},   {55, "Pawn", 2, 10, "PWU.jpg"},
    {56, "Rook", 2, 10, "RWU.jpg"},   {57, "Knight", 2, 5, "NWB.jpg"}, {58, "Bishop", 2, 10, "BWU.jpg"},
    {59, "King", 2, 5, "KWB.jpg"},    {60, "Queen", 2, 10, "QWU.jpg"}, {61, "Bishop", 2, 5, "BWB.jpg"},
    {62, "Knight", 2, 10, "NWU.jpg"}, {63, "Rook", 2, 5, "RWB.jpg"},
}};

void resetBoard(Board &board, BoardView *view)
{
    for (int i = 0; i < Board::SquareCount; ++i) {
        if (view)
            view->clearSquare(i);
        board[i].squareId = i;
        board[i].side = Side::Empty;
    }
    for (int i = 16; i < 48; ++i) {
        Square &sq = board[i];
        sq.pieceName = QStringLiteral("Blank");
        sq.shade = Board::shadeOf(i);
        sq.imageName = sq.shade == Shade::Black ? QStringLiteral("black.bmp") : QStringLiteral("blue.bmp");
        if (view)
            view->showSquare(i, sq.imageName);
    }
    for (const HomeSquare &home : homeSquares) {
        Square &sq = board[home.square];
        sq.shade = home.shade;
        sq.side = home.side;
        sq.imageName = QString::fromLatin1(home.imageName);
        sq.pieceName = QString::fromLatin1(home.pieceName);
        if (view)
            view->showSquare(home.square, sq.imageName);
    }
}
