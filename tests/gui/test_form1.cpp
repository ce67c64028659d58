/*
 * Drives the chess board window as a player would, with clicks, drags, keys, menu actions and
 * typed moves, and checks what it shows against the model in the context and the files in the
 * program folder. A typical test builds a BoardWindow, opens a Form1 from it and resets the board
 * before moving, because a freshly opened window hides its squares and clears their sides. Moves
 * then run through the form into LastMove.dat and, once a recording is chosen, into an RF file
 * that the moves list, stepping and playback read back. Questions and messages go to scripted
 * boxes, so that no test waits for a person.
 */
#include "board/initialposition.h"
#include "boardwindow.h"
#include "boardwindow/form1.h"
#include "boardwindow/squarelabel.h"
#include "game.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/movelist.h"
#include "gamefiles/moverecord.h"
#include "gameindex/gameindex.h"
#include "moves/drophandler.h"
#include "pictures/picturecache.h"
#include "pictures/squarecolours.h"
#include "testfolder.h"
#include "widgets/qtmessageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

using Board1 = BoardWindow;

// Turns a rectangle in twips into pixels at 15 twips each, the ratio at 96 dots per inch. Each of
// the four numbers is rounded by itself, to the nearest pixel: a square 1000 twips wide gives
// 66.67 and so 67, and a top of -600 gives -40. The right edge is therefore the rounded left plus
// the rounded width, not a rounding of the right edge in twips.
QRect twipsRect(int left, int top, int width, int height)
{
    return {qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0)};
}

} // namespace

// Qt Test runs these private slots in the order declared, and calls a slot ending in _data first
// to fill the table its namesake reads with QFETCH. A new test must stand under private slots or
// it is not run. The tests build their own windows and folders, so they pass no boards, journals
// or records on to one another. Only the configuration folder is common to them.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A configuration folder of the test's own, which must stay empty.
        QStandardPaths::setTestModeEnabled(true);
        // Test mode must already be on here: it makes writableLocation answer with a folder for
        // tests. With the two lines swapped this would delete the user's real configuration folder
        // and everything in it.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
    }
    void fileDialogsWriteNoSettings_data();
    void fileDialogsWriteNoSettings();
    void controls_data();
    void controls();
    void squaresStandOnTheBoard();
    void loadHidesAndFillsTheLists();
    void indexLines_data();
    void indexLines();
    void resetShowsTheStartingPosition();
    void resetKeepsTheJournal();
    void reopeningKeepsTheOldModel();
    void missingPictureShowsTheSquareColour();
    void squareColourTooLargeIsSaid();
    void unwritableFolderStillResets();
    void drags_data();
    void drags();
    void dragMovesAPawnAndCancelTakesItBack();
    void promotionThroughThePanel();
    void textFromOutsideIsOnlyText_data();
    void textFromOutsideIsOnlyText();
    void openingOfARecordedGame();
    void playbackSaysEachMoveInWords();
    void movesListGrowsAsReadingTheWholeFile();
    void aChosenGameWithoutItsFileStepsToTheStart();
    void longGameIsListedWhileTheWindowAnswers();
    void promotionPanelHoldsTheStepsAndTheChoice();
    void hugeIndexListsItsHead_data();
    void hugeIndexListsItsHead();
    void pictureCacheKeepsNoMisses();
    void typedGameNamesStayTyped_data();
    void typedGameNamesStayTyped();
    void gamesMenuImportsAndExports();
    void keyboardPlaysLikeTheMouse_data();
    void keyboardPlaysLikeTheMouse();
    void flippedViewTurnsOnlyTheView();
    void coordinatesFollowTheView();
    void steppingShowsWhatPlaybackShows();
};

// One row for each control: its object name, its parent's name, its text, its place within the
// parent, whether its font is bold, and whether it is shown once the form has loaded. The texts
// are compared exactly, so the space at the end of "Play " and the run of spaces in Label1 count.
void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("shownAtLoad");

    // The object name serves as the row name too, so a failure names the control and one row can
    // be run alone from the command line.
    auto row = [](const char *name, const char *parent, const char *text, QRect place, bool bold, bool shown) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << QString::fromLatin1(text)
                            << place << bold << shown;
    };
    row("Frame1", "Form1", "Record Game", twipsRect(12000, 840, 2775, 3375), true, true);
    row("Combo2", "Frame1", "Select File for Recording", twipsRect(240, 360, 2295, 315), false, true);
    row("Command4", "Frame1", "Continue Recording Last Game", twipsRect(360, 1080, 1935, 615), true, true);
    row("cmdRecord", "Frame1", "Start Recording New Game", twipsRect(360, 1920, 1935, 615), true, true);
    row("Command3", "Frame1", "Stop Recording", twipsRect(360, 2760, 1935, 615), true, true);
    row("Frame5", "Form1", "Play Back Game ", twipsRect(12000, 4440, 2895, 5055), true, true);
    row("Label1", "Frame5", "Set the Play Back speed           0--5 seconds", twipsRect(240, 1200, 2175, 495), true,
        true);
    row("cmdPause", "Frame5", "Pause/Continue", twipsRect(360, 3360, 2055, 615), true, true);
    row("Command10", "Frame5", "Stop Play", twipsRect(360, 4200, 2055, 615), true, true);
    row("Command2", "Frame5", "Pause/Continue", twipsRect(480, 5640, 1935, 615), true, true);
    row("Combo1", "Form1", "Select Game", twipsRect(12240, 5040, 2175, 315), false, true);
    row("Text3", "Form1", "0", twipsRect(12960, 6360, 495, 375), true, true);
    row("Command12", "Form1", "Play ", twipsRect(12360, 6960, 2055, 615), true, true);
    // Both promotion panels start hidden, yet the rows of their options and buttons say true. The
    // test asks whether a control is visible to its own parent, which a hidden parent does not
    // change.
    row("Frame2", "Form1", "White Promotion", twipsRect(360, 360, 2535, 2895), false, false);
    row("Option1", "Frame2", "Queen", twipsRect(360, 360, 1815, 255), false, true);
    row("Option3", "Frame2", "Knight", twipsRect(360, 840, 1815, 255), false, true);
    row("Option2", "Frame2", "Bishop", twipsRect(360, 1320, 1695, 255), false, true);
    row("Option4", "Frame2", "Rook", twipsRect(360, 1680, 1575, 375), false, true);
    row("Command8", "Frame2", "End Promtion", twipsRect(360, 2160, 1815, 495), false, true);
    row("Command5", "Form1", "Cancel Last Move", twipsRect(1080, 3600, 1455, 735), true, true);
    row("Frame3", "Form1", "YellowPromotion", twipsRect(480, 4680, 2655, 2895), false, false);
    row("Option5", "Frame3", "Queen", twipsRect(240, 360, 1575, 255), false, true);
    row("Option6", "Frame3", "Bishop", twipsRect(240, 840, 1455, 375), false, true);
    row("Option7", "Frame3", "Knight", twipsRect(240, 1320, 1335, 255), false, true);
    row("Option8", "Frame3", "Rook", twipsRect(240, 1680, 1575, 375), false, true);
    row("Command9", "Frame3", "End Promotion", twipsRect(480, 2160, 1695, 495), false, true);
    row("Label5", "Form1", "", twipsRect(1080, 7800, 1005, 1005), true, true);
    row("Command1", "Form1", "Reset Board", twipsRect(6600, 120, 2055, 855), true, true);
    // This button lies above the window's top edge: -600 twips is -40 pixels and it is 33 high, so
    // it ends before 0. It counts as shown all the same, since it was never hidden, and the
    // keyboard and the tests still reach it.
    row("Command7", "Form1", "ViewLastMove", twipsRect(5280, -600, 1215, 495), false, true);
    row("Text1", "Form1", "Text1", twipsRect(0, 2640, 3375, 4095), false, false);
    row("Text2", "Form1", "Text2", twipsRect(240, -480, 2295, 3135), false, false);
    row("Picture1(64)", "Form1", "", twipsRect(13320, -480, 540, 495), false, false);
    row("Picture1(65)", "Form1", "", twipsRect(13560, -480, 540, 495), false, false);
}

// Looks a control up by its object name and compares it with its row. Every row gets a new window,
// so nothing done to one control can colour the result for another.
void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(bool, bold);
    QFETCH(bool, shownAtLoad);

    Board1 board;
    Form1 *form = board.open();
    auto *control = form->findChild<QWidget *>(name);
    // QVERIFY leaves the test when the name is not found; the lines below would otherwise use a
    // null pointer.
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->font().bold(), bold);
    // isVisibleTo tells whether the control would show if its parent did. isVisible would depend
    // on the whole chain of parents and would be false for everything on a hidden panel.
    QCOMPARE(control->isVisibleTo(control->parentWidget()), shownAtLoad);
    // The text comes from a different property in each class of widget. A control of none of the
    // classes below leaves this empty, which compares equal to the empty text of a row such as
    // Picture1(64).
    QString shown;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        shown = group->title();
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        shown = combo->currentText();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        shown = edit->text();
    else if (auto *box = qobject_cast<QPlainTextEdit *>(control))
        shown = box->toPlainText();
    else if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    QCOMPARE(shown, text);
}

