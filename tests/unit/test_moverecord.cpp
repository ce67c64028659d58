/*
 * Holds the move record format to fixture bytes in both directions: records are appended to a
 * journal and to a named record file, then read back through a Reader over a buffer. Most reading
 * tests go through readAll, which returns the whole records and passes on the result that ended
 * the reading, so a test can tell a clean end from damage. The damaged cases are edits of one good
 * record. The last two tests cover writes that do not happen and count the messages shown for
 * them.
 */
#include "game.h"
#include "gamefiles/moverecord.h"

#include <QBuffer>
#include <QTest>

using namespace MoveRecords;

namespace {

// Takes the bytes by value because QBuffer needs a QByteArray it can point to for as long as the
// reader runs. What `last` receives is the first result other than Record.
QList<MoveRecord> readAll(QByteArray bytes, ReadResult *last = nullptr)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Reader reader(buffer);
    QList<MoveRecord> records;
    MoveRecord record;
    ReadResult result;
    while ((result = reader.next(record)) == ReadResult::Record)
        records.append(record);
    if (last)
        *last = result;
    return records;
}

} // namespace

class TestMoveRecord : public QObject {
    Q_OBJECT
private slots:
    void numberLines();
    void writesTheWorkedExample();
    void roundTripKeepsCaseAndNumbers();
    void readerAcceptsBareLineFeeds();
    void readerPerRecordLeavesTheFileAfterIt();
    void damagedRecords_data();
    void damagedRecords();
    void noRecordFileNamedWritesNothing();
    void failedWriteIsReportedOncePerFile();
};

void TestMoveRecord::numberLines()
{
    // The number stands between single spaces with no padding, so 9 makes a line of five bytes and
    // 10 one of six.
    QCOMPARE(numberLine(9), QByteArray(" 9 \r\n"));
    QCOMPARE(numberLine(10), QByteArray(" 10 \r\n"));
    QCOMPARE(numberLine(0), QByteArray(" 0 \r\n"));
}

void TestMoveRecord::writesTheWorkedExample()
{
    Game game;
    game.state.fromSquare = 9;
    game.state.toSquare = 17;
    QVERIFY(appendToJournal(game.context));
    QCOMPARE(game.journal(), fixture(QStringLiteral("journal-worked-example.dat")));

    game.state.board[9] = Square{9, 5, 0, QStringLiteral("BLACK.BMP"), QStringLiteral("Blank")};
    game.state.board[17] = Square{17, 10, 1, QStringLiteral("PYU.JPG"), QStringLiteral("Pawn")};
    game.state.recordFileName = QStringLiteral("RF000.dat");
    QVERIFY(appendToRecordFile(game.context));
    QCOMPARE(game.dir.read(QStringLiteral("RF000.dat")), fixture(QStringLiteral("record-worked-example.dat")));
    // A second append goes after the first instead of replacing it, so the file then holds the
    // same record twice.
    QVERIFY(appendToRecordFile(game.context));
    QCOMPARE(game.dir.read(QStringLiteral("RF000.dat")),
             fixture(QStringLiteral("record-worked-example.dat")).repeated(2));
}

void TestMoveRecord::roundTripKeepsCaseAndNumbers()
{
    Game game;
    game.state.board[9] = Square{9, 5, 0, QStringLiteral("BLACK.BMP"), QStringLiteral("Blank")};
    game.state.board[17] = Square{17, 10, 1, QStringLiteral("PYU.JPG"), QStringLiteral("Pawn")};
    game.state.fromSquare = 9;
    game.state.toSquare = 17;
    const QByteArray bytes = formatRecord(game.state);

    Module1 other;
    const QList<MoveRecord> records = readAll(bytes);
    QCOMPARE(records.size(), 1);
    apply(records.first(), other);
    QCOMPARE(other.fromSquare, 9);
    QCOMPARE(other.toSquare, 17);
    QCOMPARE(other.board[9].imageName, QStringLiteral("BLACK.BMP"));
    QCOMPARE(other.board[17].shade, 10);
    QCOMPARE(other.board[17].side, 1);
    QCOMPARE(other.board[17].pieceName, QStringLiteral("Pawn"));
    // Square 0 is neither end of the move from 9 to 17, so a stray write by apply would show here.
    QCOMPARE(other.board[0], Square{}); // nothing else touched
}

void TestMoveRecord::readerAcceptsBareLineFeeds()
{
    QByteArray lf = fixture(QStringLiteral("record-worked-example.dat"));
    lf.replace("\r\n", "\n");
    QByteArray noLastEnding = fixture(QStringLiteral("record-worked-example.dat"));
    // Takes off the final CR LF, so the last line is ended by the end of the data alone.
    noLastEnding.chop(2);
    for (const QByteArray &bytes : {lf, noLastEnding}) {
        ReadResult last;
        const QList<MoveRecord> records = readAll(bytes, &last);
        QCOMPARE(records.size(), 1);
        QCOMPARE(last, ReadResult::End);
        QCOMPARE(records[0].to.imageName, QStringLiteral("PYU.JPG"));
        QCOMPARE(records[0].toSquare, 17);
    }
}

