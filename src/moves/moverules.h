#pragma once

#include "board/pieces.h"

#include <QString>

// The move filter: not a chess engine. It looks only at the mover's name and side, the shades of
// the two squares and, for a Pawn changing shade, whether the target is empty. Distance,
// direction, turn order and check are the players' business.
bool moveAccepted(const QString &pieceName, int moverSide, int fromShade, int toShade, int targetSide);
