#pragma once

#include "board/square.h"

#include <QString>

// The move filter: not a chess engine. It looks only at the mover's name and side, the shades of
// the two squares and, for a Pawn changing shade, whether the target is empty. Distance,
// direction, turn order and check are the players' business.
bool moveAccepted(const QString &pieceName, int moverSide, int fromShade, int toShade, int targetSide);

// The letter of a piece in picture names (P, R, N, B, Q, K); empty for anything else.
QString pieceLetter(const QString &pieceName);

// What a square holds after a drop, as the records write it: the piece's picture
// ("PYU.JPG"), or the empty square's ("BLACK.BMP", "BLUE.BMP") with side 0 and "Blank".
Square occupiedSquare(int index, const QString &pieceName, int side);
Square emptySquare(int index);
