#pragma once

#include "square.h"

#include <array>

// The one in-memory account of the position: 64 squares plus seven spare slots that nothing
// fills. Square i lies in column i % 8 from the left and row i / 8 from the bottom.
class Board {
public:
    static constexpr int SquareCount = 64;
    static constexpr int SlotCount = 71;

    Square &operator[](int i) { return m_slots.at(static_cast<std::size_t>(i)); }
    const Square &operator[](int i) const { return m_slots.at(static_cast<std::size_t>(i)); }

    static constexpr bool isSquare(int i) { return i >= 0 && i < SquareCount; }
    // Black where row + column is even; a square keeps its colour for good.
    static constexpr int shadeOf(int i) { return ((i / 8 + i % 8) % 2 == 0) ? Shade::Black : Shade::Blue; }

private:
    std::array<Square, SlotCount> m_slots{};
};
