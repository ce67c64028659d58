/*
 * Checks the board's starting state through resetBoard, looking both at the stored squares and at
 * what a RecordingView was asked to show. The data tables spell out the expected 64 squares by
 * hand, so the expectation doesn't come from the code being tested. The last test resets a board
 * that is already in use, without a view, and checks what must change and what must stay.
 */
#include "board/board.h"
#include "board/boardview.h"
#include "board/initialposition.h"
#include "recordingview.h"
#include "session/module1.h"

#include <QTest>

class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void colourRule_data();
    void colourRule();
    void initialPosition_data();
    void initialPosition();
    void resetShowsEverySquareOnce();
    void resetOverAnOldGame();
};

void TestBoard::colourRule_data()
{
    QTest::addColumn<int>("square");
    QTest::addColumn<int>("shade");
    // The rows follow row plus column, counted from 0: an even sum gives 5, an odd one 10. Square
    // 17 is row 2, column 1, sum 3, so 10; square 63 is 7 + 7 = 14, so 5.
    QTest::newRow("0 bottom-left") << 0 << 5;
    QTest::newRow("7 bottom-right") << 7 << 10;
    QTest::newRow("56 top-left") << 56 << 10;
    QTest::newRow("63 top-right") << 63 << 5;
    QTest::newRow("9") << 9 << 5;
    QTest::newRow("17") << 17 << 10;
    QTest::newRow("60") << 60 << 10;
}

void TestBoard::colourRule()
{
    QFETCH(int, square);
    QFETCH(int, shade);
    QCOMPARE(Board::shadeOf(square), shade);
}

// The starting position, square by square, as the player sees it from Yellow's side.
void TestBoard::initialPosition_data()
{
    QTest::addColumn<int>("square");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("shade");
    QTest::addColumn<QString>("image");

    // Columns: square, piece, side, shade, picture. Side 1 holds squares 0 to 15, side 2 holds 48
    // to 63. The capitals in "BYB.JPG" matter, since the names are compared exactly.
    const char *home[][5] = {
        {"0", "Rook", "1", "5", "RYB.jpg"},     {"1", "Knight", "1", "10", "NYU.jpg"},
        {"2", "Bishop", "1", "5", "BYB.JPG"},   {"3", "King", "1", "10", "KYU.jpg"},
        {"4", "Queen", "1", "5", "QYB.jpg"},    {"5", "Bishop", "1", "10", "BYU.jpg"},
        {"6", "Knight", "1", "5", "NYB.jpg"},   {"7", "Rook", "1", "10", "RYU.jpg"},
        {"8", "Pawn", "1", "10", "PYU.jpg"},    {"9", "Pawn", "1", "5", "PYB.jpg"},
        {"10", "Pawn", "1", "10", "PYU.jpg"},   {"11", "Pawn", "1", "5", "PYB.jpg"},
        {"12", "Pawn", "1", "10", "PYU.jpg"},   {"13", "Pawn", "1", "5", "PYB.jpg"},
        {"14", "Pawn", "1", "10", "PYU.jpg"},   {"15", "Pawn", "1", "5", "PYB.jpg"},
        {"48", "Pawn", "2", "5", "PWB.jpg"},    {"49", "Pawn", "2", "10", "PWU.jpg"},
        {"50", "Pawn", "2", "5", "PWB.jpg"},    {"51", "Pawn", "2", "10", "PWU.jpg"},
        {"52", "Pawn", "2", "5", "PWB.jpg"},    {"53", "Pawn", "2", "10", "PWU.jpg"},
        {"54", "Pawn", "2", "5", "PWB.jpg"},    {"55", "Pawn", "2", "10", "PWU.jpg"},
        {"56", "Rook", "2", "10", "RWU.jpg"},   {"57", "Knight", "2", "5", "NWB.jpg"},
        {"58", "Bishop", "2", "10", "BWU.jpg"}, {"59", "King", "2", "5", "KWB.jpg"},
        {"60", "Queen", "2", "10", "QWU.jpg"},  {"61", "Bishop", "2", "5", "BWB.jpg"},
        {"62", "Knight", "2", "10", "NWU.jpg"}, {"63", "Rook", "2", "5", "RWB.jpg"},
    };
    for (const auto &row : home) {
        QTest::newRow(row[0]) << QByteArray(row[0]).toInt() << QString::fromLatin1(row[1]) << QByteArray(row[2]).toInt()
                              << QByteArray(row[3]).toInt() << QString::fromLatin1(row[4]);
    }
    // The 32 empty middle squares, split by shade: 16 is row 2, column 0, an even sum, so it
    // belongs here with shade 5.
    const QList<int> black = {16, 18, 20, 22, 25, 27, 29, 31, 32, 34, 36, 38, 41, 43, 45, 47};
    const QList<int> blue = {17, 19, 21, 23, 24, 26, 28, 30, 33, 35, 37, 39, 40, 42, 44, 46};
    for (int square : black)
        QTest::addRow("%d", square) << square << "Blank" << 0 << 5 << "black.bmp";
    for (int square : blue)
        QTest::addRow("%d", square) << square << "Blank" << 0 << 10 << "blue.bmp";
}

