#pragma once

#include <array>

class Board;
class BoardView;

struct HomeSquare {
    int square;
    const char *pieceName;
    int side;
    int shade;
    const char *imageName;
};

// The 32 pieces of the starting position, names in the exact letter case the reset stores.
extern const std::array<HomeSquare, 32> homeSquares;

// Lays out the starting position in the model and, when a view is given, on screen: every control
// shown and emptied, the 32 middle squares blank, then the home squares filled.
void resetBoard(Board &board, BoardView *view);
