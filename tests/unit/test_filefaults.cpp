// What a crash, a hostile folder or a broken disk leaves behind, met through the program's own
// commands: records cut short, pipes, links and folders under a game file's name.
#include "game.h"
#include "gamefiles/journal.h"
#include "gamefiles/keptnames.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/recording.h"
#include "moves/drophandler.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString journalName = QStringLiteral("LastMove.dat");
const QString recordName = QStringLiteral("RF000.dat");

QString repairedText(const QString &file, int bytes)
{
    return QStringLiteral("The file %1 ended in a record cut short, probably by a crash. Its last %2 bytes were "
                          "removed, so that it holds whole records again.")
        .arg(file)
        .arg(bytes);
}

QString completedText(const QString &file)
{
    return QStringLiteral("The file %1 ended in a record without its last line end, probably because of a crash. "
                          "The line end was added.")
        .arg(file);
}

// A game whose waits take no time.
struct QuickGame : Game {
    QuickGame()
    {
        context.playback.pump = [](int) { return true; };
        double now = 0;
        context.playback.clock = [now]() mutable { return now += 1; };
    }
};

} // namespace

class TestFileFaults : public QObject {
    Q_OBJECT
private slots:
    void recordCutShortIsCutBeforeTheNextMove_data();
    void recordCutShortIsCutBeforeTheNextMove();
    void cancelAfterACrash();
    void playbackAfterACrashAndANewMove();
    void wholeRecordsOfALargeFile_data();
    void wholeRecordsOfALargeFile();
    void specialEntriesAreLeftAlone_data();
    void specialEntriesAreLeftAlone();
    void keptNamesAreAFilesOwnText();
};

void TestFileFaults::recordCutShortIsCutBeforeTheNextMove_data()
{
    QTest::addColumn<int>("kept"); // bytes of a second record that reached the disk
    QTest::addColumn<QByteArray>("extra");
    // Whether the journal's and the record file's second record lacked only its last line end.
    QTest::addColumn<bool>("journalCompleted");
    QTest::addColumn<bool>("recordCompleted");
    QTest::newRow("one byte") << 1 << QByteArray() << false << false;
    QTest::newRow("in the third line") << 20 << QByteArray() << false << false;
    QTest::newRow("five whole lines") << 32 << QByteArray() << false << false;
    QTest::newRow("nine whole lines") << 57 << QByteArray() << false << false;
    // "Blank" whole in the journal; "Paw" of "Pawn" in the record file.
    QTest::newRow("CR LF of the journal, n CR LF of the record") << 62 << QByteArray() << true << false;
    QTest::newRow("LF of the journal, CR LF of the record") << 63 << QByteArray() << true << true;
    QTest::newRow("a stray line") << 0 << QByteArray("x\r\n") << false << false;
}

void TestFileFaults::recordCutShortIsCutBeforeTheNextMove()
{
    QFETCH(int, kept);
    QFETCH(QByteArray, extra);
    QFETCH(bool, journalCompleted);
    QFETCH(bool, recordCompleted);
    const QByteArray journal = fixture(QStringLiteral("journal-worked-example.dat"));
    const QByteArray record = fixture(QStringLiteral("record-worked-example.dat"));
    const QByteArray journalTail = journal.left(kept) + extra;
    const QByteArray recordTail = record.left(kept) + extra;
    Game game;
    game.dir.write(journalName, journal + journalTail);
    game.dir.write(recordName, record + recordTail);
    game.state.recordFileName = recordName;

    Moves::handleDrop(game.context, 9, 17);
    QCOMPARE(game.journal(), journal.repeated(journalCompleted ? 3 : 2));
    QCOMPARE(game.dir.read(recordName), record.repeated(recordCompleted ? 3 : 2));
    const auto told = [](const QString &file, bool completed, const QByteArray &tail) {
        return completed ? completedText(file) : repairedText(file, int(tail.size()));
    };
    QCOMPARE(game.boxes.shown, (QStringList{told(journalName, journalCompleted, journalTail),
                                            told(recordName, recordCompleted, recordTail)}));

    // Told once: the next moves append without another look at the files' ends.
    Moves::handleDrop(game.context, 10, 18);
    QCOMPARE(game.boxes.shown.size(), 2);
    QCOMPARE(game.journal().size(), (journalCompleted ? 3 : 2) * 64 + 66); // squares 10 and 18 take a digit more
}