// Pins the corners of the board and two squares of one column. Square 0 is at the bottom left, 7
// at the bottom right, 56 at the top left and 63 at the top right. The letters run from h to a
// along a row and the ranks fall from 8 to 1 as the number grows, so square i is on rank 8 - i /
// 8: square 51 is e2 and 35 is e4.
void TestForm1::squaresStandOnTheBoard()
{
    Board1 board;
    Form1 *form = board.open();
    QCOMPARE(form->square(0)->geometry(), twipsRect(3675, 8280, 1000, 1000));
    QCOMPARE(form->square(7)->geometry(), twipsRect(10680, 8280, 1000, 1000));
    QCOMPARE(form->square(56)->geometry(), twipsRect(3675, 1275, 1000, 1000));
    QCOMPARE(form->square(63)->geometry(), twipsRect(10680, 1275, 1000, 1000));
    // Squares 52 and 28 are both in column 4 but do not line up: 7665 twips is pixel 511 and 7680
    // is pixel 512. A place worked out from the column alone would miss this by a pixel.
    QCOMPARE(form->square(52)->geometry(), twipsRect(7665, 2280, 1000, 1000)); // row 6's own lefts
    QCOMPARE(form->square(28)->geometry(), twipsRect(7680, 5280, 1000, 1000));
    QCOMPARE(form->findChild<QWidget *>("Picture1(64)")->property("tag").toString(), QStringLiteral("5"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Chess Board"));
}

// Loading has to give a blank start whatever the model held before: squares hidden and numbered,
// no side on any of them, both lists filled from the index, and the form entered in the context as
// its view.
void TestForm1::loadHidesAndFillsTheLists()
{
    Board1 board;
    // A side left over from earlier use, planted before the window opens. Without it the check for
    // 0 below could pass on a model that was simply new.
    board.context.state.board[5].side = 2;
    Form1 *form = board.open();
    for (int i = 0; i < 64; ++i) {
        QVERIFY(!form->square(i)->isVisibleTo(form));
        QCOMPARE(board.context.state.board[i].squareId, i);
        QCOMPARE(board.context.state.board[i].side, 0);
    }
    // An entry is the line's first three characters, a space, and the rest. A line of three
    // characters or fewer still gets the space, so a bare "7" becomes "7 ".
    const QStringList entries{"000 First", "001 Second", "002 ", "7 "};
    QCOMPARE(board.items("Combo1"), entries);
    QCOMPARE(board.items("Combo2"), entries);
    // The context holds the form as its BoardView base, so the form is cast to that type to
    // compare like with like.
    QCOMPARE(board.context.view, static_cast<BoardView *>(form));
    // Closing the window must also take it out of the context; a later move would otherwise tell a
    // form that is gone to redraw.
    board.form.reset();
    QVERIFY(!board.context.view);
}

// Indexes of several shapes, with the entries both lists should hold. A row with no entries
// expects empty lists, not a list holding one blank entry.
void TestForm1::indexLines_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("entries");
    // A null array and an empty one are different here. The null one stands for no index file at
    // all, the empty one for a file of no bytes, and the test tells them apart with isNull.
    QTest::newRow("missing") << QByteArray() << QStringList();
    QTest::newRow("empty") << QByteArray("") << QStringList();
    QTest::newRow("three characters") << QByteArray("000\r\n") << QStringList{"000 "};
    // The short line "1" must give an entry of its own. Were it dropped, "002B" would move up from
    // position 2 to position 1, and a choice by position would land on the wrong game.
    QTest::newRow("short line keeps its place")
        << QByteArray("000A\r\n1\r\n002B\r\n") << QStringList{"000 A", "1 ", "002 B"};
    // The last line has no line end and still counts as a line.
    QTest::newRow("bare line feeds") << QByteArray("000A\n001B") << QStringList{"000 A", "001 B"};
}

// Opening the window must only read the index. Both lists hold the same entries, and a missing or
// odd index brings no message box.
void TestForm1::indexLines()
{
    QFETCH(QByteArray, index);
    QFETCH(QStringList, entries);
    Board1 board(index);
    board.open();
    QCOMPARE(board.items("Combo1"), entries);
    QCOMPARE(board.items("Combo2"), entries);
    QCOMPARE(board.dir.exists(QStringLiteral("GIndex.dat")), !index.isNull()); // never created
    QVERIFY(board.boxes.shown.isEmpty());
}

// After a reset the squares must agree at three levels: the picture name in the model, the name
// the square says it shows, and the pixels that reach the screen.
void TestForm1::resetShowsTheStartingPosition()
{
    Board1 board;
    Form1 *form = board.open();
    // Any text will do; it only shows that the reset clears the label rather than finding it
    // empty.
    form->findChild<QLabel *>("Label5")->setText(QStringLiteral("x"));
    board.reset();
    QVERIFY(form->findChild<QLabel *>("Label5")->text().isEmpty());
    for (int i = 0; i < 64; ++i) {
        QVERIFY(form->square(i)->isVisible());
        QCOMPARE(form->square(i)->shownPicture(), board.context.state.board[i].imageName);
        // The names could agree while nothing was loaded, so the pixmap is checked as well.
        QVERIFY(!form->square(i)->pixmap().isNull());
    }
    QCOMPARE(form->square(2)->shownPicture(), QStringLiteral("BYB.JPG"));
    QCOMPARE(form->square(17)->shownPicture(), QStringLiteral("blue.bmp"));
    QCOMPARE(form->square(59)->shownPicture(), QStringLiteral("KWB.jpg"));
    // Setting up the board is not a move, so the journal has nothing in it.
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")), QByteArray());
    // The screen: a yellow piece at the bottom, a white one at the top, the corners' colours.
    const QImage image = form->grab().toImage();
    // The squares' geometry is in the form's coordinates, and so is the grabbed image, so a place
    // can be used as a pixel without mapping. The centre falls on the piece.
    const auto centre = [&](int i) { return image.pixelColor(form->square(i)->geometry().center()); };
    // One pixel in from the top left corner, where the picture shows the square's colour and not
    // the piece.
    const auto corner = [&](int i) { return image.pixelColor(form->square(i)->geometry().topLeft() + QPoint(1, 1)); };
    QVERIFY(centre(4).red() > 200 && centre(4).green() > 150 && centre(4).blue() < 100);    // yellow queen
    QVERIFY(centre(60).red() > 200 && centre(60).green() > 200 && centre(60).blue() > 200); // white queen
    // Piece pictures are JPEG: colours within a few steps.
    const auto near = [](QColor a, QColor b) {
        // Each channel is compared by itself and may differ by at most 7, enough for JPEG but far
        // less than the difference between two board colours.
        return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
    };
    // The shade follows row plus column: an even sum gives 5, an odd one 10. Square 0 has sum 0
    // and square 63 has 7 + 7 = 14, so both are 5; squares 7 and 56 have sum 7 and are 10.
    QVERIFY(near(corner(0), squareColour(5)));
    QVERIFY(near(corner(63), squareColour(5)));
    QVERIFY(near(corner(7), squareColour(10)));
    QVERIFY(near(corner(56), squareColour(10)));
    QCOMPARE(corner(16), squareColour(5)); // the empty squares are exact
    QCOMPARE(corner(17), squareColour(10));
}

// A reset leaves an existing journal as it is, neither emptied nor added to. The second reset
// shows that this also holds when the board is already set up.
void TestForm1::resetKeepsTheJournal()
{
    Board1 board;
    board.dir.write(QStringLiteral("LastMove.dat"), "old\r\n");
    board.open();
    board.reset();
    board.reset();
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")), QByteArray("old\r\n"));
}

// Opening the window again clears the side of every square but keeps names, pictures and shades
// from the game before. Code that runs between opening and a reset therefore finds a model only
// half cleared: a square may name a Queen and yet belong to no one.
void TestForm1::reopeningKeepsTheOldModel()
{
    Board1 board;
    board.open();
    board.reset();
    // A Queen in the middle of the board, where the starting position has nothing, so that a model
    // set up afresh could not pass for one that was kept.
    board.context.state.board[20] = Square{20, 5, 2, QStringLiteral("QWB.JPG"), QStringLiteral("Queen")};
    // A copy, taken before the second window loads and changes the model it is compared with.
    const Board before = board.context.state.board;
    Form1 *form = board.open(); // a new window, loaded afresh
    for (int i = 0; i < 64; ++i) {
        const Square &now = board.context.state.board[i];
        QVERIFY(!form->square(i)->isVisibleTo(form));
        QCOMPARE(now.side, 0);
        QCOMPARE(now.pieceName, before[i].pieceName);
        QCOMPARE(now.imageName, before[i].imageName);
        QCOMPARE(now.shade, before[i].shade);
    }
}

// Covers the two ways a piece picture can fail: PYB.jpg is gone, and PYU.jpg exists but holds no
// picture. Yellow's pawns stand on squares 8 to 15 and use the two in turn, so square 9, of shade
// 5, shows the first case and square 8, of shade 10, the second.
void TestForm1::missingPictureShowsTheSquareColour()
{
    Board1 board;
    QVERIFY(QFile::remove(board.dir.filePath(QStringLiteral("PYB.jpg"))));
    board.dir.write(QStringLiteral("PYU.jpg"), "not a picture");
    Form1 *form = board.open();
    board.reset();
    // A point near the middle of a square 67 pixels wide, which a pawn would cover. The plain
    // colour there means that no piece was drawn at all.
    QCOMPARE(form->square(9)->pixmap().toImage().pixelColor(30, 30), squareColour(5));
    QCOMPARE(form->square(8)->pixmap().toImage().pixelColor(30, 30), squareColour(10));
    QVERIFY(board.boxes.shown.isEmpty());
    // A picture that is there but cannot be used is said once on the status line; a missing
    // one is the player's choice and needs no word.
    QTRY_COMPARE(form->status(), QStringLiteral("The board is reset: White moves first. The picture PYU.jpg is not "
                                                "shown (it is not a picture that can be read); its squares show "
                                                "their plain colour."));
    board.reset();
    // The note about a picture can come after the reset's own message, so the test lets events run
    // for a moment before it looks. Looking at once would pass even if the note were about to be
    // said again.
    QTest::qWait(50);
    QCOMPARE(form->status(), QStringLiteral("The board is reset: White moves first"));
}

void TestForm1::squareColourTooLargeIsSaid()
{
    // black.bmp past the bound a picture file may have: the plain colour, and a word why.
    Board1 board;
    // One byte over the bound, the smallest size that must be refused.
    board.dir.write(QStringLiteral("black.bmp"), QByteArray(PictureCache::maxFileBytes + 1, 'B'));
    Form1 *form = board.open();
    board.reset();
    // The search starts at the first row without pieces, since squares 0 to 15 hold Yellow's. The
    // comparison heeds case, and a reset writes this name in small letters; after a move the same
    // picture may be named BLACK.BMP.
    int empty = 16;
    while (board.context.state.board[empty].imageName != QLatin1String("black.bmp"))
        ++empty;
    QCOMPARE(form->square(empty)->pixmap().toImage().pixelColor(30, 30), squareColour(Board::shadeOf(empty)));
    QTRY_VERIFY2(form->status().contains(QLatin1String("The picture black.bmp is not shown (it is larger than 16 MB)")),
                 qPrintable(form->status()));
}

// With a folder that does not exist nothing can be read or written, yet the reset must still set
// up the model and show the squares, and must not bother the player with a message. The context
// and form are made by hand because a BoardWindow brings a folder of its own.
void TestForm1::unwritableFolderStillResets()
{
    ScriptedMessageBoxes boxes;
    // Boxes, context and form are declared in this order because each is given the one before it.
    // They are destroyed in reverse, so the form goes while its context still exists.
    AppContext context(QStringLiteral("/nonexistent-knightquill-folder"), boxes);
    Form1 form(context);
    form.show();
    QTest::mouseClick(form.findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    QCOMPARE(context.state.board[0].pieceName, QStringLiteral("Rook"));
    QVERIFY(form.square(0)->isVisible());
    QVERIFY(boxes.shown.isEmpty());
}

// What a drag from a square reports, by where it ends. Another square and the bare ground of the
// White promotion panel give a signal; the controls on that panel, the Yellow panel, a button and
// a label give none.
void TestForm1::drags_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("target"); // a square number, "Frame2", or another control
    QTest::addColumn<QString>("expected");
    QTest::newRow("square to square") << 9 << "17"
                                      << "square 9 17";
    QTest::newRow("far away") << 0 << "63"
                              << "square 0 63";
    // An empty target means press and release without moving. It reports the square dropped on
    // itself, just as a drag that goes away and comes back does. Promotion depends on this,
    // because a click on a pawn that has reached the last row opens the panel.
    QTest::newRow("click") << 9 << ""
                           << "square 9 9";
    QTest::newRow("back onto itself") << 12 << "12"
                                      << "square 12 12";
    QTest::newRow("White promotion panel") << 9 << "Frame2"
                                           << "white 9";
    // The panel counts only where it is bare: an option lying on it is a target of its own, and a
    // drop there is ignored.
    QTest::newRow("option on the panel") << 9 << "Option1"
                                         << "";
    QTest::newRow("button on the panel") << 9 << "Command8"
                                         << "";
    QTest::newRow("Yellow promotion panel") << 9 << "Frame3"
                                            << "";
    QTest::newRow("a button") << 9 << "Command1"
                              << "";
    QTest::newRow("empty window") << 9 << "Label5"
                                  << "";
}

// Plays one row with the mouse and collects the form's two drop signals as text, so that a wrong
// signal, a second one or a missing one all show in a single comparison.
void TestForm1::drags()
{
    QFETCH(int, source);
    QFETCH(QString, target);
    QFETCH(QString, expected);

    Board1 board;
    Form1 *form = board.open();
    board.reset();
    // Both panels are hidden after loading, and a drop can only land on what is shown.
    form->findChild<QWidget *>("Frame2")->show();
    form->findChild<QWidget *>("Frame3")->show();
    QStringList drops;
    connect(form, &Form1::squareDropped, form,
            [&](int from, int to) { drops.append(QStringLiteral("square %1 %2").arg(from).arg(to)); });
    connect(form, &Form1::whitePromotionDropped, form,
            [&](int from) { drops.append(QStringLiteral("white %1").arg(from)); });

    QWidget *from = form->square(source);
    const QPoint start = from->rect().center();
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    if (target.isEmpty()) {
        QTest::mouseRelease(from, Qt::LeftButton, {}, start);
    } else {
        bool isSquare = false;
        // toInt clears the flag for a name such as "Frame2", and the target is then looked up as a
        // control.
        const int square = target.toInt(&isSquare);
        // The target is only needed for its place on the screen. Every mouse event goes to the
        // square that was pressed, as it does in a real drag while the button is held.
        QWidget *to = isSquare ? form->square(square) : form->findChild<QWidget *>(target);
        // The panel's own ground lies beside and below its controls.
        const QPoint inside =
            target == QLatin1String("Frame2") ? to->rect().bottomRight() - QPoint(8, 8) : to->rect().center();
        // The events need the end point in the source square's own coordinates, so it is mapped to
        // the screen and back. It usually lies far outside the square and may be negative.
        const QPoint end = from->mapFromGlobal(to->mapToGlobal(inside));
        // A small step first, so that the drag has begun before the pointer jumps to its target.
        QTest::mouseMove(from, start + QPoint(10, 10));
        QTest::mouseMove(from, end);
        // While the piece is being carried its picture must be visible. The row that ends on its
        // own square is excused from this.
        QVERIFY(isSquare && square == source ? true : form->findChild<QLabel *>("dragImage")->isVisible());
        QTest::mouseRelease(from, Qt::LeftButton, {}, end);
    }
    // Whatever the target, accepted or not, the carried picture must be gone after the release.
    QVERIFY(!form->findChild<QLabel *>("dragImage")->isVisible());
    QCOMPARE(drops.join(u','), expected);
}

namespace {

// Carries a piece from one square to another with the mouse, in the same steps as the test above
// but between squares only. It checks nothing itself, so a move that is refused passes here
// without a sign and callers must look at the board or the files.
void drag(Form1 *form, int from, int to)
{
    QWidget *source = form->square(from);
    QWidget *target = form->square(to);
    const QPoint start = source->rect().center();
    const QPoint end = source->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    QTest::mousePress(source, Qt::LeftButton, {}, start);
    QTest::mouseMove(source, start + QPoint(8, 8));
    QTest::mouseMove(source, end);
    QTest::mouseRelease(source, Qt::LeftButton, {}, end);
}

} // namespace

// Follows one pawn move through everything it touches, the journal, the record, the pictures and
// the hidden text boxes, and then takes it back. Square 9 is g7 and 17 is g6.
void TestForm1::dragMovesAPawnAndCancelTakesItBack()
{
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    // Naming the file in the state is enough to have moves recorded; this goes round the question
    // that the record button asks.
    board.context.state.recordFileName = QStringLiteral("RF000.dat");
    drag(form, 9, 17);
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")), fixture(QStringLiteral("journal-worked-example.dat")));
    QCOMPARE(board.dir.read(QStringLiteral("RF000.dat")), fixture(QStringLiteral("record-worked-example.dat")));
    // The square left behind shows the empty picture for its shade, black for 5, and the pawn's
    // picture changes from its black version to its blue one, because square 17 has shade 10.
    QCOMPARE(form->square(9)->shownPicture(), QStringLiteral("BLACK.BMP"));
    QCOMPARE(form->square(17)->shownPicture(), QStringLiteral("PYU.JPG"));
    // The numbers are the source, the target and the shades of the two: 9 and 17, then 5 and 10.
    QCOMPARE(form->findChild<QPlainTextEdit *>("Text2")->toPlainText(), QStringLiteral(" 9     17    5    10"));

    drag(form, 1, 17); // a Knight onto its own shade: refused without a word
    // The length is still that of the one record written by the pawn's move, so the refused drag
    // added nothing to the journal.
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")).size(), 64);

    QTest::mouseClick(form->findChild<QAbstractButton *>("Command5"), Qt::LeftButton);
    // Cancelling brings back the pictures the squares had before the move, including the spelling
    // PYB.jpg that the reset uses.
    QCOMPARE(form->square(9)->shownPicture(), QStringLiteral("PYB.jpg"));
    QCOMPARE(form->square(17)->shownPicture(), QStringLiteral("blue.bmp"));
    QCOMPARE(form->findChild<QPlainTextEdit *>("Text1")->toPlainText().split(QRegularExpression("[\\r\\n]+")),
             (QStringList{"10", " 0"}));
    QVERIFY(board.boxes.shown.isEmpty());

    // The button lies outside the window's visible part, but QTest hands the click to the widget
    // itself, so its place does not matter.
    QTest::mouseClick(form->findChild<QAbstractButton *>("Command7"), Qt::LeftButton);
    QVERIFY(form->findChild<QPlainTextEdit *>("Text1")->toPlainText().contains(QStringLiteral("PYB.jpg")));
}

// A promotion takes three steps: the pawn reaches the last row, a click on it opens its side's
// panel, and the panel's button puts the chosen piece on the square. Both sides are played, since
// each has its own panel, options and button.
void TestForm1::promotionThroughThePanel()
{
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    // A drag is not held to the rules of chess, so the pawn can go from e2 to e8 in one move. That
    // saves playing a whole game to reach a promotion.
    drag(form, 51, 3); // the White Pawn takes the Yellow King: a blue square of its own shade
    QTest::mouseClick(form->square(3), Qt::LeftButton);
    auto *frame2 = form->findChild<QWidget *>("Frame2");
    QVERIFY(frame2->isVisible());
    QVERIFY(!form->findChild<QWidget *>("Frame3")->isVisible());
    // The click goes near the left edge, on the round mark. A radio button may not answer in the
    // blank space to the right of its text, where the middle of a wide one can lie.
    QTest::mouseClick(form->findChild<QAbstractButton *>("Option1"), Qt::LeftButton, {}, QPoint(5, 5));
    // Choosing an option only stores the code. The pawn stays on the square until the button below
    // ends the promotion.
    QCOMPARE(board.context.state.promotionCode, QStringLiteral("QW"));
    QTest::mouseClick(form->findChild<QAbstractButton *>("Command8"), Qt::LeftButton);
    QVERIFY(!frame2->isVisible());
    QCOMPARE(form->square(3)->shownPicture(), QStringLiteral("QWU.JPG"));
    QCOMPARE(board.context.state.board[3].pieceName, QStringLiteral("Queen"));

    drag(form, 12, 60); // a Yellow Pawn onto White's Queen on the blue square 60
    QTest::mouseClick(form->square(60), Qt::LeftButton);
    QVERIFY(form->findChild<QWidget *>("Frame3")->isVisible());
    // The two panels list their pieces in different orders: Option7 is the Knight here, while on
    // White's panel the Knight is Option3.
    QTest::mouseClick(form->findChild<QAbstractButton *>("Option7"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(form->findChild<QAbstractButton *>("Command9"), Qt::LeftButton);
    QCOMPARE(form->square(60)->shownPicture(), QStringLiteral("NYU.jpg"));
    QVERIFY(board.boxes.shown.isEmpty());
}

void TestForm1::textFromOutsideIsOnlyText_data()
{
    // A picture tag would make a label open the path; a fifo there would hang the window.
    QTest::addColumn<QString>("way");
    QTest::newRow("typed move") << "typed";
    QTest::newRow("piece name in a record file") << "record";
    QTest::newRow("title in the index") << "index";
}

// Sends the same markup in by each of the three ways and expects to read it back letter for
// letter. Text that was rendered as markup would lose its tags.
void TestForm1::textFromOutsideIsOnlyText()
{
    QFETCH(QString, way);
    const QByteArray tag = "<img src=/nonexistent/knightquill.png><b>bold</b>";
    Board1 board("000First\r\n001" + tag + "\r\n");
    QByteArray record = fixture(QStringLiteral("record-worked-example.dat"));
    // Only the piece name in a valid record is replaced, so the record can still be read far
    // enough for the name to reach the status line.
    record.replace("Pawn\r\n", tag + "\r\n");
    board.dir.write(QStringLiteral("RF000.dat"), record);
    Form1 *form = board.open();
    board.reset();
    QString shown;
    if (way == QLatin1String("typed")) {
        // The typed text is no move, and the refusal repeats it, which is how it gets onto the
        // status line.
        form->typeMove(QString::fromLatin1(tag));
        shown = form->status();
    } else if (way == QLatin1String("record")) {
        form->findChild<QComboBox *>("Combo1")->setCurrentIndex(0);
        form->stepTo(0);
        shown = form->status();
    } else {
        shown = board.items("Combo1").value(1);
    }
    QVERIFY2(shown.contains(QString::fromLatin1(tag)), qPrintable(shown));
    // Every label of the window shows its text as it is.
    for (QLabel *label : form->findChildren<QLabel *>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
}

// Checks the opening's name as moves are typed, when the game leaves the book, and when stepping
// goes back. Entries count from 0, so said[5] is Bc5 and said[6] is c3.
void TestForm1::openingOfARecordedGame()
{
    // An Italian game typed while it is recorded: the line above the moves list names its
    // deepest opening, and the status line says each new opening once.
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    board.startRecording();
    auto *opening = form->findChild<QLabel *>("openingName");
    QStringList said;
    for (const char *move : {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "c3", "a6"}) {
        form->typeMove(QString::fromLatin1(move));
        said.append(form->status());
    }
    QCOMPARE(opening->text(), QStringLiteral("C53 Giuoco Piano"));
    QCOMPARE(said[5], QStringLiteral("Yellow: Bishop f8 to c5 (Bc5). Opening: C50 Giuoco Piano"));
    QCOMPARE(said[6], QStringLiteral("White: Pawn c2 to c3 (c3). Opening: C53 Giuoco Piano"));
    QCOMPARE(said[7], QStringLiteral("Yellow: Pawn a7 to a6 (a6)")); // past the book: nothing new
    // Each of the first seven moves entered a named opening of its own; a6 left the book.
    QCOMPARE(said.filter(QStringLiteral(". Opening: ")).size(), 7);
    QCOMPARE(said[0], QStringLiteral("White: Pawn e2 to e4 (e4). Opening: B00 King's pawn opening"));
    // Stepping back names the opening of the position shown.
    form->stepTo(5);
    QCOMPARE(opening->text(), QStringLiteral("C50 Giuoco Piano"));
    form->stepTo(-1);
    QCOMPARE(opening->text(), QString());
}

void TestForm1::playbackSaysEachMoveInWords()
{
    // A game with an en passant and a castling, played back: after each record the status line
    // says the move in words, a move of two records naming its SAN with the second. The record
    // that takes the captured pawn off its square once read ": Blank d5 to d5".
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    board.startRecording();
    for (const char *move : {"e4", "Nf6", "e5", "d5", "exd6", "g6", "Nf3", "Bg7", "Be2", "O-O"}) {
        form->typeMove(QString::fromLatin1(move));
        if (QByteArray(move) == "exd6")
            Moves::removeTaken(board.context, 28); // d5, as a game against the engine and an import write it
    }
    // Ten moves are listed although twelve records were written: the en passant and the castling
    // take two each. The list counts moves, while playback goes record by record.
    QCOMPARE(form->moves().size(), 10);
    board.reset();
    board.boxes.answers = {true};
    QStringList said;
    double now = 0;
    // Each reading of this clock is half a second later than the last, so playback's time passes
    // without the test having to wait for it.
    board.context.playback.clock = [&now] { return now += 0.5; };
    // Playback calls this between records, when the status line still tells of the record before.
    // The line for the last record is therefore picked up after play returns, and the first one
    // caught belongs to the reset.
    board.context.playback.pump = [&](int) {
        said.append(form->status());
        return true;
    };
    board.context.playback.play(QStringLiteral("000 First"), 0, QStringLiteral("1"));
    said.append(form->status());
    said.removeFirst(); // the reset's, before the first record
    QCOMPARE(said, QStringList({
                       "White: Pawn e2 to e4 (e4). Opening: B00 King's pawn opening",
                       "Yellow: Knight g8 to f6 (Nf6). Opening: B02 Alekhine's defence",
                       "White: Pawn e4 to e5 (e5)",
                       "Yellow: Pawn d7 to d5 (d5)",
                       "White: Pawn e5 to d6",
                       "The pawn taken en passant leaves d5 (exd6)",
                       "Yellow: Pawn g7 to g6 (g6)",
                       "White: Knight g1 to f3 (Nf3)",
                       "Yellow: Bishop f8 to g7 (Bg7)",
                       "White: Bishop f1 to e2 (Be2)",
                       "Yellow: King e8 to g8",
                       "Yellow: Rook h8 to f8 (O-O)",
                   }));
}

// The lists come from the index alone, so a title can be chosen whose RF file was never written.
// The game is then empty, and every step in it must end at the start.
void TestForm1::aChosenGameWithoutItsFileStepsToTheStart()
{
    // "Select Game" on a title whose record file is missing: the list is empty, and the keys of
    // the list (End, Home, Left) once stepped into a board never read and ended the program.
    Board1 board;
    Form1 *form = board.open();
    auto *combo = form->findChild<QComboBox *>("Combo1");
    combo->setCurrentIndex(0);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user. The
    // test sends it so that the form acts as if the entry had been picked.
    emit combo->activated(0);
    QCOMPARE(form->moves().size(), 0);
    // The focus goes to the table because the keys that step through a game are the table's.
    form->movesTable()->setFocus();
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(form->movesTable(), key);
    QCOMPARE(form->status(), QStringLiteral("The start of the game"));
    // The reset board: the start a playback of the game would begin from.
    QCOMPARE(form->square(51)->shownPicture().left(2), QStringLiteral("PW"));
    QVERIFY(!board.dir.exists(QStringLiteral("RF000.dat")));
}

void TestForm1::movesListGrowsAsReadingTheWholeFile()
{
    // After each recorded move the list reads only the new record; it must show what reading the
    // whole file shows, cell by cell, with its opening and its last position: through castling,
    // a move taken back, en passant, and files another program cut short or edited in place.
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    board.startRecording();
    const QString file = QStringLiteral("RF000.dat");
    const QAbstractItemModel *table = form->movesTable()->model();
    // Reads the file from scratch, builds the list again and compares it with the one that grew
    // move by move. A failed QVERIFY2 leaves only this lambda, so the test goes on with the next
    // move; the text passed in tells which move went wrong.
    const auto matchesTheFile = [&](const QString &when) {
        const QList<MoveRecord> records = recordsIn(board.dir.read(file));
        const MoveList::List whole = MoveList::build(records);
        const ListedGame &shown = form->moves();
        QVERIFY2(shown.size() == whole.entries.size(), qPrintable(when));
        // The table begins at the number of the first move listed, so a row is the move's number
        // less this one.
        const int first = whole.entries.isEmpty() ? 1 : whole.entries.first().number;
        // Counts the cells that hold a move, White's in column 1 and Black's in column 2. This
        // catches cells left over from a move since taken back, which looking only at the expected
        // cells would miss.
        int cells = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column : {1, 2})
                cells += table->index(row, column).data(Qt::UserRole).isValid();
        QVERIFY2(cells == whole.entries.size(), qPrintable(when));
        // The rows run from the first move number to the last. With the fifteen moves at the end
        // of the typed game the last is White's eighth, so there are 8 - 1 + 1 = 8 rows, and
        // Black's cell in the last one is empty.
        QVERIFY2(table->rowCount() == (whole.entries.isEmpty() ? 0 : whole.entries.last().number - first + 1),
                 qPrintable(when));
        for (qsizetype i = 0; i < whole.entries.size(); ++i) {
            const ListedGame::Entry a = shown.entry(i);
            const MoveList::Entry &b = whole.entries[i];
            QVERIFY2(a.text == b.text && a.number == b.number && a.black == b.black && a.why == b.why &&
                         a.recordEnd == b.recordEnd,
                     qPrintable(when + QStringLiteral(", entry %1").arg(i)));
            // The cell's user role holds the entry's index, which links a cell to its step. A move
            // listed with a reason against it is marked (!) after its text.
            const QModelIndex item = table->index(b.number - first, b.black ? 2 : 1);
            QVERIFY2(item.data().toString() == (b.why.isEmpty() ? b.text : b.text + QStringLiteral(" (!)")) &&
                         item.data(Qt::UserRole).toInt() == i,
                     qPrintable(when + QStringLiteral(", cell of entry %1").arg(i)));
        }
        QVERIFY2(shown.status() == whole.status, qPrintable(when));
        // The opening is worked out again from all the records, since the window's own line was
        // brought up to date one move at a time. With no opening reached the line must be empty.
        const ChessGame::Exported game = ChessGame::fromRecords(records);
        const chess::openings::Reached reached = ChessGame::openingOf(game);
        QVERIFY2(form->findChild<QLabel *>("openingName")->text() ==
                     (reached.opening ? QString::fromStdString(reached.opening->text()) : QString()),
                 qPrintable(when));
    };
    const char *moves[] = {"e4", "e5", "Nf3",  "Nc6", "Bc4", "Bc5",  "O-O",  "Nf6", "cancel",
                           "d6", "d4", "exd4", "e5",  "f5",  "exf6", "gxf6", "Re1"};
    for (const char *move : moves) {
        // The word cancel stands for a press of Cancel Last Move; all the others are typed as
        // moves.
        if (QByteArray(move) == "cancel")
            QTest::mouseClick(form->findChild<QAbstractButton *>("Command5"), Qt::LeftButton);
        else
            form->typeMove(QString::fromLatin1(move));
        matchesTheFile(QString::fromLatin1(move));
    }
    QCOMPARE(form->moves().size(), 15); // Nf6 taken back
    // The sixteen moves less Nf6 leave fifteen, and exf6 comes thirteenth, at index 12. Were Nf6
    // still listed, it would be at 13.
    QCOMPARE(form->moves().entry(12).text, QStringLiteral("exf6"));

    // Stepping to the end shows the board as playback leaves it (the knight taken back with Cancel
    // Last Move stays on f6, as its record does); to the start, the starting position.
    Module1 played;
    // A second model, set up without a view and moved on by the records alone. It shows what the
    // file says, whatever the window has done.
    resetBoard(played.board, nullptr);
    {
        QByteArray records = board.dir.read(file);
        // The buffer works on the array it points to and does not copy it, so the array is
        // declared first and outlives it.
        QBuffer buffer(&records);
        buffer.open(QIODevice::ReadOnly);
        MoveRecords::Reader reader(buffer);
        MoveRecord record;
        while (reader.next(record) == MoveRecords::ReadResult::Record)
            MoveRecords::apply(record, played);
    }
    // Stepping changes the board shown but must not touch the squares of the current move; they
    // are compared after the step.
    const int from = board.context.state.fromSquare, to = board.context.state.toSquare;
    form->stepTo(int(form->moves().size()) - 1);
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(board.context.state.board[i], played.board[i]);
        QCOMPARE(form->square(i)->shownPicture(), played.board[i].imageName);
    }
    QCOMPARE(board.context.state.fromSquare, from);
    QCOMPARE(board.context.state.toSquare, to);
    form->stepTo(-1);
    Board start;
    resetBoard(start, nullptr);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(form->square(i)->shownPicture(), start[i].imageName);
    form->stepTo(int(form->moves().size()) - 1);

    // Another program cuts the file short: when the list is next told of a change, it
    // reads the file whole.
    QByteArray bytes = board.dir.read(file);
    // The size divided by the number of records is the length of one record when all are equally
    // long, so exactly the last one is cut off.
    bytes.chop(bytes.size() / form->moves().records().size());
    board.dir.write(file, bytes);
    form->recordsChanged();
    matchesTheFile(QStringLiteral("after the file was cut"));

    // An edit in place keeps the size; its time tells. A letter of the first record's piece
    // changes, so that the record is no chess move any more.
    bytes = board.dir.read(file);
    const qsizetype at = bytes.indexOf("Pawn");
    QVERIFY(at > 0);
    {
        QFile edited(board.dir.path() + u'/' + file);
        // The file is opened for reading and writing because opening it for writing alone would
        // empty it, and the size must stay the same.
        QVERIFY(edited.open(QIODevice::ReadWrite));
        QVERIFY(edited.seek(at));
        QCOMPARE(edited.write("Pxwn"), qint64(4));
        // The bytes must reach the file before its time is set; written later, they would set the
        // time back to now.
        QVERIFY(edited.flush());
        // Ten seconds ahead, so that the time differs even where files keep it in whole seconds.
        QVERIFY(edited.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    }
    form->recordsChanged();
    matchesTheFile(QStringLiteral("after an edit in place"));
    QVERIFY(!form->moves().problem().isEmpty());
}

// Two rules about an open promotion panel: no stepping while it waits, and the piece chosen last
// is offered again at the next promotion.
void TestForm1::promotionPanelHoldsTheStepsAndTheChoice()
{
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    board.startRecording();
    // An ordinary move first, f2 to f3, so that there is something in the list to step to.
    drag(form, 50, 42);
    drag(form, 51, 3);
    QTest::mouseClick(form->square(3), Qt::LeftButton); // the panel opens for the Pawn on 3
    QVERIFY(form->findChild<QWidget *>("Frame2")->isVisible());
    QVERIFY(form->moves().size() > 0);

    // A step would move the square the panel ends on: it is refused, and says why.
    Module1 &state = board.context.state;
    const Board before = state.board;
    const int from = state.fromSquare, to = state.toSquare;
    const QString code = state.promotionCode;
    for (int step : {-1, 0})
        form->stepTo(step);
    QVERIFY(form->status().startsWith(QStringLiteral("Not stepped: a pawn waits for its promotion")));
    // The step is -2 as long as no step has been taken. It differs from -1, which is the start of
    // the game, so the refused step to -1 left no trace.
    QCOMPARE(form->step(), -2);
    QCOMPARE(state.fromSquare, from);
    QCOMPARE(state.toSquare, to);
    QCOMPARE(state.promotionCode, code);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(state.board[i], before[i]);
    QTest::mouseClick(form->findChild<QAbstractButton *>("Option3"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(form->findChild<QAbstractButton *>("Command8"), Qt::LeftButton);
    // The Knight lands on the square where the pawn waited, which shows that the refused steps did
    // not change where the panel ends.
    QCOMPARE(form->square(3)->shownPicture(), QStringLiteral("NWU.JPG"));

    // Once the panel is gone a step works, and leaves the current move's squares as they were.
    form->stepTo(0);
    QCOMPARE(form->step(), 0);
    QCOMPARE(state.fromSquare, 51);
    QCOMPARE(state.toSquare, 3);
    board.reset();

    // The next promotion, from the keyboard, starts with the Knight chosen before.
    QTest::keyClick(form->square(52), Qt::Key_Space);
    QTest::keyClick(form->square(4), Qt::Key_Space);
    QTest::keyClick(form->square(4), Qt::Key_Space);
    QVERIFY(form->findChild<QWidget *>("Frame2")->isVisible());
    // The Knight was chosen before the reset, so a reset does not clear the choice. The code is
    // already NW without a key pressed on the panel, and ending the promotion at once would give a
    // Knight.
    QVERIFY(form->findChild<QAbstractButton *>("Option3")->isChecked());
    QVERIFY(form->findChild<QAbstractButton *>("Option3")->hasFocus());
    QCOMPARE(state.promotionCode, QStringLiteral("NW"));
    QVERIFY(form->status().startsWith(QStringLiteral("White promotes: Knight chosen")));
}

// Two large indexes that strain different things: nine million bytes in lines of ordinary length,
// and twenty megabytes in which every byte ends an empty line.
void TestForm1::hugeIndexListsItsHead_data()
{
    QTest::addColumn<QByteArray>("index");
    QByteArray million;
    for (int i = 0; i < 1000000; ++i)
        million += QByteArray::number(i % 1000).rightJustified(3, '0') + "Game\r\n";
    QTest::newRow("a million lines") << million;
    QTest::newRow("20 MB of line ends") << QByteArray(20 << 20, '\n');
}

void TestForm1::longGameIsListedWhileTheWindowAnswers()
{
    // 500,000 records (the knights out and back, as drags write them) are read on another
    // thread: the window's events go on, the status line says how far the reading is, the list
    // then holds every move in some 40 bytes each, and gives them back for another game.
    Board1 board;
    std::vector<chess::Move> moves;
    chess::Position position;
    for (int i = 0; i < 500000; ++i) {
        // Four moves bring both knights home, so the cycle can repeat for ever and stays legal.
        // Entry i is the move i % 4: 499997 gives 1, Nf6, and 499999 gives 3, Ng8.
        static const char *const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        moves.push_back(*position.parseSquares(cycle[i % 4]));
        position.play(moves.back());
    }
    QByteArray bytes;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), moves))
        bytes += MoveRecords::formatRecord(record);
    // The test means something only if the file is past the size that is read at once; a smaller
    // one would be listed before the choice returned.
    QVERIFY(bytes.size() > MovesPanel::readAtOnceBytes);
    board.dir.write(QStringLiteral("RF001.dat"), bytes);
    Form1 *form = board.open();
    auto *combo = form->findChild<QComboBox *>("Combo1");
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    // Choosing the game has only started the reading; the list is filled later, once the events of
    // the window have run.
    QVERIFY(form->movesPanel()->reading());
    QVERIFY2(form->status().startsWith(QLatin1String("Reading RF001.dat: ")), qPrintable(form->status()));
    int ticks = 0;
    QTimer tick;
    // Counts only while the reading lasts, so a count above 0 proves that the event loop ran in
    // that time.
    connect(&tick, &QTimer::timeout, [&] { ticks += form->movesPanel()->reading() ? 1 : 0; });
    tick.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(!form->movesPanel()->reading(), 120000);
    QVERIFY(ticks > 0); // the window's events went on while the file was read
    QCOMPARE(form->moves().size(), qsizetype(500000));
    QCOMPARE(form->status(), QStringLiteral("RF001.dat read: 500000 moves listed"));
    // The bound leaves some room above the real use. It would fail if each entry held on to a text
    // of its own.
    QVERIFY2(form->moves().bytes() / 500000 <= 64, qPrintable(QString::number(form->moves().bytes() / 500000)));
    const QAbstractItemModel *rows = form->movesTable()->model();
    // Two moves to a row, so half a million moves make 250000 rows, and the last one ends with
    // Black's move.
    QCOMPARE(rows->rowCount(), 250000);
    QCOMPARE(rows->index(249999, 2).data().toString(), QStringLiteral("Ng8"));
    // The last move steps as any other.
    const auto pieceOn = [&](int file, int rank) {
        // Files and ranks count from 0, so (5, 5) is f6 and (6, 7) is g8. toBoard turns such a
        // square into the board's own numbering, which runs from h8.
        return board.context.state.board[ChessGame::toBoard(chess::squareAt(file, rank))].pieceName;
    };
    form->stepTo(499997); // ... Nf6
    QCOMPARE(pieceOn(5, 5), QStringLiteral("Knight"));
    form->stepTo(499999); // ... Ng8
    QCOMPARE(pieceOn(6, 7), QStringLiteral("Knight"));
    QCOMPARE(pieceOn(5, 5), QStringLiteral("Blank"));
    // Another game chosen: the long one is let go.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    QVERIFY(!form->movesPanel()->reading());
    // No file belongs to game 000 here, so the list is empty and the memory of the long game must
    // have been given back.
    QVERIFY(form->moves().bytes() < 100000);
    // Chosen again and left before its reading ends: the reading stops, nothing is listed late.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QVERIFY(form->movesPanel()->reading());
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    // Time for a reading that was not stopped to deliver its moves; they would then appear under
    // the wrong game.
    QTest::qWait(300);
    QCOMPARE(form->moves().size(), qsizetype(0));
}

// However long the index is, both lists stop at listedLines entries and the player is told that
// there are more. The file is compared at the end because a list cut short must never be written
// back over it.
void TestForm1::hugeIndexListsItsHead()
{
    QFETCH(QByteArray, index);
    Board1 board(index);
    board.open();
    QCOMPARE(board.items("Combo1").size(), GameIndex::listedLines);
    QCOMPARE(board.items("Combo2").size(), GameIndex::listedLines);
    const QString told = QStringLiteral("The game index GIndex.dat has more lines than the lists show: only its first "
                                        "1000 are listed. The file itself is unchanged.");
    QCOMPARE(board.boxes.shown, QStringList{told});
    // Said once a run, however often the window opens.
    board.open();
    QCOMPARE(board.boxes.shown, QStringList{told});
    QCOMPARE(board.dir.read(QStringLiteral("GIndex.dat")), index);
}

// Names with no file behind them must not take up room in the cache, while a picture that was
// found is kept once.
void TestForm1::pictureCacheKeepsNoMisses()
{
    TestFolder dir;
    ProgramFolder folder(dir.path());
    PictureCache cache(folder);
    // A game file can name any number of pictures that are not there.
    for (int i = 0; i < 20000; ++i)
        QVERIFY(cache.picture(QStringLiteral("missing%1.jpg").arg(i)).isNull());
    QCOMPARE(cache.size(), 0);
    // The two spellings differ only in case and name the same picture, so together with black.bmp
    // they make two entries, not three.
    QVERIFY(!cache.picture(QStringLiteral("PYU.JPG")).isNull());
    QVERIFY(!cache.picture(QStringLiteral("pyu.jpg")).isNull());
    QVERIFY(!cache.picture(QStringLiteral("black.bmp")).isNull());
    QCOMPARE(cache.size(), 2); // one entry per file, whatever the spelling
}

// A text typed into the recording box counts as typed even when it equals an entry. In these rows
// it leads to RF001.dat, while an entry really chosen leads to its own file. An entry chosen and
// then edited counts as typed again.
void TestForm1::typedGameNamesStayTyped_data()
{
    QTest::addColumn<QString>("typed");     // typed into the box after the list action
    QTest::addColumn<int>("downs");         // Down keys pressed in the box first: entries chosen
    QTest::addColumn<QString>("comboText"); // as the question repeats it
    QTest::addColumn<QString>("file");
    // All three entries begin with 0, so any completion by the box would show up in the text.
    QTest::newRow("one digit") << "0" << 0 << "0"
                               << "RF001.dat";
    QTest::newRow("an entry's text in other letters") << "002 third" << 0 << "002 third"
                                                      << "RF001.dat";
    QTest::newRow("an entry's very text, typed") << "002 Third" << 0 << "002 Third"
                                                 << "RF001.dat";
    QTest::newRow("chosen from the list") << "" << 3 << "002 Third"
                                          << "RF002.dat";
    QTest::newRow("chosen, then edited") << "x" << 1 << "000 Firstx"
                                         << "RF001.dat";
}

void TestForm1::typedGameNamesStayTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QString, comboText);
    QFETCH(QString, file);
    Board1 board("000First\r\n001Second\r\n002Third\r\n");
    Form1 *form = board.open();
    auto *combo = form->findChild<QComboBox *>("Combo2");
    combo->setFocus();
    // The box starts with its prompt in it. Selecting all of it lets the Delete below clear it, so
    // that only the typed text remains.
    combo->lineEdit()->selectAll();
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    if (!typed.isEmpty()) {
        // With nothing chosen the prompt is removed first; after a choice the cursor goes to the
        // end, so that typing adds to the entry, as in "000 Firstx".
        if (downs == 0)
            QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClick(combo->lineEdit(), Qt::Key_End);
        QTest::keyClicks(combo->lineEdit(), typed);
    }
    // Leaving the box picks no entry for a typed text.
    form->findChild<QWidget *>("Text3")->setFocus();
    QCOMPARE(combo->currentText(), comboText);

    // A Yes kept ready for the question asked before a file is overwritten. That question shows
    // which text the form took from the box.
    board.boxes.answers = {true};
    QTest::mouseClick(form->findChild<QAbstractButton *>("cmdRecord"), Qt::LeftButton);
    QCOMPARE(board.boxes.asked.value(0), QStringLiteral("This will delete the present content of \r\n\r\n") +
                                             QString(20, u' ') + comboText +
                                             QStringLiteral("\r\n\r\nDo you really want to continue?"));
    QCOMPARE(board.context.state.recordFileName, file);
}

