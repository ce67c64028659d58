// Windows closing while a playback or a pause waits, and the application ending meanwhile:
// nothing may touch a destroyed window, and the playback must end cleanly.
#include "boardwindow/form1.h"
#include "board/initialposition.h"
#include "boardwindow/squarelabel.h"
#include "gamefiles/playback.h"
#include "moves/drophandler.h"
#include "gamefiles/appcontext.h"
#include "app/mdiform1.h"
#include "shellfixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

namespace {

// Each test builds its own Shell, so its game, windows and playback start fresh. The moves are
// recorded before a board window is opened.
struct Shell : ShellFixture {
    Shell()
    {
        // A recorded game of three moves in RF000.dat.
        resetBoard(context.state.board, nullptr);
        // Moves are dropped while this name is set and recorded under it. It is cleared afterwards
        // so that later drops in a test do not add to the game.
        context.state.recordFileName = QStringLiteral("RF000.dat");
        for (auto [from, to] : {std::pair{9, 17}, {54, 46}, {17, 25}})
            Moves::handleDrop(context, from, to);
        context.state.recordFileName.clear();
    }
    Form1 *openBoard()
    {
        frame.openBoard();
        Form1 *board = frame.boardWindow();
        QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
        return board;
    }
    // Starts the recorded game through the window's own controls. The delay is text in seconds, as
    // a user would type it. The answer is queued before the click because the click is handled
    // before mouseClick returns.
    void play(Form1 *board, const char *delay)
    {
        auto *games = board->findChild<QComboBox *>("Combo1");
        games->setCurrentIndex(0);
        board->findChild<QLineEdit *>("Text3")->setText(QString::fromLatin1(delay));
        boxes.answers = {true};
        QTest::mouseClick(board->findChild<QAbstractButton *>("Command12"), Qt::LeftButton);
    }
};

} // namespace

class TestLifetimes : public QObject {
    Q_OBJECT
private slots:
    void boardClosedDuringAPlaybackWait();
    void boardClosedDuringAPause();
    void promotionPanelShownWhileTheWindowCloses();
    void everyWindowOpenAtTheEnd();
    void frameExitDuringAPlayback(); // last: it quits the application
};

void TestLifetimes::boardClosedDuringAPlaybackWait()
{
    Shell shell;
    Form1 *board = shell.openBoard();
    shell.play(board, "0.1");
    bool closedWhilePlaying = false;
    // The flag is read just before closing. If the playback had already ended by 150 ms it would
    // stay false and the wait below would fail, so the test cannot pass without closing during
    // play.
    QTimer::singleShot(150, &shell.frame, [&] {
        closedWhilePlaying = shell.context.playback.running();
        shell.frame.closeChild(board);
    });
    QTRY_VERIFY_WITH_TIMEOUT(closedWhilePlaying && !shell.context.playback.running(), 5000);
    QVERIFY(!shell.frame.boardWindow());
    // The game moves 9 to 17, 54 to 46 and 17 to 25, so pawns on 25 and 46 show that all three
    // moves reached the model without a window.
    QCOMPARE(shell.context.state.board[25].pieceName, QStringLiteral("Pawn")); // played to its end
    QCOMPARE(shell.context.state.board[46].pieceName, QStringLiteral("Pawn"));

    // A new board window shows what the model holds from its next reset on.
    board = shell.openBoard();
    QVERIFY(board->square(9)->isVisible());
}

void TestLifetimes::boardClosedDuringAPause()
{
    Shell shell;
    Form1 *board = shell.openBoard();
    QTest::mouseClick(board->findChild<QAbstractButton *>("cmdPause"), Qt::LeftButton);
    QTimer::singleShot(50, &shell.frame, [&] { shell.frame.closeChild(board); });
    // The window and its button are gone after 50 ms, so the pause is ended through the playback
    // object at 150 ms.
    QTimer::singleShot(150, &shell.frame, [&] { shell.context.playback.pauseOrContinue(); });
    QTRY_COMPARE_WITH_TIMEOUT(shell.context.state.pauseCount, 0, 5000);
    QTest::qWait(50);
    QVERIFY(!shell.frame.boardWindow());
}

void TestLifetimes::promotionPanelShownWhileTheWindowCloses()
{
    Shell shell;
    Form1 *board = shell.openBoard();
    shell.context.state.board[3] = Square{3, 10, 0, QStringLiteral("blue.bmp"), QStringLiteral("Blank")};
    Moves::handleDrop(shell.context, 51, 3);
    Moves::handleDrop(shell.context, 3, 3);
    // Confirms that the promotion is waiting for a choice before the window is closed; otherwise
    // the rest would prove nothing.
    QVERIFY(board->findChild<QWidget *>("Frame2")->isVisible());
    shell.frame.closeChild(board);
    QTest::qWait(20);
    Moves::choosePromotion(shell.context, "QW");
    Moves::endPromotion(shell.context, true); // on the model alone
    QCOMPARE(shell.context.state.board[3].pieceName, QStringLiteral("Queen"));
}

// The real check comes on return, when shell is destroyed with all seven windows still open.
void TestLifetimes::everyWindowOpenAtTheEnd()
{
    Shell shell;
    shell.openBoard();
    shell.frame.openIndexEditor();
    shell.frame.openGeneralInformation();
    shell.frame.openDirections();
    shell.frame.openRecordingHelp();
    shell.frame.openResources();
    shell.frame.openAbout();
    QCoreApplication::processEvents();
    QCOMPARE(shell.frame.area()->subWindowList().size(), 7);
}

// Qt Test runs the slots in the order they are declared, which is what keeps this one last.
void TestLifetimes::frameExitDuringAPlayback()
{
    Shell shell;
    Form1 *board = shell.openBoard();
    shell.play(board, "1");
    bool closedWhilePlaying = false;
    QTimer::singleShot(300, &shell.frame, [&] {
        closedWhilePlaying = shell.context.playback.running();
        shell.frame.close();
    });
    QElapsedTimer timer;
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(closedWhilePlaying && !shell.context.playback.running(), 5000);
    // The close comes at about 300 ms and the first wait would end at about 1000, so 900 separates
    // the two cases.
    QVERIFY(timer.elapsed() < 900); // ends at once, not after the rest of its 1-second wait
    // Square 25 is filled by the third move, so a blank there shows that the rest of the game was
    // not played out.
    QCOMPARE(shell.context.state.board[25].pieceName, QStringLiteral("Blank"));
}

QTEST_MAIN(TestLifetimes)
#include "test_lifetimes.moc"
