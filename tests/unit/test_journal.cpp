/*
 * Tests taking back the last move from the journal, a text file with ten lines for each move: five
 * for each of its two squares, as they stood before the move. A test fills LastMove.dat through
 * handleDrop or by writing the worked-example fixture whole, cut, edited or repeated, and then
 * calls Journal::cancelLastMove or Journal::listing. It judges the outcome by the board, the
 * pictures asked of the view, the message boxes and the bytes of the file. Each such test builds
 * its own Game, so none relies on another. The last test checks the line counting of MoveRecords
 * by itself.
 */
#include "game.h"
#include "gamefiles/journal.h"
#include "gamefiles/moverecord.h"
#include "moves/drophandler.h"

#include <QBuffer>
#include <QTest>

using Moves::handleDrop;

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void cancelRestoresACapture();
    void cancelUndoesOnlyTheLastMove();
    void cancelRightAfterAReset();
    void cancelAfterAPromotion();
    void cancelAClick();
    void journalOfExactlyTenLines();
    void shortOrMissingJournal_data();
    void shortOrMissingJournal();
    void damagedJournal_data();
    void damagedJournal();
    void oddButWellFormedValuesAreRestored();
    void listingOfOneRecord();
    void listingOfAMissingJournal();
    void countLines();
};

void TestJournal::cancelRestoresACapture()
{
    Game game;
    game.state.recordFileName = QStringLiteral("RF000.dat");
    const Board before = game.state.board;
    handleDrop(game.context, 9, 54);
    const QByteArray journal = game.journal();
    const QByteArray record = game.dir.read(QStringLiteral("RF000.dat"));
    game.view.calls.clear();
    // The returned text is the journal's line count and, on a second line, that count less ten:
    // the number of lines that come before the record taken back. One move gives 10 and 0.
    QCOMPARE(Journal::cancelLastMove(game.context), QStringLiteral("10\r\n 0"));
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], before[i]);
    QCOMPARE(game.view.calls, (QStringList{"show 9 PYB.jpg", "show 54 PWB.jpg"}));
    QCOMPARE(game.view.trace1, QStringLiteral("10\r\n 0"));
    QVERIFY(game.boxes.shown.isEmpty());
    // Cancelling changes no file, and a second press restores the same squares again.
    QCOMPARE(game.journal(), journal);
    QCOMPARE(game.dir.read(QStringLiteral("RF000.dat")), record);
    Journal::cancelLastMove(game.context);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], before[i]);
}

void TestJournal::cancelUndoesOnlyTheLastMove()
{
    Game game;
    handleDrop(game.context, 9, 17);
    const Board afterFirst = game.state.board;
    handleDrop(game.context, 62, 45);
    QCOMPARE(Journal::cancelLastMove(game.context), QStringLiteral("20\r\n 10"));
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], afterFirst[i]);
    // The state still names the squares of the move that was taken back; the cancel puts back what
    // stands on them.
    QCOMPARE(game.state.fromSquare, 62);
    QCOMPARE(game.state.toSquare, 45);
}

