#pragma once

#include "board/boardview.h"
#include "gamefiles/playback.h"
#include "messageboxes.h"
#include "module1.h"
#include "programfolder.h"

#include <QSet>

// What every operation works with: the shared state, the program folder and the message boxes,
// plus the board window while one is open (null otherwise).
struct AppContext {
    AppContext(const QString &programDir, MessageBoxes &boxes) : folder(programDir), boxes(boxes) {}

    Module1 state;
    ProgramFolder folder;
    MessageBoxes &boxes;
    BoardView *view = nullptr;

    // Files whose last write failed and was reported, so that a folder that cannot be written
    // does not bury the player in message boxes.
    QSet<QString> failingFiles;

    // Declared last: it works with everything above.
    Playback playback{*this};
};