void TestFileFaults::cancelAfterACrash()
{
    // Two moves were made, then the program died while writing a third.
    Game before;
    Moves::handleDrop(before.context, 9, 17);
    Moves::handleDrop(before.context, 10, 18);
    const QByteArray whole = before.journal();
    before.dir.write(journalName, whole + whole.left(45));

    // The next run: Cancel Last Move undoes the second move, the last one written whole, and
    // leaves the file as it is: only the next move's append cuts the torn tail.
    ScriptedMessageBoxes boxes;
    AppContext next(before.dir.path(), boxes);
    next.state = before.state;
    QCOMPARE(Journal::cancelLastMove(next), QStringLiteral("27\r\n 17"));
    QCOMPARE(next.state.board[10], (Square{10, 10, 1, QStringLiteral("PYU.jpg"), QStringLiteral("Pawn")}));
    QCOMPARE(next.state.board[18].pieceName, QStringLiteral("Blank"));
    QCOMPARE(next.state.board[17].pieceName, QStringLiteral("Pawn")); // the first move stays
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(before.dir.read(journalName), whole + whole.left(45));
    Journal::cancelLastMove(next);
    QCOMPARE(before.dir.read(journalName), whole + whole.left(45));
    Moves::handleDrop(next, 11, 19);
    QCOMPARE(boxes.shown, QStringList{repairedText(journalName, 45)});
    const QByteArray after = before.dir.read(journalName);
    QVERIFY(after.startsWith(whole));
    QCOMPARE(after.count('\n'), 30);
}

void TestFileFaults::playbackAfterACrashAndANewMove()
{
    QuickGame game;
    game.state.recordFileName = recordName;
    Moves::handleDrop(game.context, 9, 17);
    Moves::handleDrop(game.context, 54, 46);
    game.dir.write(recordName, game.dir.read(recordName) + "  10 \r\nPY");

    // After the crash: a new run goes on recording the same game.
    QuickGame next;
    next.state = game.state;
    next.state.recordFileName = recordName;
    next.dir.write(recordName, game.dir.read(recordName));
    Moves::handleDrop(next.context, 10, 18);
    QCOMPARE(next.boxes.shown, QStringList{repairedText(recordName, 9)});

    // Every move of it plays back, and nothing says the file is damaged.
    QuickGame viewer;
    viewer.dir.write(recordName, next.dir.read(recordName));
    viewer.boxes.answers = {true};
    viewer.context.playback.play(QStringLiteral("000 First"), 0, QStringLiteral("0"));
    QCOMPARE(viewer.boxes.shown.size(), 1); // the question alone
    for (int square : {9, 17, 54, 46, 10, 18})
        QCOMPARE(viewer.state.board[square], next.state.board[square]);
}

void TestFileFaults::wholeRecordsOfALargeFile_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<qint64>("dropped");
    QTest::newRow("whole") << QByteArray() << qint64(0);
    QTest::newRow("nine lines") << QByteArray(" 1 \r\n").repeated(9) << qint64(45);
    QTest::newRow("a long last line") << QByteArray(3 << 20, 'x') << qint64(3 << 20);
}

void TestFileFaults::wholeRecordsOfALargeFile()
{
    QFETCH(QByteArray, tail);
    QFETCH(qint64, dropped);
    // More than one of the blocks the scan reads, so the way back crosses a block's edge.
    QByteArray bytes = fixture(QStringLiteral("journal-worked-example.dat")).repeated(40000);
    const qint64 whole = bytes.size();
    bytes += tail;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const MoveRecords::WholeRecords found = MoveRecords::scanWholeRecords(buffer);
    QCOMPARE(found.size, qint64(bytes.size()));
    QCOMPARE(found.end, whole);
    QCOMPARE(found.size - found.end, dropped);
    QCOMPARE(found.lines, qint64(400000));
}

void TestFileFaults::specialEntriesAreLeftAlone_data()
{
    QTest::addColumn<Entry>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    const QList<QPair<const char *, Entry>> kinds{
        {"pipe", Entry::Fifo}, {"link", Entry::LinkToOutside}, {"folder", Entry::Folder}};
    for (const auto &[label, kind] : kinds) {
        QTest::addRow("%s as the record file, Play", label) << kind << recordName << "play";
        QTest::addRow("%s as the record file, Start Recording and a move", label) << kind << recordName << "record";
        QTest::addRow("%s as the journal, a move", label) << kind << journalName << "move";
        QTest::addRow("%s as the journal, Cancel Last Move", label) << kind << journalName << "cancel";
    }
}

