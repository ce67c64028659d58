/*
 * Drops pieces on a board by square number and checks what a drop can touch: the board, the
 * current move, the journal and record files, the pictures sent to the view and the message boxes.
 * A move starts in handleDrop. When it brings a Pawn to the far row, a promotion becomes pending,
 * and further drops are intercepted until endPromotion succeeds with the code left in the state.
 * Tests build their own game or context, so nothing carries over between them and their order does
 * not matter.
 */
#include "game.h"
#include "moves/drophandler.h"

#include <QTest>

using Moves::handleDrop;

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
// supplies the rows for the slot of the same name, which then runs once per row.
class TestDropHandler : public QObject {
    Q_OBJECT
private slots:
    void workedExample();
    void refusedDropChangesNothing();
    void captures();
    void clicks_data();
    void clicks();
    void emptySquareNeverMoves();
    void noTurnOrder();
    void movesWithoutARecordFile();
    void unwritableJournalStillMoves();
    void promotionOfAWhitePawn();
    void promotionOfAYellowPawn();
    void promotionLockShowsTheFrame();
    void secondPromotionUsesTheLeftoverCode();
    void promotionWithNoPicture_data();
    void promotionWithNoPicture();
    void otherSidesCodeReleasesTheLock();
};

// One ordinary move, followed through its outputs. In a Square, the second value is the shade (5
// black, 10 blue) and the third the side (0 none, 1 Yellow, 2 White). The picture name follows the
// shade landed on, so the Pawn leaving black 9 for blue 17 becomes PYU.JPG.
void TestDropHandler::workedExample()
{
    Game game;
    game.state.recordFileName = QStringLiteral("RF000.dat");
    handleDrop(game.context, 9, 17);
    QCOMPARE(game.journal(), fixture(QStringLiteral("journal-worked-example.dat")));
    QCOMPARE(game.dir.read(QStringLiteral("RF000.dat")), fixture(QStringLiteral("record-worked-example.dat")));
    QCOMPARE(game.state.board[9], (Square{9, 5, 0, QStringLiteral("BLACK.BMP"), QStringLiteral("Blank")}));
    QCOMPARE(game.state.board[17], (Square{17, 10, 1, QStringLiteral("PYU.JPG"), QStringLiteral("Pawn")}));
    // The order counts: the vacated square is painted first, then the target.
    QCOMPARE(game.view.calls, (QStringList{"show 9 BLACK.BMP", "show 17 PYU.JPG"}));
    QCOMPARE(game.view.trace2, QStringLiteral(" 9     17    5    10"));
    QCOMPARE(game.state.fromSquare, 9);
    QCOMPARE(game.state.toSquare, 17);
}

void TestDropHandler::refusedDropChangesNothing()
{
    Game game;
    game.state.recordFileName = QStringLiteral("RF000.dat");
    // A copy, so that the loop below can compare all 64 squares with the position before the three
    // drops.
    const Board before = game.state.board;
    handleDrop(game.context, 1, 17); // Knight onto its own shade
    handleDrop(game.context, 9, 8);  // Pawn onto a blue square held by its own side
    handleDrop(game.context, 2, 19); // Bishop onto the other shade
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], before[i]);
    QVERIFY(game.view.calls.isEmpty());
    QVERIFY(!game.dir.exists(QStringLiteral("LastMove.dat")));
    QVERIFY(!game.dir.exists(QStringLiteral("RF000.dat")));
    QCOMPARE(game.state.fromSquare, 2); // only the current move and the trace follow a refusal
    QCOMPARE(game.state.toSquare, 19);
    QVERIFY(game.boxes.shown.isEmpty());
}

// These captures succeed whatever the distance, and a capture is journalled like a plain move: ten
// lines each, 30 for three.
void TestDropHandler::captures()
{
    Game game;
    handleDrop(game.context, 9, 54); // Yellow Pawn takes the White Pawn on a black square, far away
    QCOMPARE(game.state.board[54], (Square{54, 5, 1, QStringLiteral("PYB.JPG"), QStringLiteral("Pawn")}));
    // The same target refused the Pawn from 9 in the test above, so the moving piece decides here,
    // not only the occupant.
    handleDrop(game.context, 0, 8); // a Rook takes a piece of its own side
    QCOMPARE(game.state.board[8], (Square{8, 10, 1, QStringLiteral("RYU.JPG"), QStringLiteral("Rook")}));
    handleDrop(game.context, 61, 2); // White Bishop across the board onto the Yellow Bishop
    QCOMPARE(game.state.board[2], (Square{2, 5, 2, QStringLiteral("BWB.JPG"), QStringLiteral("Bishop")}));
    QCOMPARE(game.journal().count('\n'), 30);
}

// The letter case of the picture name is part of the check: the two journalled rows end in .JPG,
// while the Knight keeps a lower-case .jpg.
void TestDropHandler::clicks_data()
{
    QTest::addColumn<int>("square");
    QTest::addColumn<bool>("journalled");
    QTest::addColumn<QString>("image");
    QTest::newRow("Queen") << 4 << true << "QYB.JPG";
    QTest::newRow("Pawn") << 12 << true << "PYU.JPG";
    QTest::newRow("Knight") << 1 << false << "NYU.jpg";
}

