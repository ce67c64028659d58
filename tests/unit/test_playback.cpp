/*
 * Runs recorded games through Playback on a simulated clock, so waits of seconds or minutes take
 * no real time. A test that replays a game first drops pieces to write RF000.dat, puts the board
 * back with resetBoard, then calls play and compares squares, message boxes and view calls. Time
 * advances only inside the pump, so a pump count names an exact moment in a wait, and onPump
 * scripts what happens there. The reset has to come between recording and playing, because
 * recording moves the pieces on the same board.
 */
#include "game.h"
#include "gamefiles/journal.h"
#include "gamefiles/playback.h"
#include "moves/drophandler.h"

#include <QTest>

#include <functional>

namespace {

// A game whose waits run on a clock the test drives: every pump advances it by the time asked
// for and may run a scripted "event".
struct PlaybackGame : Game {
    // Simulated time in seconds. Tests may reset pumps between waits but leave this running, so a
    // wait has to be measured from its own start.
    double now = 0;
    int pumps = 0;
    bool quitting = false;
    // Runs inside the wait that pumped, so a call it makes into playback is re-entrant, like a
    // click handled while a game is playing.
    std::function<void(int)> onPump;
    // Refers to the Playback inside the base's context, which is constructed before this member.
    // The lambdas below capture this, so a copied PlaybackGame would still drive the first one.
    Playback &playback = context.playback;

    PlaybackGame()
    {
        playback.clock = [this] { return now; };
        // The clock and the count advance before the script runs, so the script sees the time
        // after the slice. quitting is read last: a script that sets it makes this same pump
        // return false, with no further pump needed.
        playback.pump = [this](int ms) {
            now += ms / 1000.0;
            ++pumps;
            if (onPump)
                onPump(pumps);
            return !quitting;
        };
        // One Yes, for the question play asks. A test that plays a second time fills the list
        // again first.
        boxes.answers = {true};
    }
    // Records moves made by dropping pieces into RF000.dat.
    void record(const QList<QPair<int, int>> &moves)
    {
        // Named before the first drop, since the drop handler is what writes the moves. Calling
        // record again keeps adding to the same game, as the promotion test does.
        state.recordFileName = QStringLiteral("RF000.dat");
        for (const auto &[from, to] : moves)
            Moves::handleDrop(context, from, to);
    }
    void play(const QString &delay = QStringLiteral("0")) { playback.play(QStringLiteral("000 First"), 0, delay); }
};

// Compared with the shown text as a whole, so the line breaks and the run of spaces count. It fits
// only the title that PlaybackGame::play passes.
const QString playQuestion = QStringLiteral(
    "This will play the content of \r\n\r\n               000 First\r\n\r\nDo you really want to continue?");

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    void delayFromText_data();
    void delayFromText();
    void waits();
    void zeroDelayHandlesNoEvent();
    void playsBackARecordedGame();
    void refusals_data();
    void refusals();
    void stopDuringAWait();
    void pauseAndContinueDuringAPlayback();
    void pauseEndsByItself();
    void damagedRecordFile();
    void boardWindowClosedMidPlayback();
    void secondPlayStartsNothing();
    void quittingEndsThePlayback();
};

// The number at the start of the text counts and reading stops at the first character that cannot
// continue it: "1,5" gives 1 and " 2.5x" gives 2.5. Text without a leading number gives 0.
void TestPlayback::delayFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::newRow("whole") << "1" << 1.0;
    QTest::newRow("fraction") << "0.5" << 0.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("above the label's range") << "10" << 10.0;
    QTest::newRow("comma") << "1,5" << 1.0;
    QTest::newRow("trailing letters") << " 2.5x" << 2.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    // Negative values are raised to 0 here, while 10 passes unchanged above: there is a floor but
    // no matching ceiling at the label's range.
    QTest::newRow("negative") << "-2" << 0.0;
}

void TestPlayback::delayFromText()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    // QCOMPARE compares doubles by relative difference, so the rows that expect 0.0 pass only for
    // an exact zero.
    QCOMPARE(Playback::delayFromText(text), seconds);
}

