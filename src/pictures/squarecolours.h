#pragma once

#include <QColor>

// The two square colours, shared by the picture artwork and the fallback for a missing picture.
inline QColor squareColour(int shade)
{
    return shade == 10 ? QColor(40, 92, 178) : QColor(22, 22, 26);
}
