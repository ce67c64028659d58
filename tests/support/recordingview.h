/*
 * Stands in for the screen: each square or frame request becomes one text line in a single list,
 * such as "show 0 RYB.jpg", so order and count can be compared. Trace texts stay out of that list
 * and overwrite their box.
 */
#pragma once

#include "board/boardview.h"

#include <QStringList>

// Remembers what the model's writers asked of the screen, in order.
struct RecordingView : BoardView {
    QStringList calls;
    QString trace1, trace2;
    bool whiteFrame = false, yellowFrame = false;

    void clearSquare(int square) override { calls.append(QStringLiteral("clear %1").arg(square)); }
    void showSquare(int square, const QString &name) override
    {
        calls.append(QStringLiteral("show %1 %2").arg(square).arg(name));
    }
    void setPromotionFrameVisible(bool white, bool visible) override
    {
        (white ? whiteFrame : yellowFrame) = visible;
        calls.append(QStringLiteral("%1 %2").arg(visible ? "frame" : "hide", white ? "White" : "Yellow"));
    }
    void setTrace(int box, const QString &text) override { (box == 1 ? trace1 : trace2) = text; }
};