void TestPlayback::waits()
{
    PlaybackGame game;
    // A variable rather than a literal, because waitSeconds looks at it again during the wait and
    // the second case changes it from a handler.
    double delay = 1;
    QVERIFY(game.playback.waitSeconds(delay));
    QCOMPARE(game.pumps, 50); // never more than 20 ms between two checks
    QVERIFY(game.now >= 1.0);

    game.pumps = 0;
    delay = 5;
    game.onPump = [&](int pumps) {
        if (pumps == 3)
            delay = 0; // set from a handler: the wait ends at its next check
    };
    // A wait cut short still returns true. False is kept for a pump that reports quitting, so
    // callers can tell "go on" from "give up".
    QVERIFY(game.playback.waitSeconds(delay));
    QCOMPARE(game.pumps, 3);

    game.pumps = 0;
    // A delay below zero is over before it begins: no pump runs, and the result is still true.
    delay = -1;
    QVERIFY(game.playback.waitSeconds(delay));
    QCOMPARE(game.pumps, 0);
}

void TestPlayback::zeroDelayHandlesNoEvent()
{
    PlaybackGame game;
    game.record({{9, 17}, {54, 46}, {17, 25}});
    // A copy of the position the recording left, taken before the reset, to compare with what
    // playback produces.
    const Board recorded = game.state.board;
    resetBoard(game.state.board, nullptr);
    // Drops what was logged so far, so the size checked below covers the playback alone.
    game.view.calls.clear();
    game.play(QStringLiteral("0"));
    // With no pump, no event can be handled between the moves, so nothing can stop or pause a game
    // played at zero delay.
    QCOMPARE(game.pumps, 0);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(game.state.board[i], recorded[i]);
    // Three moves with two squares redrawn for each: the one left and the one entered.
    QCOMPARE(game.view.calls.size(), 6);
    QCOMPARE(game.boxes.shown, QStringList{playQuestion});
    QVERIFY(!game.playback.running());
}

void TestPlayback::playsBackARecordedGame()
{
    PlaybackGame game;
    // A capture, a move cancelled during the recording, and a promotion.
    game.record({{9, 17}, {54, 46}, {17, 46}, {13, 21}});
    Journal::cancelLastMove(game.context); // 13 -> 21 undone on the board, but recorded
    // Square 3 is emptied by hand so that the Pawn on 51 can be dropped straight onto it. The
    // record holds moves, not positions, so the same square must be emptied again before playing.
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    game.record({{51, 3}});
    // The choice changes the piece on the board only; the recorded move is still 51 to 3. That is
    // why the two boards differ on square 3 below.
    Moves::choosePromotion(game.context, "QW");
    Moves::endPromotion(game.context, true);
    const Board recorded = game.state.board;

    resetBoard(game.state.board, nullptr);
    game.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    game.play(QStringLiteral("0.2"));
    for (int i = 0; i < 64; ++i) {
        const Square &played = game.state.board[i];
        if (i == 13 || i == 21) { // the cancelled move is played all the same
            QCOMPARE(played.pieceName, i == 13 ? QStringLiteral("Blank") : QStringLiteral("Pawn"));
            QCOMPARE(played.side, i == 13 ? 0 : 1);
        } else if (i == 3) { // the promoted Pawn shows as a Pawn
            QCOMPARE(played, (Square{3, 10, 2, QStringLiteral("PWU.JPG"), QStringLiteral("Pawn")}));
            QCOMPARE(recorded[3].pieceName, QStringLiteral("Queen"));
        } else {
            QCOMPARE(played, recorded[i]);
        }
    }
    // Square 46 first received the side 2 Pawn from 54, then the side 1 Pawn that came 9, 17, 46.
    // Side 1 there shows that the third move took it.
    QCOMPARE(recorded[46].side, 1); // the capture
    QVERIFY(game.now >= 1.0);       // five waits of 0.2 seconds
    QCOMPARE(game.boxes.shown, QStringList{playQuestion});
}

