/*
 * Exercises the recording of played moves into numbered RF files through scripted message boxes
 * and a throwaway game folder. A test builds a Game, queues the yes or no answers in
 * game.boxes.answers, calls startNewGame, continueLastGame or stop, and then compares the texts
 * shown, the state's recordFileName and the bytes on disk. Moves reach the file through
 * Moves::handleDrop, which goes by recordFileName, so that field links the recording calls to the
 * drops. Answers must be queued before the call that asks.
 */
#include "game.h"
#include "gamefiles/recording.h"
#include "moves/drophandler.h"

#include <QTest>

using namespace Recording;

namespace {

// The expected confirmation text, spelled out with its CRLFs and indentation so that a changed
// space fails the comparison. The entry goes in as it was given, list text or typed text alike.
const QString question(const QString &entry)
{
    return QStringLiteral("This will delete the present content of \r\n\r\n                    ") + entry +
           QStringLiteral("\r\n\r\nDo you really want to continue?");
}

} // namespace

class TestRecording : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void nothingChosen();
    void startAnsweredYes();
    void startAnsweredNo();
    void continueAndStop();
    void movesAfterStopStillRecorded();
    void unwritableFolder();
    void anotherWriterStopsTheRecording_data();
    void anotherWriterStopsTheRecording();
};

void TestRecording::fileNames_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "RF000.dat";
    QTest::newRow("9") << 9 << "RF009.dat";
    QTest::newRow("10") << 10 << "RF010.dat";
    QTest::newRow("59") << 59 << "RF059.dat";
    QTest::newRow("99") << 99 << "RF099.dat";
    QTest::newRow("100") << 100 << "RF100.dat";
    // Position -1 means that the text was typed and no list entry is selected; it maps to file 1,
    // not file 0.
    QTest::newRow("typed text") << -1 << "RF001.dat";
}

void TestRecording::fileNames()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QCOMPARE(recordFileNameFor(position), name);
}

// Without a chosen entry both calls stop at the same message before asking anything, so no answer
// is queued, no name is set and no RecordFile.dat appears.
void TestRecording::nothingChosen()
{
    Game game;
    startNewGame(game.context, QStringLiteral("Select File for Recording"), -1);
    continueLastGame(game.context, QStringLiteral("Select File for Recording"));
    QCOMPARE(game.boxes.shown, QStringList(2, QStringLiteral("You must select a File to Continue.")));
    QVERIFY(game.state.recordFileName.isEmpty());
    QVERIFY(!game.dir.exists(QStringLiteral("RecordFile.dat")));
}

void TestRecording::startAnsweredYes()
{
    Game game;
    // The old content equals what the drop below writes. Had it survived the start, the file would
    // end up holding the record twice and the last comparison would fail.
    game.dir.write(QStringLiteral("RF002.dat"), fixture(QStringLiteral("record-worked-example.dat")));
    game.boxes.answers = {true};
    startNewGame(game.context, QStringLiteral("002 Third game"), 2);
    QCOMPARE(game.boxes.shown, QStringList{question(QStringLiteral("002 Third game"))});
    QCOMPARE(game.state.recordFileName, QStringLiteral("RF002.dat"));
    QCOMPARE(game.dir.read(QStringLiteral("RecordFile.dat")), QByteArray());
    // The new game starts from an empty file, as the question warned.
    QCOMPARE(game.dir.read(QStringLiteral("RF002.dat")), QByteArray());
    Moves::handleDrop(game.context, 9, 17);
    QCOMPARE(game.dir.read(QStringLiteral("RF002.dat")), fixture(QStringLiteral("record-worked-example.dat")));
}

void TestRecording::startAnsweredNo()
{
    Game game;
    // A name left from an earlier recording shows that a refusal keeps the state as it was, rather
    // than clearing it.
    game.state.recordFileName = QStringLiteral("RF005.dat");
    game.boxes.answers = {false};
    startNewGame(game.context, QStringLiteral("typed"), -1);
    QCOMPARE(game.boxes.shown, (QStringList{question(QStringLiteral("typed")), "The recording has been cancelled."}));
    QCOMPARE(game.state.recordFileName, QStringLiteral("RF005.dat"));
    QVERIFY(!game.dir.exists(QStringLiteral("RecordFile.dat")));
}

