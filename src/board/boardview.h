#pragma once

#include <QString>

// What the board model's writers need of the screen. The board window implements it; while no
// board window is open the writers update the model alone.
class BoardView {
public:
    virtual ~BoardView() = default;
    // Makes the square's control visible with no picture (the first step of a reset).
    virtual void clearSquare(int square) = 0;
    // Loads the named picture from the program folder into the square's control.
    virtual void showSquare(int square, const QString &imageName) = 0;
    // The square's control shows its square (a window just opened hides them until a reset).
    virtual bool squareShown(int square) const
    {
        (void)square;
        return true;
    }
    // Shows or hides a promotion panel: White's (Frame2) or Yellow's (Frame3).
    virtual void setPromotionFrameVisible(bool white, bool visible) = 0;
    // The hidden trace boxes: Text1 (1) for the journal commands, Text2 (2) for the move handler.
    virtual void setTrace(int box, const QString &text) = 0;
    // A game file changed: a move was recorded, or a recording started anew.
    virtual void recordsChanged() {}
    // A playback shows the position after this many records of the file it plays.
    virtual void playbackAt(int records) { (void)records; }
};