// Makes a new Reader for each record. A reader that took in a block and did not set the buffer
// back to the end of its record would cost the next one its first lines.
void TestMoveRecord::readerPerRecordLeavesTheFileAfterIt()
{
    // Records enough to fill several blocks, one with a name of the longest line allowed, so that
    // lines and records straddle the blocks' ends.
    const QByteArray good = fixture(QStringLiteral("record-worked-example.dat"));
    QByteArray longName = good;
    longName.replace("PYU.JPG", QByteArray(1022, 'P')); // 1,022 characters, CR and LF
    QList<QByteArray> records;
    QByteArray bytes;
    for (int i = 0; i < 600; ++i) {
        // True for i = 5, 102, 199 and so on up to 587: seven long records among 600.
        records.append(i % 97 == 5 ? longName : good);
        bytes += records.last();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    qint64 end = 0;
    for (const QByteArray &expected : std::as_const(records)) {
        MoveRecord record;
        QCOMPARE(Reader(buffer).next(record), ReadResult::Record);
        end += expected.size();
        QCOMPARE(buffer.pos(), end);
        // The two kinds of record differ in size by 1022 - 7 = 1015 bytes, so the size tells which
        // name to expect.
        QCOMPARE(record.to.imageName.size(), expected.size() == good.size() ? 7 : 1022);
    }
    MoveRecord record;
    QCOMPARE(Reader(buffer).next(record), ReadResult::End);
    // One longer, and the line is damage.
    QByteArray tooLong = good;
    tooLong.replace("PYU.JPG", QByteArray(1025, 'P'));
    ReadResult last;
    QCOMPARE(readAll(good + tooLong, &last).size(), 1);
    QCOMPARE(last, ReadResult::Damaged);
}

void TestMoveRecord::damagedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // How many records come out before the damage; the rows that spoil the first record expect 0.
    QTest::addColumn<int>("wholeRecords");
    const QByteArray good = fixture(QStringLiteral("record-worked-example.dat"));
    // Works on a copy, so each row starts from the good record. The spaces in the patterns belong
    // to the number lines and keep a match to a whole number.
    auto edit = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    QTest::newRow("cut short") << good + good.left(30) << 1;
    QTest::newRow("square not a number") << edit(" 17 ", " x ") << 0;
    // Squares run from 0 to 63, so 64 is the first number past the end.
    QTest::newRow("square past 63") << edit(" 17 ", " 64 ") << 0;
    QTest::newRow("negative square") << edit(" 9 ", " -1 ") << 0;
    // Twenty digits, more than a 64-bit integer holds, so a conversion that wrapped round could
    // otherwise yield a valid square.
    QTest::newRow("huge square") << edit(" 17 ", " 99999999999999999999 ") << 0;
    QTest::newRow("empty number line") << edit(" 10 ", "") << 0;
    QTest::newRow("overlong text line") << edit("PYU.JPG", QByteArray(5000, 'A')) << 0;
    // The length is given because the constructor would otherwise stop at the NUL and drop the
    // rest.
    QTest::newRow("nul in a number") << edit(" 17 ", QByteArray(" 1\0 ", 4)) << 0;
}

void TestMoveRecord::damagedRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, wholeRecords);
    ReadResult last;
    QCOMPARE(readAll(bytes, &last).size(), wholeRecords);
    QCOMPARE(last, ReadResult::Damaged);
}

void TestMoveRecord::noRecordFileNamedWritesNothing()
{
    Game game;
    // No record file name has been set: the call returns false, makes no file and shows no
    // message.
    QVERIFY(!appendToRecordFile(game.context));
    QCOMPARE(QDir(game.dir.path()).entryList({QStringLiteral("*.dat")}, QDir::Files), QStringList());
    QVERIFY(game.boxes.shown.isEmpty());
}

void TestMoveRecord::failedWriteIsReportedOncePerFile()
{
    ScriptedMessageBoxes boxes;
    AppContext context(QStringLiteral("/nonexistent-knightquill-folder"), boxes);
    context.state.recordFileName = QStringLiteral("RF003.dat");
    QVERIFY(!appendToJournal(context));
    QVERIFY(!appendToJournal(context));
    QVERIFY(!appendToRecordFile(context));
    // Three writes failed but two boxes were shown: the journal's second failure stayed silent,
    // while the record file's first one had its own message.
    QCOMPARE(boxes.shown.size(), 2);
    QVERIFY(boxes.shown[0].contains(QStringLiteral("LastMove.dat")));
    QVERIFY(boxes.shown[1].contains(QStringLiteral("RF003.dat")));

    // Once a write succeeds again, the next failure is worth a message again.
    TestFolder dir(false);
    // A folder that exists lets the journal write succeed, which makes its next failure count as
    // new: the third box.
    context.folder = ProgramFolder(dir.path());
    QVERIFY(appendToJournal(context));
    context.folder = ProgramFolder(QStringLiteral("/nonexistent-knightquill-folder"));
    QVERIFY(!appendToJournal(context));
    QCOMPARE(boxes.shown.size(), 3);
}

QTEST_APPLESS_MAIN(TestMoveRecord)
#include "test_moverecord.moc"