void TestFileFaults::specialEntriesAreLeftAlone()
{
    QFETCH(Entry, kind);
    QFETCH(QString, name);
    QFETCH(QString, command);
    TestFolder elsewhere(false);
    const QByteArray precious = fixture(QStringLiteral("record-worked-example.dat"));
    elsewhere.write(QStringLiteral("outside.dat"), precious);
    QuickGame game;
    QVERIFY(makeEntry(kind, game.dir.filePath(name), elsewhere.filePath(QStringLiteral("outside.dat"))));

    // Every command returns (a pipe opened the ordinary way would hold it forever) and says why.
    game.boxes.answers = {true};
    if (command == QLatin1String("play")) {
        game.context.playback.play(QStringLiteral("000 First"), 0, QStringLiteral("0"));
    } else if (command == QLatin1String("record")) {
        Recording::startNewGame(game.context, QStringLiteral("000 First"), 0);
        Moves::handleDrop(game.context, 9, 17);
    } else if (command == QLatin1String("move")) {
        Moves::handleDrop(game.context, 9, 17);
    } else {
        Journal::cancelLastMove(game.context);
    }
    const QString reason = ProgramFolder::describe(kind == Entry::LinkToOutside ? ProgramFolder::Problem::Link
                                                                                : ProgramFolder::Problem::NotRegular);
    bool told = false;
    for (const QString &text : std::as_const(game.boxes.shown))
        told = told || (text.contains(name) && text.contains(reason));
    QVERIFY2(told, qPrintable(game.boxes.shown.join(u'|')));
    QCOMPARE(elsewhere.read(QStringLiteral("outside.dat")), precious);
    const QFileInfo entry(game.dir.filePath(name));
    QCOMPARE(entry.isSymLink(), kind == Entry::LinkToOutside);
    QCOMPARE(entry.isDir(), kind == Entry::Folder);
}

void TestFileFaults::keptNamesAreAFilesOwnText()
{
    // The names kept beside an imported game are plain one-line text of a bounded length, read
    // back only for the same record bytes; a names file that is not ours is begun anew.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QByteArray bytes("some record bytes"), other("other record bytes");
    const std::string longName(500, 'x');
    QVERIFY(KeptNames::save(bytes, {{"White", "Mor\tphy\x1b[2J"},
                                    {"Black", longName},
                                    {"Annotator", "not kept"},
                                    {"Site", "?"},
                                    {"Event", "\xe9t\xe9"}}));
    const chess::pgn::Tags expected{
        {"White", "Mor phy?[2J"}, {"Black", std::string(KeptNames::maxValueBytes, 'x')}, {"Event", "\xe9t\xe9"}};
    QCOMPARE(KeptNames::load(bytes), expected);
    QVERIFY(KeptNames::load(other).empty());
    // The roster takes them in place, the index title as the event where none was kept.
    const chess::pgn::Tags roster =
        KeptNames::roster(QStringLiteral("Title"), "1-0", {{"White", "A"}, {"WhiteElo", "2700"}});
    QCOMPARE(roster.front(), (std::pair<std::string, std::string>("Event", "Title")));
    QCOMPARE(roster[4], (std::pair<std::string, std::string>("White", "A")));
    QCOMPARE(roster.back(), (std::pair<std::string, std::string>("WhiteElo", "2700")));
    // A later import of the same bytes replaces the line; a file that is not ours is begun anew.
    QVERIFY(KeptNames::save(bytes, {{"White", "Tal"}}));
    QCOMPARE(KeptNames::load(bytes), (chess::pgn::Tags{{"White", "Tal"}}));
    QFile file(data.filePath(QStringLiteral("knightquill/library/names.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbage\n" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\tWhite=X\n");
    file.close();
    QVERIFY(KeptNames::load(bytes).empty());
    QVERIFY(KeptNames::save(other, {{"Black", "B"}}));
    QCOMPARE(KeptNames::load(other), (chess::pgn::Tags{{"Black", "B"}}));
    QVERIFY(KeptNames::load(bytes).empty());
}

QTEST_APPLESS_MAIN(TestFileFaults)
#include "test_filefaults.moc"
