#pragma once

#include <QString>

// One square record of the board model. Slots that nothing has written yet hold 0 and empty texts.
struct Square {
    int squareId = 0;
    int shade = 0; // 5 black, 10 blue
    int side = 0;  // 0 empty, 1 Yellow, 2 White
    QString imageName;
    QString pieceName;

    friend bool operator==(const Square &, const Square &) = default;
};

namespace Shade {
inline constexpr int Black = 5;
inline constexpr int Blue = 10;
} // namespace Shade

namespace Side {
inline constexpr int Empty = 0;
inline constexpr int Yellow = 1;
inline constexpr int White = 2;
} // namespace Side
