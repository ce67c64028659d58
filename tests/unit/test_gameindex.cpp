/*
 * Checks GameIndex on bytes held in memory and on index files on disk. parseLines gets whole byte
 * arrays, listEntry gets single lines, and readHead gets a buffer or a folder together with limits
 * on the lines returned and the characters kept of each. Several checks are tables: a slot ending
 * in _data fills the rows, and its namesake runs once for each row and fetches the columns by
 * name.
 */
#include "gameindex/gameindex.h"
#include "storage/programfolder.h"
#include "testfolder.h"

#include <QBuffer>
#include <QTest>

// Qt Test finds the private slots through the meta-object and runs them in the order declared.
// Column names and types are matched to QFETCH at run time, so a mismatch fails the test, not the
// build.
class TestGameIndex : public QObject {
    Q_OBJECT
private slots:
    void parseLines_data();
    void parseLines();
    void listEntry_data();
    void listEntry();
    void missingIndexIsEmptyAndStaysMissing();
    void defaultIndexHasSixtyNumberedLines();
    void hostileBytes();
    void readHeadWithinBounds_data();
    void readHeadWithinBounds();
    void hugeIndexIsReadQuickly_data();
    void hugeIndexIsReadQuickly();
};

// A line ending closes its line and opens no empty one after it, so "000A\r\n001B\r\n" and
// "000A\r\n001B" both give two lines, and empty input gives none.
void TestGameIndex::parseLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("crlf") << QByteArray("000A\r\n001B\r\n") << QStringList{"000A", "001B"};
    QTest::newRow("bare lf") << QByteArray("000A\n001B\n") << QStringList{"000A", "001B"};
    QTest::newRow("no last ending") << QByteArray("000A\r\n001B") << QStringList{"000A", "001B"};
    QTest::newRow("short and empty lines") << QByteArray("7\r\n\r\n001\r\n") << QStringList{"7", "", "001"};
    // The lone byte E9 is not valid UTF-8; the row holds only if each byte becomes one Latin-1
    // character.
    QTest::newRow("latin-1") << QByteArray("000Caf\xe9\r\n") << QStringList{QStringLiteral("000Caf\u00e9")};
    QTest::newRow("commas and quotes") << QByteArray("003 \"A\", b\r\n") << QStringList{"003 \"A\", b"};
}

void TestGameIndex::parseLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(GameIndex::parseLines(bytes), lines);
}

// One blank goes in after the first three characters, or at the end of a shorter line: "7" becomes
// "7 ". A blank that already starts the title stays, which leaves two.
void TestGameIndex::listEntry_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("entry");
    QTest::newRow("number and title") << "000Opening"
                                      << "000 Opening";
    QTest::newRow("exactly three") << "001"
                                   << "001 ";
    QTest::newRow("shorter") << "7"
                             << "7 ";
    QTest::newRow("empty") << ""
                           << " ";
    QTest::newRow("title with leading blank") << "002 lead"
                                              << "002  lead";
}

void TestGameIndex::listEntry()
{
    QFETCH(QString, line);
    QFETCH(QString, entry);
    QCOMPARE(GameIndex::listEntry(line), entry);
}

void TestGameIndex::missingIndexIsEmptyAndStaysMissing()
{
    TestFolder dir(false);
    ProgramFolder folder(dir.path());
    QVERIFY(GameIndex::readHead(folder, 60, 100).lines.isEmpty());
    // Reading must not create the file as a side effect.
    QVERIFY(!dir.exists(QStringLiteral("GIndex.dat")));
}

void TestGameIndex::defaultIndexHasSixtyNumberedLines()
{
    QFile file(QStringLiteral(KNIGHTQUILL_DEFAULT_INDEX));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 60);
    // As many LFs as CRLF pairs means that no line ends in a bare LF.
    QCOMPARE(bytes.count('\n'), 60);
    const QStringList lines = GameIndex::parseLines(bytes);
    QCOMPARE(lines.size(), 60);
    for (int i = 0; i < 60; ++i) {
        // Each line starts with its own position padded to three digits, "000" to "059"; the size
        // check below asks for a title after it.
        QCOMPARE(lines[i].left(3), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(lines[i].size() > 3);
    }
}

void TestGameIndex::hostileBytes()
{
    QByteArray bytes(1 << 20, 'x'); // one line of a megabyte
    // The length is passed because the literal starts with NULs, which would otherwise end it at
    // once.
    bytes += QByteArray("\0\0\0\r\r\n\xff\xfe", 8);
    const QStringList lines = GameIndex::parseLines(bytes);
    QCOMPARE(lines.size(), 2);
    // Three NULs and the first CR stay in the line, hence the 4; only the CR directly before the
    // LF belongs to the ending.
    QCOMPARE(lines[0].size(), (1 << 20) + 4);
    QCOMPARE(lines[1], QStringLiteral("\u00ff\u00fe"));
}

