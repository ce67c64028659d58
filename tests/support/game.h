#pragma once

#include "board/initialposition.h"
#include "gamefiles/appcontext.h"
#include "recordingview.h"
#include "testfolder.h"

// A program folder with its pictures, scripted message boxes, the shared state and a view that
// remembers what it was asked to show: everything a move needs, no window.
struct Game {
    TestFolder dir;
    ScriptedMessageBoxes boxes;
    AppContext context{dir.path(), boxes};
    RecordingView view;
    Module1 &state = context.state;

    explicit Game(bool reset = true)
    {
        context.view = &view;
        if (reset)
            resetBoard(state.board, nullptr);
    }
    QByteArray journal() const { return dir.read(QStringLiteral("LastMove.dat")); }
};