void TestDropHandler::clicks()
{
    QFETCH(int, square);
    QFETCH(bool, journalled);
    QFETCH(QString, image);
    Game game;
    game.state.recordFileName = QStringLiteral("RF000.dat");
    const Square before = game.state.board[square];
    handleDrop(game.context, square, square);
    QCOMPARE(game.state.board[square].imageName, image);
    QCOMPARE(game.state.board[square].pieceName, before.pieceName);
    QCOMPARE(game.state.board[square].side, before.side);
    QVERIFY(game.view.calls.isEmpty()); // the picture is not reloaded
    QVERIFY(!game.dir.exists(QStringLiteral("RF000.dat")));
    if (journalled) {
        const QByteArray journal = game.journal();
        QCOMPARE(journal.count('\n'), 10);
        // Ten ended lines split into eleven parts, the last one empty. Parts 0 to 4 describe the
        // source and 5 to 9 the target, which are one square in a click.
        const QList<QByteArray> lines = journal.split('\n');
        QCOMPARE(lines.mid(0, 5), lines.mid(5, 5)); // both halves the same square
    } else {
        QVERIFY(!game.dir.exists(QStringLiteral("LastMove.dat")));
    }
}

void TestDropHandler::emptySquareNeverMoves()
{
    Game game;
    game.state.board[20].pieceName = QStringLiteral("Queen"); // a name without a side stays put
    handleDrop(game.context, 20, 28);
    handleDrop(game.context, 30, 31);
    QCOMPARE(game.state.board[28].pieceName, QStringLiteral("Blank"));
    QVERIFY(!game.dir.exists(QStringLiteral("LastMove.dat")));
}

void TestDropHandler::noTurnOrder()
{
    Game game;
    handleDrop(game.context, 9, 17);
    handleDrop(game.context, 17, 16); // the same Pawn again, sideways onto an empty square
    handleDrop(game.context, 16, 0);  // and backwards onto its own Rook, a square of its own shade
    QCOMPARE(game.state.board[0], (Square{0, 5, 1, QStringLiteral("PYB.JPG"), QStringLiteral("Pawn")}));
    QCOMPARE(game.journal().count('\n'), 30);
}

void TestDropHandler::movesWithoutARecordFile()
{
    Game game;
    handleDrop(game.context, 9, 17);
    QCOMPARE(game.state.board[17].pieceName, QStringLiteral("Pawn"));
    QCOMPARE(QDir(game.dir.path()).entryList({QStringLiteral("*.dat")}, QDir::Files),
             QStringList{QStringLiteral("LastMove.dat")});
}

// The folder does not exist, so neither file can be written, yet both moves must reach the board.
// Game is not used because it brings a folder of its own, so the view and the starting board are
// set up by hand.
void TestDropHandler::unwritableJournalStillMoves()
{
    ScriptedMessageBoxes boxes;
    AppContext context(QStringLiteral("/nonexistent-knightquill-folder"), boxes);
    RecordingView view;
    context.view = &view;
    resetBoard(context.state.board, nullptr);
    context.state.recordFileName = QStringLiteral("RF000.dat");
    Moves::handleDrop(context, 9, 17);
    Moves::handleDrop(context, 17, 25);
    QCOMPARE(context.state.board[25].pieceName, QStringLiteral("Pawn"));
    // Two pictures for each of the two moves.
    QCOMPARE(view.calls.size(), 4);
    QCOMPARE(boxes.shown.size(), 2); // once for the journal, once for the record file
}

void TestDropHandler::promotionOfAWhitePawn()
{
    Game game;
    game.state.recordFileName = QStringLiteral("RF000.dat");
    // Emptied first, so that the Pawn's arrival is a plain move and not a capture.
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    handleDrop(game.context, 51, 3); // the White Pawn lands on an empty square of its own shade
    // Both files are read after the move but before the click. The later comparison therefore also
    // proves that a click on a waiting Pawn adds no journal lines, unlike the Pawn click in
    // clicks().
    const QByteArray journal = game.journal();
    const QByteArray record = game.dir.read(QStringLiteral("RF000.dat"));
    handleDrop(game.context, 3, 3); // the click shows the panel
    QVERIFY(game.view.whiteFrame);
    Moves::choosePromotion(game.context, "QW");
    Moves::endPromotion(game.context, true);
    // The picture name is the chosen code, the shade letter and the extension: QW, U for blue 10,
    // then .JPG.
    QCOMPARE(game.state.board[3], (Square{3, 10, 2, QStringLiteral("QWU.JPG"), QStringLiteral("Queen")}));
    QVERIFY(!game.view.whiteFrame);
    QCOMPARE(game.view.calls.last(), QStringLiteral("hide White"));
    // The new piece is shown before the panel is hidden.
    QCOMPARE(game.view.calls.at(game.view.calls.size() - 2), QStringLiteral("show 3 QWU.JPG"));
    QCOMPARE(game.journal(), journal); // a promotion writes no file
    QCOMPARE(game.dir.read(QStringLiteral("RF000.dat")), record);
    QVERIFY(!Moves::promotionPending(game.context));
}