// Starts and restFrom are byte offsets that count line endings: "000A\r\n" takes 6 bytes and
// "001B\n" takes 5, so the third line starts at 11.
void TestGameIndex::readHeadWithinBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<QList<bool>>("cut");
    QTest::addColumn<bool>("more");
    QTest::addColumn<qint64>("restFrom");
    QTest::newRow("all lines") << QByteArray("000A\r\n001B\n002") << 10 << QStringList{"000A", "001B", "002"}
                               << QList<qint64>{0, 6, 11} << QList<bool>{false, false, false} << false << qint64(14);
    QTest::newRow("stops after two") << QByteArray("000A\r\n001B\r\n002C\r\n") << 2 << QStringList{"000A", "001B"}
                                     << QList<qint64>{0, 6} << QList<bool>{false, false} << true << qint64(12);
    // Reaching maxLines does not set more by itself; bytes must remain after the last line read.
    QTest::newRow("exactly two") << QByteArray("000A\r\n001B\r\n") << 2 << QStringList{"000A", "001B"}
                                 << QList<qint64>{0, 6} << QList<bool>{false, false} << false << qint64(12);
    // Cutting shortens only the text. The whole line is still passed over: 23 characters and CRLF
    // put the next start at 25.
    QTest::newRow("long line cut, CR kept out")
        << QByteArray("000" + QByteArray(20, 'x') + "\r\n001B\r\n") << 5 << QStringList{"000xxxxxxx", "001B"}
        << QList<qint64>{0, 25} << QList<bool>{true, false} << false << qint64(31);
    QTest::newRow("exactly as long as kept") << QByteArray("0123456789\r\n") << 5 << QStringList{"0123456789"}
                                             << QList<qint64>{0} << QList<bool>{false} << false << qint64(12);
    QTest::newRow("empty lines") << QByteArray("\r\n\n\r\n") << 2 << QStringList{"", ""} << QList<qint64>{0, 2}
                                 << QList<bool>{false, false} << true << qint64(3);
    // A line running over the 64 KiB block the reader uses, its CR in one block and LF in the next.
    QByteArray acrossBlocks(65535, 'y');
    acrossBlocks.prepend("000");
    // Leaves 65535 bytes, so the CR added next is the last byte of the first block, the LF is at
    // 65536 and "001Z" starts at 65537.
    acrossBlocks.chop(3);
    acrossBlocks += "\r\n001Z";
    QTest::newRow("line across blocks") << acrossBlocks << 5 << QStringList{"000yyyyyyy", "001Z"}
                                        << QList<qint64>{0, 65537} << QList<bool>{true, false} << false
                                        << qint64(65541);
}

void TestGameIndex::readHeadWithinBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxLines);
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, starts);
    QFETCH(QList<bool>, cut);
    QFETCH(bool, more);
    QFETCH(qint64, restFrom);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const GameIndex::Head head = GameIndex::readHead(buffer, maxLines, 10);
    QCOMPARE(head.texts(), texts);
    QList<qint64> gotStarts;
    QList<bool> gotCut;
    for (const GameIndex::Line &line : head.lines) {
        gotStarts.append(line.start);
        gotCut.append(line.cut);
        // The bytes from the line's start to its end are its text, untouched.
        if (!line.cut)
            QCOMPARE(QString::fromLatin1(bytes.mid(line.start, line.end - line.start)), line.text);
    }
    QCOMPARE(gotStarts, starts);
    QCOMPARE(gotCut, cut);
    QCOMPARE(head.more, more);
    QCOMPARE(head.restFrom, restFrom);
}

void TestGameIndex::hugeIndexIsReadQuickly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray million;
    for (int i = 0; i < 1000000; ++i)
        million += "123Game\r\n";
    QTest::newRow("a million lines") << million;
    QTest::newRow("20 MB of line ends") << QByteArray(20 << 20, '\n');
    QTest::newRow("one line of 20 MB") << QByteArray(20 << 20, 'x');
}

void TestGameIndex::hugeIndexIsReadQuickly()
{
    QFETCH(QByteArray, bytes);
    TestFolder dir(false);
    dir.write(QStringLiteral("GIndex.dat"), bytes);
    const GameIndex::Head head =
        GameIndex::readHead(ProgramFolder(dir.path()), GameIndex::listedLines, GameIndex::listedLineChars);
    QVERIFY(head.lines.size() <= GameIndex::listedLines);
    for (const GameIndex::Line &line : head.lines)
        QVERIFY(line.text.size() <= GameIndex::listedLineChars);
    // The equality suits these inputs, which have either far more lines than the limit or just
    // one. An index of exactly listedLines lines would have more false.
    QCOMPARE(head.more, head.lines.size() == GameIndex::listedLines);
}

QTEST_APPLESS_MAIN(TestGameIndex)
#include "test_gameindex.moc"