// The rows follow the order of the checks: the selection comes before the question, and the
// question before the file. So the first row shows no question, and answering No is enough even
// with a playable file.
void TestPlayback::refusals_data()
{
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QByteArray>("file"); // null: missing
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("shown");
    const QByteArray game = fixture(QStringLiteral("record-worked-example.dat"));
    QTest::newRow("nothing chosen") << "Select Game" << game << true
                                    << QStringList{"You must select s Game to Continue"};
    QTest::newRow("answered No") << "000 First" << game << false
                                 << QStringList{playQuestion, "The Play Mode has been cancelled."};
    QTest::newRow("no file") << "000 First" << QByteArray() << true
                             << QStringList{playQuestion, "There is no game to play"};
    // Something is in the file, but too little to play, and the message is the same as for a
    // missing file.
    QTest::newRow("four bytes") << "000 First" << QByteArray(" 9 \n") << true
                                << QStringList{playQuestion, "There is no game to play"};
}

void TestPlayback::refusals()
{
    QFETCH(QString, comboText);
    QFETCH(QByteArray, file);
    QFETCH(bool, answer);
    QFETCH(QStringList, shown);
    PlaybackGame game;
    // Only a null array means "no file". An empty but non-null one would be written as an empty
    // file.
    if (!file.isNull())
        game.dir.write(QStringLiteral("RF000.dat"), file);
    game.boxes.answers = {answer};
    const Board before = game.state.board;
    game.playback.play(comboText, 0, QStringLiteral("1"));
    QCOMPARE(game.boxes.shown, shown);
    QCOMPARE(game.state.board[9], before[9]);
    QCOMPARE(game.state.playbackFileName, QStringLiteral("RF000.dat"));
    QVERIFY(!game.playback.running());
}

void TestPlayback::stopDuringAWait()
{
    PlaybackGame game;
    game.record({{9, 17}, {54, 46}});
    resetBoard(game.state.board, nullptr);
    // A wait of 1 second is 50 pumps and comes before its move. Pump 60 is thus 0.2 seconds into
    // the second wait, with the first move made and the second still to come.
    game.onPump = [&](int pumps) {
        if (pumps == 60) // during the second wait
            game.playback.stop();
    };
    game.play(QStringLiteral("1"));
    QCOMPARE(game.boxes.shown, (QStringList{playQuestion, "The Game has been stopped"}));
    QCOMPARE(game.state.board[17].pieceName, QStringLiteral("Pawn")); // the first move stays
    QCOMPARE(game.state.board[46].pieceName, QStringLiteral("Blank"));
    QVERIFY(!game.playback.running());
    // The request outlives the playback it ended; play clears it when a new game starts.
    QVERIFY(game.state.stopRequested);

    // Stop with nothing playing says so and nothing else; the next Play clears it.
    game.onPump = nullptr;
    game.boxes.shown.clear();
    game.playback.stop();
    QCOMPARE(game.boxes.shown, QStringList{"The Game has been stopped"});
    resetBoard(game.state.board, nullptr);
    game.boxes.answers = {true};
    game.play();
    QVERIFY(!game.state.stopRequested);
    QCOMPARE(game.state.board[46].pieceName, QStringLiteral("Pawn"));
}

void TestPlayback::pauseAndContinueDuringAPlayback()
{
    PlaybackGame game;
    game.record({{9, 17}, {54, 46}});
    resetBoard(game.state.board, nullptr);
    double pausedAt = -1;
    // The press at pump 10 starts a wait of its own inside the first one, so this handler is
    // entered again while that call is still running. It returns only after the press at pump 500.
    game.onPump = [&](int pumps) {
        if (pumps == 10) { // first press, inside the first playback wait
            pausedAt = game.now;
            game.playback.pauseOrContinue();
        } else if (pumps == 500) { // second press, inside the pause wait: ten seconds on
            QCOMPARE(game.state.board[17].pieceName, QStringLiteral("Blank")); // nothing moved meanwhile
            game.playback.pauseOrContinue();
        }
    };
    game.play(QStringLiteral("1"));
    // From pump 10 to pump 500 is 490 slices of 20 ms, or 9.8 seconds; the second move's own wait
    // carries the total past 9.9.
    QVERIFY(game.now - pausedAt > 9.9);
    QVERIFY(game.now < 200); // ended by the second press, not by its own time
    QCOMPARE(game.state.pauseCount, 0);
    QCOMPARE(game.state.pauseDelay, 0.0);
    QCOMPARE(game.state.board[46].pieceName, QStringLiteral("Pawn"));
}