void TestForm1::keyboardPlaysLikeTheMouse_data()
{
    QTest::addColumn<bool>("flipped");
    QTest::newRow("Yellow at the bottom") << false;
    QTest::newRow("White at the bottom") << true;
}

// Plays White's move with the arrow keys and Yellow's by typing, and requires the same files as
// the two drags would write. Both views are tried, since the arrows go by the screen while the
// squares keep their numbers.
void TestForm1::keyboardPlaysLikeTheMouse()
{
    QFETCH(bool, flipped);
    Board1 board;
    Form1 *form = board.open();
    form->setFlipped(flipped);
    board.context.state.recordFileName = QStringLiteral("RF000.dat");
    QTest::mouseClick(form->findChild<QPushButton *>("Command1"), Qt::LeftButton); // Reset Board
    QCOMPARE(form->status(), QStringLiteral("The board is reset: White moves first"));

    // Tab reaches e2 from the control before the board; Space picks its pawn up, two steps towards Yellow, Space puts
    // it down.
    QWidget *before = form->findChild<QPushButton *>("Command7"); // the last control made before the squares
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    // A single Tab goes into the board and lands on e2, not on the first square in number.
    QCOMPARE(QApplication::focusWidget(), form->square(51));
    QTest::keyClick(form->square(51), Qt::Key_Space);
    QVERIFY(form->status().contains(QStringLiteral("White Pawn on e2 picked up")));
    // White moves up the screen when White is at the bottom, down it when Yellow is.
    const Qt::Key forward = flipped ? Qt::Key_Up : Qt::Key_Down;
    QTest::keyClick(QApplication::focusWidget(), forward);
    QTest::keyClick(QApplication::focusWidget(), forward);
    // Each step goes one row towards Yellow, which takes 8 off the number in either view: 51, 43,
    // 35.
    QCOMPARE(QApplication::focusWidget(), form->square(35));
    QCOMPARE(form->square(35)->accessibleName(), QStringLiteral("e4, empty"));
    QTest::keyClick(form->square(35), Qt::Key_Space);
    QCOMPARE(form->status(), QStringLiteral("White: Pawn e2 to e4 (e4). Opening: B00 King's pawn opening"));
    QCOMPARE(form->square(35)->accessibleName(), QStringLiteral("e4, White Pawn"));
    QCOMPARE(form->square(51)->accessibleName(), QStringLiteral("e2, empty"));

    // Ctrl+M from anywhere in the window, a game list too; a typed answer; the records are those
    // of the two drags.
    auto *list = form->findChild<QComboBox *>("Combo2");
    list->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
    auto *edit = form->findChild<QLineEdit *>("txtMove");
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("Nf6"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(form->status(), QStringLiteral("Yellow: Knight g8 to f6 (Nf6). Opening: B02 Alekhine's defence"));
    QVERIFY(edit->text().isEmpty());
    // A game without a window gives the expected files. The drops go straight to the move code: e2
    // to e4 is 51 to 35, and g8 to f6 is 1 to 18.
    Game dragged;
    dragged.state.recordFileName = QStringLiteral("RF000.dat");
    Moves::handleDrop(dragged.context, 51, 35);
    Moves::handleDrop(dragged.context, 1, 18);
    QCOMPARE(board.dir.read(QStringLiteral("RF000.dat")), dragged.dir.read(QStringLiteral("RF000.dat")));
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")), dragged.journal());

    // A refusal keeps the text for mending and says why.
    QTest::keyClicks(edit, QStringLiteral("g1g3"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(form->status(), QStringLiteral("g1g3: the Knight cannot move there"));
    // The refused text is left selected, so typing a new move replaces it without clearing the box
    // first.
    QCOMPARE(edit->selectedText(), QStringLiteral("g1g3"));

    // Escape puts a piece picked up back.
    form->square(57)->setFocus();
    QTest::keyClick(form->square(57), Qt::Key_Space);
    QTest::keyClick(form->square(57), Qt::Key_Escape);
    QCOMPARE(form->status(), QStringLiteral("Put back"));
    // No message box up to here, so the keyboard help below is the first one shown and is found at
    // index 0.
    QCOMPARE(board.boxes.shown, QStringList());

    // The keys, told by the menu's Keyboard entry.
    form->findChild<QAction *>("mnuKeyboard")->trigger();
    QVERIFY(board.boxes.shown.value(0).startsWith(
        QStringLiteral("Playing by keyboard\r\n\r\nCtrl+M goes to the Move box.")));
}

// Takes one game through an import, an export, an export stopped by a bad record, and an export of
// all games. Each step leaves its file to the next, so their order matters.
void TestForm1::gamesMenuImportsAndExports()
{
    Board1 board("000First\r\n001Second\r\n002Third\r\n003Fourth\r\n");
    Form1 *form = board.open();
    QStringList menu;
    for (QAction *action : form->menuActions())
        menu.append(action->text());
    QCOMPARE(menu, (QStringList{"Directions", "Index Editor", "Games", "View", "Keyboard", "Exit"}));
    const auto trigger = [form](const char *name) {
        QAction *action = form->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        action->trigger();
    };

    // Import: a file, its third game, slot 3.
    board.boxes.files = {QStringLiteral(KNIGHTQUILL_TEST_DATA "/pgn/special-moves.pgn")};
    // The picks count from 0 in both lists: 2 is the third game in the file, and 3 is slot 003.
    board.boxes.picks = {2, 3};
    trigger("mnuImportGame");
    QCOMPARE(board.boxes.offered.value(2), QStringLiteral("3. ? - ?, Scholar's mate, ?, 1-0"));
    QCOMPARE(board.boxes.shown.last(), QStringLiteral("The game is now game 003 (RF003.dat): Scholar's mate."));
    QCOMPARE(board.items("Combo1").value(3), QStringLiteral("003 Scholar's mate"));
    // Seven moves, none of them castling or en passant, give seven records of ten lines each, and
    // so 70 line ends.
    QCOMPARE(board.dir.read(QStringLiteral("RF003.dat")).count('\n'), 70);

    // Export the game chosen in "Select Game".
    auto *combo = form->findChild<QComboBox *>("Combo1");
    // Four presses of Down reach the entry at index 3, because the first one goes from the prompt
    // to index 0.
    combo->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    const QString out = board.dir.filePath(QStringLiteral("exported.pgn"));
    board.boxes.files = {out};
    trigger("mnuExportGame");
    QCOMPARE(board.boxes.shown.last(), QStringLiteral("RF003.dat was exported to %1 (7 moves).").arg(out));
    QVERIFY(board.dir.read(QStringLiteral("exported.pgn")).contains("[Event \"Scholar's mate\"]"));
    QVERIFY(board.dir.read(QStringLiteral("exported.pgn")).contains("4. Qxf7# 1-0"));

    // A game file no chess rule allows: the question, then nothing written when answered No.
    const QByteArray record = fixture(QStringLiteral("record-worked-example.dat"));
    // A second record is made from the first by changing its source from 9 to 2, which is f8,
    // while the target stays g6. No pawn can move like that, so the export must stop at record 2.
    // The change is made on a copy, since replace alters the array it is called on.
    board.dir.write(QStringLiteral("RF003.dat"), record + QByteArray(record).replace(" 9 \r\n", " 2 \r\n"));
    board.boxes.answers = {false};
    trigger("mnuExportGame");
    QCOMPARE(board.boxes.asked.size(), 1);
    QCOMPARE(board.boxes.asked.last(), QStringLiteral("RF003.dat cannot be exported whole: record 2: Yellow Pawn "
                                                      "f8\u2013g6 is not a legal chess move here.\r\n\r\nExport the "
                                                      "moves before it?"));
    QCOMPARE(board.boxes.shown.last(), QStringLiteral("Nothing was exported."));

    // Export all: its progress goes through the sixty slots; cancelled, it writes nothing.
    const QString all = board.dir.filePath(QStringLiteral("all.pgn"));
    board.boxes.files = {all};
    // Cancels partway through the slots, so that some work is done before the export is given up.
    board.boxes.cancelAt = 10;
    trigger("mnuExportAll");
    QCOMPARE(board.boxes.shown.last(), QStringLiteral("The export was cancelled; no file was written."));
    QVERIFY(!QFileInfo::exists(all));
    board.boxes.cancelAt = -1;
    // The cancelled run left its steps behind; without clearing them the count of sixty would be
    // wrong.
    board.boxes.steps.clear();
    trigger("mnuExportAll");
    QCOMPARE(board.boxes.steps.size(), 60);
    // The steps count from 0, so the last of sixty slots is reported as 59.
    QCOMPARE(board.boxes.steps.last(), qMakePair(59, 60));
    QVERIFY(board.boxes.shown.last().startsWith(QStringLiteral("1 games were exported to %1.").arg(all)));
}

// Plays the same move in both views and compares the files byte for byte. Turning the board moves
// the squares on the screen but must not change their numbers, which are what the files hold.
void TestForm1::flippedViewTurnsOnlyTheView()
{
    QByteArray journals[2], records[2];
    QRect placeOfE7, bottomLeft;
    for (bool flip : {false, true}) {
        // A new window and folder for each view, so the second run cannot add to the files of the
        // first.
        Board1 board;
        Form1 *form = board.open();
        form->setFlipped(flip);
        board.reset();
        board.context.state.recordFileName = QStringLiteral("RF000.dat");
        if (!flip) {
            placeOfE7 = form->square(12)->geometry();
            bottomLeft = form->square(0)->geometry();
            QCOMPARE(form->square(63)->accessibleName(), QStringLiteral("a1, White Rook"));
        } else {
            // White at the bottom: e2 stands where e7 stood, a1 in the bottom-left corner.
            QCOMPARE(form->square(51)->geometry(), placeOfE7);
            QCOMPARE(form->childAt(bottomLeft.center()), form->square(63));
        }
        // The squares showing e2 and e4, found by what they show, dragged with the mouse.
        SquareLabel *e2 = nullptr, *e4 = nullptr;
        // The accessible names tell what a player would see, so the search does not rest on the
        // numbering that the test is about.
        for (int i = 0; i < 64; ++i) {
            if (form->square(i)->accessibleName() == QLatin1String("e2, White Pawn"))
                e2 = form->square(i);
            if (form->square(i)->accessibleName() == QLatin1String("e4, empty"))
                e4 = form->square(i);
        }
        QVERIFY(e2 && e4);
        drag(form, e2->index(), e4->index());
        QCOMPARE(e4->accessibleName(), QStringLiteral("e4, White Pawn"));
        journals[flip] = board.dir.read(QStringLiteral("LastMove.dat"));
        records[flip] = board.dir.read(QStringLiteral("RF000.dat"));
    }
    QCOMPARE(journals[1], journals[0]);
    QCOMPARE(records[1], records[0]);
    // The record starts with the source square on a line of its own. It says 51 in both runs,
    // although the mouse went a different way across the screen.
    QCOMPARE(records[0].left(5), QByteArray(" 51 \r"));
}

// The labels follow the view, and the two settings of the view outlast the window but not the run.
void TestForm1::coordinatesFollowTheView()
{
    // Puts the texts of eight labels together in order. Labels 0 to 7 lie under the board and 8 to
    // 15 beside it.
    const auto texts = [](Form1 *form, int from) {
        QString out;
        for (int i = from; i < from + 8; ++i)
            out += form->findChild<QLabel *>(QStringLiteral("coordinate%1").arg(i))->text();
        return out;
    };
    Board1 board;
    Form1 *form = board.open();
    QVERIFY(form->coordinatesShown());
    QCOMPARE(texts(form, 0), QStringLiteral("hgfedcba")); // left to right under the board
    QCOMPARE(texts(form, 8), QStringLiteral("87654321")); // bottom to top beside it
    form->findChild<QAction *>("mnuFlip")->trigger();
    QCOMPARE(texts(form, 0), QStringLiteral("abcdefgh"));
    QCOMPARE(texts(form, 8), QStringLiteral("12345678"));
    form->findChild<QAction *>("mnuCoordinates")->trigger();
    QVERIFY(!form->findChild<QLabel *>("coordinate0")->isVisible());

    // Kept while the program runs: the board window opened again shows the board as it was left.
    form = board.open();
    QVERIFY(form->flipped());
    QVERIFY(!form->coordinatesShown());
    QVERIFY(form->findChild<QAction *>("mnuFlip")->isChecked());
    QVERIFY(!form->findChild<QLabel *>("coordinate8")->isVisible());

    // A new run starts from the defaults, and nothing was written anywhere for it.
    Board1 next;
    form = next.open();
    QVERIFY(!form->flipped());
    QVERIFY(form->coordinatesShown());
    QVERIFY(form->findChild<QLabel *>("coordinate8")->isVisible());
    QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).isEmpty());
}

// Each row says whether the dialog is for saving or opening, and how it ends.
void TestForm1::fileDialogsWriteNoSettings_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("accept");
    QTest::newRow("open, cancelled") << false << false;
    QTest::newRow("save, cancelled") << true << false;
}

