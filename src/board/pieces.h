#pragma once

#include "board/square.h"

#include <QString>

// The letter of a piece in picture names (P, R, N, B, Q, K); empty for anything else.
QString pieceLetter(const QString &pieceName);

// What a square holds after a move, as the records write it: the piece's picture
// ("PYU.JPG"), or the empty square's ("BLACK.BMP", "BLUE.BMP") with side 0 and "Blank".
Square occupiedSquare(int index, const QString &pieceName, int side);
Square emptySquare(int index);