void TestPlayback::pauseEndsByItself()
{
    PlaybackGame game;
    game.playback.pauseOrContinue(); // nothing playing: a 180-second wait
    QVERIFY(game.now >= 180 && game.now < 180.1);
    // Running out does not reset the count, so the next press is taken as the Continue that
    // belongs to this pause. The press after that starts a new one.
    QCOMPARE(game.state.pauseCount, 1);
    const int pumps = game.pumps;
    game.playback.pauseOrContinue(); // only ends the count: no wait
    QCOMPARE(game.pumps, pumps);
    QCOMPARE(game.state.pauseCount, 0);
    game.playback.pauseOrContinue(); // pauses again
    QVERIFY(game.now >= 360);
}

void TestPlayback::damagedRecordFile()
{
    PlaybackGame game;
    game.record({{9, 17}, {54, 46}});
    QByteArray bytes = game.dir.read(QStringLiteral("RF000.dat"));
    // Appends a third record made from the start of the first, with 9 turned into 99, a number
    // outside the 64 squares. The first two records stay intact, so the damage is met at move 3.
    game.dir.write(QStringLiteral("RF000.dat"), bytes + bytes.left(20).replace("9", "99"));
    resetBoard(game.state.board, nullptr);
    game.play();
    QCOMPARE(game.boxes.shown.last(),
             QStringLiteral("The game file RF000.dat is damaged at move 3. The moves before it have been played."));
    QCOMPARE(game.state.board[46].pieceName, QStringLiteral("Pawn"));
    QVERIFY(!game.playback.running());
}

void TestPlayback::boardWindowClosedMidPlayback()
{
    PlaybackGame game;
    game.record({{9, 17}, {54, 46}, {17, 25}});
    resetBoard(game.state.board, nullptr);
    game.view.calls.clear();
    RecordingView second;
    game.onPump = [&](int pumps) {
        if (pumps == 60)
            game.context.view = nullptr; // closed during the second wait
        if (pumps == 110)
            game.context.view = &second; // and opened again during the third
    };
    game.play(QStringLiteral("1"));
    // The second move appears in neither list: with no view it is made on the board only, which
    // the last check confirms.
    QCOMPARE(game.view.calls, (QStringList{"show 9 BLACK.BMP", "show 17 PYU.JPG"}));
    QCOMPARE(second.calls, (QStringList{"show 17 BLUE.BMP", "show 25 PYB.JPG"}));
    QCOMPARE(game.state.board[46].pieceName, QStringLiteral("Pawn"));
}

void TestPlayback::secondPlayStartsNothing()
{
    PlaybackGame game;
    game.record({{9, 17}});
    game.onPump = [&](int pumps) {
        // Calls play while the first call is still waiting. The second must return before asking
        // anything, so one question is counted.
        if (pumps == 5)
            game.play();
    };
    game.play(QStringLiteral("1"));
    QCOMPARE(game.boxes.asked.size(), 1);
}

void TestPlayback::quittingEndsThePlayback()
{
    PlaybackGame game;
    game.record({{9, 17}, {54, 46}});
    resetBoard(game.state.board, nullptr);
    game.onPump = [&](int pumps) {
        if (pumps == 5)
            game.quitting = true;
    };
    game.play(QStringLiteral("1"));
    QVERIFY(!game.playback.running());
    QCOMPARE(game.state.board[17].pieceName, QStringLiteral("Blank"));
    // The pump that reported quitting was the last one, and since the wait comes before the move,
    // square 17 is still empty.
    QCOMPARE(game.pumps, 5);
}

// Runs with a QCoreApplication only, so no display is needed. The .moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPlayback)
#include "test_playback.moc"