// The same sequence for the other side, whose far row is at the high end of the board; false ends
// it for Yellow.
void TestDropHandler::promotionOfAYellowPawn()
{
    Game game;
    game.state.board[60] = Square{60, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    handleDrop(game.context, 12, 60);
    handleDrop(game.context, 60, 60);
    QVERIFY(game.view.yellowFrame);
    Moves::choosePromotion(game.context, "RY");
    Moves::endPromotion(game.context, false);
    QCOMPARE(game.state.board[60], (Square{60, 10, 1, QStringLiteral("RYU.jpg"), QStringLiteral("Rook")}));
    QVERIFY(!game.view.yellowFrame);
}

// The lock holds for both sides: the second drop below lifts a Yellow Pawn, yet White's panel is
// the one shown.
void TestDropHandler::promotionLockShowsTheFrame()
{
    Game game;
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    handleDrop(game.context, 51, 3);
    const Board before = game.state.board;
    const QByteArray journal = game.journal();
    // Forgets the pictures of the promoting move, so that only the intercepted drops are counted.
    game.view.calls.clear();
    handleDrop(game.context, 62, 45); // another piece: nothing moves, White's panel shows
    handleDrop(game.context, 10, 18);
    QCOMPARE(game.view.calls, (QStringList{"frame White", "frame White"}));
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], before[i]);
    QCOMPARE(game.journal(), journal);
    QCOMPARE(game.state.toSquare, 3); // the intercepted drops do not change the current move
    Moves::dropOnWhitePromotion(game.context);
    QCOMPARE(game.state.promotionCode, QStringLiteral("B:"));
}

// Ending a promotion does not clear the code. NW from the first one gives NWU.JPG again on square
// 5, and the panel need not have been shown before endPromotion.
void TestDropHandler::secondPromotionUsesTheLeftoverCode()
{
    Game game;
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    game.state.board[5] = Square{5, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    handleDrop(game.context, 51, 3);
    Moves::choosePromotion(game.context, "NW");
    Moves::endPromotion(game.context, true);
    handleDrop(game.context, 53, 5);
    Moves::endPromotion(game.context, true); // no new choice
    QCOMPARE(game.state.board[5], (Square{5, 10, 2, QStringLiteral("NWU.JPG"), QStringLiteral("Knight")}));
    QCOMPARE(game.state.promotionCode, QStringLiteral("NW"));
}

void TestDropHandler::promotionWithNoPicture_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("picture");
    QTest::newRow("nothing chosen yet") << ""
                                        << "U.JPG";
    QTest::newRow("dropped on the panel") << "B:"
                                          << "B:U.JPG";
    QTest::newRow("unknown code") << "ZZ"
                                  << "ZZU.JPG";
}

// A code without a matching picture must leave everything as it was: ZZ on blue leads to ZZU.JPG,
// one message names it, and the promotion stays pending with its panel open, so another choice can
// follow.
void TestDropHandler::promotionWithNoPicture()
{
    QFETCH(QString, code);
    QFETCH(QString, picture);
    Game game;
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    handleDrop(game.context, 51, 3);
    handleDrop(game.context, 3, 3);
    // Set directly in the state, bypassing choosePromotion, to reach each code in the table.
    game.state.promotionCode = code;
    const Square before = game.state.board[3];
    game.view.calls.clear();
    Moves::endPromotion(game.context, true);
    QCOMPARE(game.state.board[3], before);
    QVERIFY(game.view.whiteFrame);
    QVERIFY(game.view.calls.isEmpty());
    QCOMPARE(game.boxes.shown.size(), 1);
    QVERIFY(game.boxes.shown[0].contains(picture));
    QVERIFY(Moves::promotionPending(game.context));
}

// QYU.JPG exists, so the promotion ends although White is finishing it with a Yellow code. The
// side stays 2, but the piece name comes out empty.
void TestDropHandler::otherSidesCodeReleasesTheLock()
{
    Game game;
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    handleDrop(game.context, 51, 3);
    Moves::choosePromotion(game.context, "QY"); // chosen on Yellow's panel
    Moves::endPromotion(game.context, true);
    QCOMPARE(game.state.board[3], (Square{3, 10, 2, QStringLiteral("QYU.JPG"), QString()}));
    QVERIFY(!Moves::promotionPending(game.context));
    handleDrop(game.context, 3, 11); // a piece without a name no longer moves
    // Still White's on square 3, so the drop onto 11 was refused.
    QCOMPARE(game.state.board[3].side, 2);
}

// Supplies a main without an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_APPLESS_MAIN(TestDropHandler)
#include "test_drophandler.moc"
