#pragma once

#include "app/mdiform1.h"
#include "gamefiles/appcontext.h"
#include "testfolder.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>

// The whole application on a program folder of its own: frame, shared state, scripted message
// boxes, and a small game index.
struct ShellFixture {
    TestFolder dir;
    ScriptedMessageBoxes boxes;
    AppContext context{dir.path(), boxes};
    MDIForm1 frame{context};

    explicit ShellFixture(bool pictures = true, const QByteArray &index = "000First\r\n001Second\r\n") : dir(pictures)
    {
        if (!index.isNull())
            dir.write(QStringLiteral("GIndex.dat"), index);
        frame.show();
    }

    // The active child window's content (inside its scroll area for a normal-sized window).
    QWidget *active() const
    {
        QMdiSubWindow *sub = frame.area()->activeSubWindow();
        if (!sub)
            return nullptr;
        auto *scroll = qobject_cast<QScrollArea *>(sub->widget());
        return scroll ? scroll->widget() : sub->widget();
    }
};