void TestJournal::cancelRightAfterAReset()
{
    Game game;
    handleDrop(game.context, 9, 17);
    // The reset is given the board and not the journal, so the move made before it is still the
    // last record and can still be taken back.
    resetBoard(game.state.board, nullptr);
    Journal::cancelLastMove(game.context);
    // The old before-state lands on the fresh board: the Pawn back on 9, 17 as it was.
    QCOMPARE(game.state.board[9], (Square{9, 5, 1, QStringLiteral("PYB.jpg"), QStringLiteral("Pawn")}));
    QCOMPARE(game.state.board[17], (Square{17, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")}));
}

void TestJournal::cancelAfterAPromotion()
{
    Game game;
    game.state.board[3] = Square{3, 10, 1, QStringLiteral("KYU.jpg"), QStringLiteral("King")};
    handleDrop(game.context, 51, 3); // a White Pawn takes the King on the edge row
    // The drop is recorded before the promotion changes square 3. One cancel therefore undoes
    // both, because the record holds the two squares as they were before the drop.
    Moves::choosePromotion(game.context, "QW");
    Moves::endPromotion(game.context, true);
    QCOMPARE(game.state.board[3].pieceName, QStringLiteral("Queen"));
    Journal::cancelLastMove(game.context);
    QCOMPARE(game.state.board[51], (Square{51, 10, 2, QStringLiteral("PWU.jpg"), QStringLiteral("Pawn")}));
    QCOMPARE(game.state.board[3], (Square{3, 10, 1, QStringLiteral("KYU.jpg"), QStringLiteral("King")}));
}

void TestJournal::cancelAClick()
{
    Game game;
    // Source and target are the same square here. The drop leaves the picture's name with a
    // capital extension, and only the case of those letters shows that the cancel did its work.
    handleDrop(game.context, 4, 4);
    QCOMPARE(game.state.board[4].imageName, QStringLiteral("QYB.JPG"));
    Journal::cancelLastMove(game.context);
    QCOMPARE(game.state.board[4].imageName, QStringLiteral("QYB.jpg"));
}

void TestJournal::journalOfExactlyTenLines()
{
    Game game;
    game.dir.write(QStringLiteral("LastMove.dat"), fixture(QStringLiteral("journal-worked-example.dat")));
    // Square 9 is spoiled first; on a new board it already holds what the record says, and a
    // cancel that did nothing would pass.
    game.state.board[9] = Square{9, 5, 0, QStringLiteral("x"), QStringLiteral("Blank")};
    QCOMPARE(Journal::cancelLastMove(game.context), QStringLiteral("10\r\n 0"));
    QCOMPARE(game.state.board[9], (Square{9, 5, 1, QStringLiteral("PYB.jpg"), QStringLiteral("Pawn")}));

    // Written whole but for its last line end: still the record to take back, and the file stays.
    for (int cut : {1, 2}) {
        // Cutting one byte leaves "Blank\r" as the tenth line and cutting two leaves "Blank". Both
        // must still count as ten lines and give the name without a stray carriage return.
        const QByteArray open = fixture(QStringLiteral("journal-worked-example.dat")).chopped(cut);
        game.dir.write(QStringLiteral("LastMove.dat"), open);
        game.state.board[17] = Square{17, 10, 2, QStringLiteral("x"), QStringLiteral("Queen")};
        QCOMPARE(Journal::cancelLastMove(game.context), QStringLiteral("10\r\n 0"));
        QCOMPARE(game.state.board[17], (Square{17, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")}));
        QCOMPARE(game.journal(), open);
    }
    QVERIFY(game.boxes.shown.isEmpty());
}

void TestJournal::shortOrMissingJournal_data()
{
    QTest::addColumn<QByteArray>("journal"); // null: no file
    QTest::addColumn<QString>("trace");
    QTest::newRow("missing") << QByteArray() << "0\r\n-10";
    QTest::newRow("empty") << QByteArray("") << "0\r\n-10";
    // The first nine lines, with their line ends, take 5 + 9 + 5 + 5 + 6 + 6 + 10 + 6 + 5 = 57
    // bytes. The cut falls just before "Blank", so one line is lacking and the second number
    // becomes -1.
    const QByteArray nineLines = fixture(QStringLiteral("journal-worked-example.dat")).left(57);
    QTest::newRow("nine lines") << nineLines << "9\r\n-1";
}

void TestJournal::shortOrMissingJournal()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, trace);
    Game game;
    // QByteArray("") is empty but not null, which keeps the row with an empty file apart from the
    // row with no file.
    if (!journal.isNull())
        game.dir.write(QStringLiteral("LastMove.dat"), journal);
    const Board before = game.state.board;
    QCOMPARE(Journal::cancelLastMove(game.context), trace);
    QCOMPARE(game.boxes.shown, QStringList{QStringLiteral("Cancel Not Now Posible")});
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], before[i]);
    QCOMPARE(game.dir.exists(QStringLiteral("LastMove.dat")), !journal.isNull()); // not created
    if (!journal.isNull())
        QCOMPARE(game.journal(), journal); // nor changed
}

void TestJournal::damagedJournal_data()
{
    QTest::addColumn<QByteArray>("journal");
    const QByteArray good = fixture(QStringLiteral("journal-worked-example.dat"));
    // Each edited journal is a good record followed by a spoiled copy of it. The spoiled one is
    // last, so a cancel that fell back on the good record before it would be caught.
    auto edit = [&](const QByteArray &from, const QByteArray &to) { return good + QByteArray(good).replace(from, to); };
    QTest::newRow("number not a number") << edit(" 17 ", "seventeen");
    QTest::newRow("square past 63") << edit(" 17 ", " 64 ");
    // 4294967313 is 2^32 + 17: cut down to 32 bits it would pass for square 17.
    QTest::newRow("huge square") << edit(" 17 ", " 4294967313 ");
    QTest::newRow("negative square") << edit(" 9 ", " -9 ");
    QTest::newRow("overlong text line") << edit("PYB.jpg", QByteArray(100000, 'P'));
    // The length is given because a QByteArray made from the bare literal would stop at the first
    // NUL and be empty.
    QTest::newRow("nul bytes") << edit(" 9 ", QByteArray("\0\0\0", 3));
    QTest::newRow("only line ends") << QByteArray(20, '\n');
    // "Bl" counts as a tenth line, so the journal is long enough, but the name is not whole. This
    // must be reported as damage, unlike the nine-line journal, which is merely too short.
    QTest::newRow("one record cut in its tenth line") << good.left(57) + "Bl";
}

void TestJournal::damagedJournal()
{
    QFETCH(QByteArray, journal);
    Game game;
    game.dir.write(QStringLiteral("LastMove.dat"), journal);
    const Board before = game.state.board;
    Journal::cancelLastMove(game.context);
    for (int i = 0; i < Board::SlotCount; ++i)
        QCOMPARE(game.state.board[i], before[i]);
    // The good record's squares look the same on a new board, so the board alone would not show
    // that they had been written. The lack of calls to the view shows that neither square was
    // restored.
    QVERIFY(game.view.calls.isEmpty());
    QCOMPARE(game.boxes.shown.size(), 1);
    QVERIFY(game.boxes.shown[0].contains(QStringLiteral("damaged")));
    QCOMPARE(game.journal(), journal);
}

void TestJournal::oddButWellFormedValuesAreRestored()
{
    Game game;
    QByteArray journal = fixture(QStringLiteral("journal-worked-example.dat"));
    journal.replace("PYB.jpg", "../../x").replace("blue.bmp", "/etc/passwd").replace("Pawn", "Dragon");
    // Bare line feeds must be read as well as the carriage return and line feed pairs of the
    // fixture.
    journal.replace("\r\n", "\n");
    game.dir.write(QStringLiteral("LastMove.dat"), journal);
    Journal::cancelLastMove(game.context);
    QCOMPARE(game.state.board[9], (Square{9, 5, 1, QStringLiteral("../../x"), QStringLiteral("Dragon")}));
    QCOMPARE(game.state.board[17].imageName, QStringLiteral("/etc/passwd"));
    // The pictures asked for are the names as written; the program folder refuses them.
    QCOMPARE(game.view.calls, (QStringList{"show 9 ../../x", "show 17 /etc/passwd"}));
    QVERIFY(game.context.folder.picturePath(QStringLiteral("../../x")).isEmpty());
    QVERIFY(game.boxes.shown.isEmpty());
}

void TestJournal::listingOfOneRecord()
{
    Game game;
    game.dir.write(QStringLiteral("LastMove.dat"), fixture(QStringLiteral("journal-worked-example.dat")));
    const QString text = Journal::listing(game.context);
    // In the listing a row of dashes stands where the record has the piece's name. Each line is
    // led by its line end, so splitting gives an empty first part and ten more.
    QCOMPARE(text,
             QStringLiteral("\r\n 9\r\nPYB.jpg\r\n 5\r\n 1\r\n--------\r\n 17\r\nblue.bmp\r\n 10\r\n 0\r\n--------"));
    QCOMPARE(text.split(QStringLiteral("\r\n")).size(), 11);
    QCOMPARE(game.view.trace1, text);

    game.dir.write(QStringLiteral("LastMove.dat"), fixture(QStringLiteral("journal-worked-example.dat")).repeated(3));
    QCOMPARE(Journal::listing(game.context), text.repeated(3));
}

void TestJournal::listingOfAMissingJournal()
{
    Game game;
    // The old text is there so that the test can see the trace being cleared, not just left empty.
    game.view.trace1 = QStringLiteral("old");
    QCOMPARE(Journal::listing(game.context), QString());
    QCOMPARE(game.view.trace1, QString());
    QVERIFY(!game.dir.exists(QStringLiteral("LastMove.dat")));
    QVERIFY(game.boxes.shown.isEmpty());
}

void TestJournal::countLines()
{
    for (const auto &[bytes, lines] : QList<QPair<QByteArray, int>>{
             {"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\nb", 2}, {"\n\n", 2}, {QByteArray(3 << 20, '\n'), 3 << 20}}) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(MoveRecords::scanWholeRecords(buffer).lineCount, qint64(lines)); // a last line without its end counts
    }
    // Line ends at every distance from the counters' sixteen-byte and 4,080-byte stretches, and
    // more than 255 of them in one counter's lane.
    QByteArray mixed;
    qint64 expected = 0;
    for (int i = 0; i < 20000; ++i) {
        // From 9,001 to 13,999 there are 4,999 line ends in a row, about 312 for each of sixteen
        // lanes, more than a one-byte counter can hold. A stretch of 4,080 bytes is 255 rounds of
        // sixteen, the most such a counter can take before it must be emptied.
        const bool end = i % 16 == 3 || i % 7 == 0 || (i > 9000 && i < 14000);
        mixed += end ? '\n' : 'x';
        expected += end;
    }
    // The starting points shift the data against the stretches: one byte in, one short of sixteen,
    // and one to either side of 4,080. Each count must equal a plain byte-by-byte count.
    for (qint64 from : {0, 1, 15, 4079, 4081}) {
        const qint64 slow = std::count(mixed.constData() + from, mixed.constData() + mixed.size(), '\n');
        QCOMPARE(MoveRecords::countLineEnds(mixed.constData() + from, mixed.size() - from), slow);
    }
    QCOMPARE(MoveRecords::countLineEnds(mixed.constData(), mixed.size()), expected);
}

QTEST_APPLESS_MAIN(TestJournal)
#include "test_journal.moc"