void TestBoard::initialPosition()
{
    QFETCH(int, square);
    QFETCH(QString, piece);
    QFETCH(int, side);
    QFETCH(int, shade);
    QFETCH(QString, image);

    Board board;
    RecordingView view;
    resetBoard(board, &view);
    // The order here is square, shade, side, picture, piece, which differs from the order of the
    // data columns.
    const Square expected{square, shade, side, image, piece};
    QCOMPARE(board[square], expected);
    // The picture shown is the one the record names, letter case as stored.
    QVERIFY(view.calls.contains(QStringLiteral("show %1 %2").arg(square).arg(image)));
}

void TestBoard::resetShowsEverySquareOnce()
{
    Board board;
    RecordingView view;
    resetBoard(board, &view);
    // 64 clears and 64 shows; one frame request more would break the count.
    QCOMPARE(view.calls.size(), 128);
    for (int i = 0; i < 64; ++i) {
        const qsizetype cleared = view.calls.indexOf(QStringLiteral("clear %1").arg(i));
        // The blank after the number keeps square 1 from matching "show 10" to "show 19".
        const QStringList shows = view.calls.filter(QRegularExpression(QStringLiteral("^show %1 ").arg(i)));
        QCOMPARE(shows.size(), 1);
        // A square must be cleared before it is shown; indexOf gives -1 when no clear was asked
        // for.
        QVERIFY(cleared >= 0 && cleared < view.calls.indexOf(shows.first()));
    }
}

void TestBoard::resetOverAnOldGame()
{
    Module1 state;
    // Leftovers of a game: a queen on a middle square, an emptied corner, and slot 66, which lies
    // beyond the 64 squares.
    state.board[20] = Square{20, 5, 2, QStringLiteral("QWB.JPG"), QStringLiteral("Queen")};
    state.board[0] = Square{0, 5, 0, QStringLiteral("BLACK.BMP"), QStringLiteral("Blank")};
    state.board[66] = Square{66, 10, 1, QStringLiteral("x"), QStringLiteral("y")};
    state.fromSquare = 12;
    state.toSquare = 28;
    state.promotionCode = QStringLiteral("QW");

    resetBoard(state.board, nullptr); // works without a board window too
    QCOMPARE(state.board[20], (Square{20, 5, 0, QStringLiteral("black.bmp"), QStringLiteral("Blank")}));
    QCOMPARE(state.board[0], (Square{0, 5, 1, QStringLiteral("RYB.jpg"), QStringLiteral("Rook")}));
    // Spare slots, the current move and the promotion code are not the reset's business.
    QCOMPARE(state.board[66], (Square{66, 10, 1, QStringLiteral("x"), QStringLiteral("y")}));
    QCOMPARE(state.fromSquare, 12);
    QCOMPARE(state.toSquare, 28);
    QCOMPARE(state.promotionCode, QStringLiteral("QW"));

    // A second reset must change nothing, in the spare slots either.
    Board again = state.board;
    resetBoard(state.board, nullptr);
    for (int i = 0; i < Board::SlotCount; ++i)
        QCOMPARE(state.board[i], again[i]);
}

QTEST_APPLESS_MAIN(TestBoard)
#include "test_board.moc"