void TestRecording::continueAndStop()
{
    Game game;
    // One answer for each of the three continueLastGame calls below, used in order.
    game.boxes.answers = {true, false, true};
    continueLastGame(game.context, QStringLiteral("000 First"));
    // The second box shows recordFileName, which is still empty here: continuing does not derive a
    // name from the entry.
    QCOMPARE(game.boxes.shown, (QStringList{question(QStringLiteral("000 First")), QString()}));
    QVERIFY(game.dir.exists(QStringLiteral("RecordFile.dat")));

    game.boxes.shown.clear();
    continueLastGame(game.context, QStringLiteral("000 First"));
    QCOMPARE(game.boxes.shown.last(), QStringLiteral("The recording has been cancelled."));

    game.state.recordFileName = QStringLiteral("RF005.dat");
    game.boxes.shown.clear();
    continueLastGame(game.context, QStringLiteral("009 Other"));
    // The entry says 009, yet the file continued is the one in the state, RF005.dat.
    QCOMPARE(game.boxes.shown.last(), QStringLiteral("RF005.dat"));
    QCOMPARE(game.state.recordFileName, QStringLiteral("RF005.dat"));

    game.boxes.shown.clear();
    // The closing message repeats the entry passed in, while recordFileName stays set.
    stop(game.context, QStringLiteral("009 Other"));
    QCOMPARE(game.boxes.shown,
             QStringList{QStringLiteral("The game has been recorded in file:\r\n\r\n       009 Other")});
    QCOMPARE(game.state.recordFileName, QStringLiteral("RF005.dat"));
}

void TestRecording::movesAfterStopStillRecorded()
{
    Game game;
    game.boxes.answers = {true};
    startNewGame(game.context, QStringLiteral("000 First"), 0);
    Moves::handleDrop(game.context, 9, 17);
    stop(game.context, QStringLiteral("000 First"));
    // The board must be set up again so that the drop from 9 to 17 is the same move and yields the
    // same bytes a second time.
    resetBoard(game.state.board, nullptr);   // a reset appends nothing
    Moves::handleDrop(game.context, 12, 12); // nor does a click
    Moves::handleDrop(game.context, 9, 17);
    QCOMPARE(game.dir.read(QStringLiteral("RF000.dat")),
             fixture(QStringLiteral("record-worked-example.dat")).repeated(2));
}

void TestRecording::unwritableFolder()
{
    ScriptedMessageBoxes boxes;
    // The context is built directly because this test needs a folder that does not exist. The name
    // is still set after both writes fail, and each failure gets its own message, RecordFile.dat
    // first.
    AppContext context(QStringLiteral("/nonexistent-knightquill-folder"), boxes);
    boxes.answers = {true};
    startNewGame(context, QStringLiteral("000 First"), 0);
    QCOMPARE(context.state.recordFileName, QStringLiteral("RF000.dat"));
    QCOMPARE(boxes.shown.size(), 3); // the question, then one message for each file
    QVERIFY(boxes.shown[1].contains(QStringLiteral("RecordFile.dat")));
    QVERIFY(boxes.shown[2].contains(QStringLiteral("RF000.dat")));
}

void TestRecording::anotherWriterStopsTheRecording_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced, as an import replaces it") << false;
    QTest::newRow("appended to in place") << true;
}

// One recorded move is followed by a foreign write of three records. Replacing leaves three
// records in the file, appending leaves four; either way the next drop has to notice that the
// content is no longer what the recording left.
void TestRecording::anotherWriterStopsTheRecording()
{
    QFETCH(bool, inPlace);
    Game game;
    game.boxes.answers = {true};
    startNewGame(game.context, QStringLiteral("000 First"), 0);
    Moves::handleDrop(game.context, 9, 17);
    const QString file = QStringLiteral("RF000.dat");
    const QByteArray theirs = fixture(QStringLiteral("record-worked-example.dat")).repeated(3);
    if (inPlace)
        game.dir.write(file, game.dir.read(file) + theirs);
    else
        game.dir.write(file, theirs);
    // Taken after the foreign write and before the next drop, so that any byte added by the
    // recording shows up as a difference.
    const QByteArray before = game.dir.read(file);
    Moves::handleDrop(game.context, 10, 18);
    // Their game stays as they wrote it, and the player is told that the recording stopped.
    QCOMPARE(game.dir.read(file), before);
    QVERIFY(game.state.recordFileName.isEmpty());
    QVERIFY(game.boxes.shown.last().startsWith(
        QStringLiteral("The game file RF000.dat was replaced or changed by another program during the recording.")));
    // With the name cleared, later drops go unrecorded too, not just the one that found the
    // change.
    Moves::handleDrop(game.context, 11, 19);
    QCOMPARE(game.dir.read(file), before);

    // A recording continued on the file as it now is appends to it again.
    game.state.recordFileName = file;
    // The name was put back by hand because continueLastGame works on recordFileName and the
    // stopped recording had emptied it.
    game.boxes.answers = {true};
    continueLastGame(game.context, QStringLiteral("000 First"));
    Moves::handleDrop(game.context, 12, 20);
    QVERIFY(game.dir.read(file).size() > before.size());
    QVERIFY(game.dir.read(file).startsWith(before));
}

QTEST_GUILESS_MAIN(TestRecording)
#include "test_recording.moc"