void TestForm1::fileDialogsWriteNoSettings()
{
    // The real file dialog of the Games menu's entries, cancelled or used: Qt keeps no history.
    QFETCH(bool, save);
    QFETCH(bool, accept);
    Board1 board;
    Form1 *form = board.open();
    QtMessageBoxes boxes;
    boxes.setParent(form);
    const QString chosen = board.dir.filePath(QStringLiteral("chosen.pgn"));
    // Shows that a dialog really appeared. Without it, a chooseFile that returned empty at once
    // would pass as cancelled.
    bool seen = false;
    // Looked for until it shows: the dialog's own event loop runs the timer.
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, form, [&] {
        QFileDialog *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<QFileDialog *>(widget); found && found->isVisible())
                dialog = found;
        if (!dialog)
            return;
        // Stopped before the dialog is closed, so that the timer does not act a second time.
        closer.stop();
        seen = true;
        if (accept) {
            dialog->selectFile(chosen);
            QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
        } else {
            dialog->reject();
        }
    });
    closer.start();
    // This call does not return until the dialog is closed, so the timer has to be running before
    // it.
    const QString answer = boxes.chooseFile(save, QStringLiteral("Export to PGN"), QStringLiteral("PGN (*.pgn)"));
    QVERIFY(seen);
    QCOMPARE(answer, accept ? chosen : QString());
    // Lets work that the dialog left in the queue finish before the folders are looked at.
    QCoreApplication::processEvents();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY2(QDir(config).isEmpty(),
             qPrintable(QDir(config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ')));
    // QSettings can take its folder from this variable or from the home folder, where test mode
    // has no effect, so both are looked at as well.
    const QString environment = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!environment.isEmpty())
        QVERIFY(QDir(environment).isEmpty());
    QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/.config/QtProject.conf")));
}

// Stepping to a move and playing back to it must give the same board, yet stepping writes nothing
// and is refused while a playback runs.
void TestForm1::steppingShowsWhatPlaybackShows()
{
    Board1 board;
    Form1 *form = board.open();
    board.reset();
    board.boxes.answers = {true};
    auto *combo2 = form->findChild<QComboBox *>("Combo2");
    combo2->setCurrentIndex(0);
    QTest::mouseClick(form->findChild<QAbstractButton *>("cmdRecord"), Qt::LeftButton);
    // The list follows the game being recorded as it grows.
    for (const auto &[from, to] : QList<QPair<int, int>>{{51, 35}, {11, 27}, {57, 42}, {9, 17}})
        drag(form, from, to);
    QCOMPARE(form->moves().size(), 4);
    QCOMPARE(form->movesTable()->model()->index(1, 1).data().toString(), QStringLiteral("Nf3"));
    QCOMPARE(form->findChild<QLabel *>("moveStatus")->text(), QStringLiteral("White to move, move 3"));
    const QByteArray records = board.dir.read(QStringLiteral("RF000.dat"));

    // Stepping to move k shows what playing back k records shows, and writes nothing.
    const QByteArray journal = board.dir.read(QStringLiteral("LastMove.dat"));
    // Starts from -1, the position before any move, for which the inner loop applies no record.
    for (int k = -1; k < 4; ++k) {
        form->stepTo(k);
        Module1 played;
        resetBoard(played.board, nullptr);
        QBuffer buffer;
        buffer.setData(records);
        buffer.open(QIODevice::ReadOnly);
        MoveRecords::Reader reader(buffer);
        MoveRecord record;
        for (int r = 0; r <= k && reader.next(record) == MoveRecords::ReadResult::Record; ++r)
            MoveRecords::apply(record, played);
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(board.context.state.board[i], played.board[i]);
            QCOMPARE(form->square(i)->shownPicture(), played.board[i].imageName);
        }
    }
    // Five steps later both files are unchanged, so a step is only a view of the game and not a
    // move.
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")), journal);
    QCOMPARE(board.dir.read(QStringLiteral("RF000.dat")), records);

    // The keys: Home, then right twice, left once, End.
    form->movesTable()->setFocus();
    QTest::keyClick(form->movesTable(), Qt::Key_Home);
    QCOMPARE(form->step(), -1);
    QCOMPARE(form->square(51)->shownPicture(), QStringLiteral("PWU.jpg"));
    QTest::keyClick(form->movesTable(), Qt::Key_Right);
    QTest::keyClick(form->movesTable(), Qt::Key_Right);
    QTest::keyClick(form->movesTable(), Qt::Key_Left);
    // Home gives -1, two presses of Right give 0 and 1, and Left goes back to 0, where only e4 has
    // been played.
    QCOMPARE(form->step(), 0);
    QCOMPARE(form->square(35)->shownPicture(), QStringLiteral("PWU.JPG"));
    QTest::keyClick(form->movesTable(), Qt::Key_End);
    QCOMPARE(form->step(), 3);
    QCOMPARE(form->movesTable()->currentIndex().data().toString(), QStringLiteral("g6"));

    // While a game plays back, stepping is refused and changes nothing.
    board.boxes.answers = {true};
    Board before;
    // Called while the playback is running. It copies the board, tries to step to the start, and
    // then ends the playback so that play returns.
    board.context.playback.pump = [&](int) {
        before = board.context.state.board;
        form->stepTo(-1);
        board.context.state.recordFileName.clear(); // nothing more to do
        board.context.playback.stop();
        return true;
    };
    board.context.playback.play(QStringLiteral("000 First"), 0, QStringLiteral("1"));
    QVERIFY(board.boxes.shown.contains(QStringLiteral("Stepping through a game is not possible while it plays back.")));
    // Had the step been carried out, the board would differ from the copy taken just before it.
    for (int i = 0; i < 64; ++i)
        QCOMPARE(board.context.state.board[i], before[i]);
}

// Supplies a main function that makes the QApplication the widgets need. The class is declared in
// a source file, so the include after this line has to bring in its meta-object code, through
// which the test slots are found.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
