#pragma once

#include "boardwindow/form1.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/pgntransfer.h"
#include "testfolder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <memory>

// A board window of its own, offscreen: a program folder with the pictures and a game index,
// scripted message boxes, and the window once opened.
struct BoardWindow {
    TestFolder dir;
    ScriptedMessageBoxes boxes;
    AppContext context{dir.path(), boxes};
    std::unique_ptr<Form1> form;

    explicit BoardWindow(const QByteArray &index = "000First\r\n001Second\r\n002\r\n7\r\n")
    {
        if (!index.isNull())
            dir.write(QStringLiteral("GIndex.dat"), index);
    }
    Form1 *open()
    {
        form = std::make_unique<Form1>(context);
        form->resize(1280, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("board window not exposed");
        return form.get();
    }
    void reset() { QTest::mouseClick(form->findChild<QAbstractButton *>("Command1"), Qt::LeftButton); }
    // "Start Recording New Game" into a slot of the list, its question answered Yes.
    void startRecording(int slot = 0)
    {
        boxes.answers = {true};
        form->findChild<QComboBox *>("Combo2")->setCurrentIndex(slot);
        QTest::mouseClick(form->findChild<QAbstractButton *>("cmdRecord"), Qt::LeftButton);
    }
    QStringList items(const char *combo) const
    {
        auto *box = form->findChild<QComboBox *>(combo);
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }
    void trigger(const char *action) { form->findChild<QAction *>(QString::fromLatin1(action))->trigger(); }
};

// Puts a game into a slot of the board window's folder, as "import-pgn" would.
inline void importGame(BoardWindow &board, int slot, const std::string &moves)
{
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames("[Event \"Test\"]\n\n" + moves + "\n");
    QString error;
    QVERIFY(PgnTransfer::importGame(board.context.folder, games.front(), 1, slot, &error) !=
            PgnTransfer::Imported::Nothing);
}
