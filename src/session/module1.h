#pragma once

#include "board/board.h"

#include <QString>

// The application's shared state: one instance from start-up to the end of the process. It
// outlives every window, so a playback or a recording goes on when the board window closes.
struct Module1 {
    Board board;

    // The current move: set by a drop, overwritten by Cancel Last Move and by playback.
    int fromSquare = 0;
    int toSquare = 0;
    // The side that made the last move on the board, so that a typed move knows whose turn it
    // is; Side::Empty after a reset (White moves first).
    int lastMover = 0;

    QString recordFileName; // bare name of the file accepted moves are appended to; empty = none
    QString promotionCode;  // two-letter code of the chosen piece, or "B:" after a drop on Frame2

    // Playback.
    QString playbackFileName;
    double playbackDelay = 0;
    bool stopRequested = false;
    int pauseCount = 0;
    double pauseDelay = 0;
};
