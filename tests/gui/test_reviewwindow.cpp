// The review in the board window, on the real Stockfish and on a scripted engine: marks and
// evaluations in the moves list as they come, in words for a screen reader, on the status line;
// the graph, the arrow, a kept review shown at once, cancelling, the analysis, and the window at
// 1024 x 768.
#include "boardwindow.h"
#include "boardwindow/boardarrow.h"
#include "boardwindow/form1.h"
#include "boardwindow/keyboardplay.h"
#include "chess/pgn.h"
#include "fakeengine.h"
#include "gamefiles/pgntransfer.h"
#include "testfolder.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts a game into a slot of the board window's folder, as "import-pgn" would.
void importGame(BoardWindow &board, int slot, const std::string &moves)
{
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames("[Event \"Test\"]\n\n" + moves + "\n");
    QString error;
    QVERIFY(PgnTransfer::importGame(board.context.folder, games.front(), 1, slot, &error) !=
            PgnTransfer::Imported::Nothing);
}

void choose(Form1 *form, int position)
{
    auto *combo = form->findChild<QComboBox *>("Combo1");
    combo->setCurrentIndex(position);
    emit combo->activated(position);
}

// The cell of a move in the list: its row and White's or Yellow's column.
QModelIndex cell(Form1 *form, int moveNumber, bool black)
{
    return form->movesTable()->model()->index(moveNumber - 1, black ? 2 : 1);
}

const std::string scholar = "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0";

} // namespace

class TestReviewWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reviewMarksTheBlunder();
    void keptReviewShownAtOnce();
    void cancelAndAnotherGame();
    void engineFailureKeepsTheMarks();
    void analysisFollowsTheBoard();
    void analysisFailureIsSaid_data();
    void analysisFailureIsSaid();
    void smallScreenScrolls();

private:
    QTemporaryDir m_dir;
};

void TestReviewWindow::initTestCase()
{
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
}

void TestReviewWindow::reviewMarksTheBlunder()
{
    BoardWindow board;
    importGame(board, 0, scholar);
    board.context.reviewOptions.nodes = 30000;
    Form1 *form = board.open();
    choose(form, 0);
    // Every change of the status line, which a screen reader hears.
    QStringList said;
    const QLabel *status = form->findChild<QLabel *>("lblStatus");
    connect(form->findChild<KeyboardPlay *>(), &KeyboardPlay::statusChanged,
            [&said](const QString &text) { said.append(text); });
    board.trigger("mnuReview");
    QVERIFY(form->review()->reviewing());
    QVERIFY(form->findChild<QProgressBar *>("reviewProgress")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form->review()->reviewing(), 60000);
    QTest::qWait(20);
    QCOMPARE(board.boxes.shown, QStringList());
    // 3... Nf6?? in the list, in words, and on the status line as it was found.
    QCOMPARE(cell(form, 3, true).data().toString(), QStringLiteral("Nf6??"));
    const QString words = cell(form, 3, true).data(Qt::AccessibleTextRole).toString();
    QVERIFY2(words.startsWith(QLatin1String("3... Nf6, blunder; best was ")), qPrintable(words));
    QVERIFY2(words.contains(QLatin1String("to White mates in 1")), qPrintable(words));
    QVERIFY2(said.filter(QStringLiteral("Blunder: 3... Nf6; best was")).size() == 1, qPrintable(said.join(u'|')));
    QVERIFY2(status->text().startsWith(QLatin1String("Review done: White's accuracy ")), qPrintable(status->text()));
    QVERIFY2(status->text().endsWith(QLatin1String("; blunder: 3... Nf6")), qPrintable(status->text()));
    QVERIFY(!form->findChild<QProgressBar *>("reviewProgress")->isVisible());
    // The evaluation column, and the moves that are no mistake left unmarked.
    QCOMPARE(cell(form, 1, false).data().toString(), QStringLiteral("e4"));
    QVERIFY(!form->movesTable()->model()->index(0, 3).data().toString().isEmpty());
    // Stepping to the position before 3... Nf6 shows the best move as an arrow.
    form->stepTo(4);
    auto *arrow = form->findChild<BoardArrow *>();
    QVERIFY(arrow->isVisible());
    // A board that shows another position takes it away.
    board.reset();
    QTRY_VERIFY(!arrow->isVisible());
}

void TestReviewWindow::keptReviewShownAtOnce()
{
    // Reviewed in one window; another window, opened later, lists the game already marked, before
    // any engine could answer.
    BoardWindow board;
    importGame(board, 0, scholar);
    board.context.reviewOptions.nodes = 20000;
    Form1 *form = board.open();
    choose(form, 0);
    board.trigger("mnuReview");
    QTRY_VERIFY_WITH_TIMEOUT(!form->review()->reviewing(), 60000);
    board.form.reset();
    form = board.open();
    choose(form, 0);
    QCOMPARE(cell(form, 3, true).data().toString(), QStringLiteral("Nf6??"));
    QVERIFY(!form->review()->reviewing());
    QVERIFY(form->status().startsWith(QLatin1String("Review done")));
}

void TestReviewWindow::cancelAndAnotherGame()
{
    BoardWindow board;
    importGame(board, 0, scholar);
    importGame(board, 1, "1. d4 d5 2. c4 e6 *");
    board.context.reviewOptions.engine = fakeEngine(m_dir, QStringLiteral("hang"));
    Form1 *form = board.open();
    choose(form, 0);
    board.trigger("mnuReview");
    QVERIFY(form->review()->reviewing());
    // The progress bar's own button cancels, as the menu entry does.
    auto *cancel = form->findChild<QPushButton *>("cmdCancelReview");
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!form->review()->reviewing());
    QVERIFY(!cancel->isVisible());
    QVERIFY(form->status().startsWith(QLatin1String("Review cancelled: 0 of 7 moves judged")));
    // A review of one game stops when the list shows another.
    board.trigger("mnuReview");
    QVERIFY(form->review()->reviewing());
    choose(form, 1);
    QVERIFY(!form->review()->reviewing());
    QCOMPARE(form->status(), QStringLiteral("Review cancelled: the moves list shows another game"));
    QCOMPARE(cell(form, 1, false).data().toString(), QStringLiteral("d4"));
}

void TestReviewWindow::engineFailureKeepsTheMarks()
{
    BoardWindow board;
    importGame(board, 0, scholar);
    board.context.reviewOptions.engine = fakeEngine(m_dir, QStringLiteral("crash"));
    board.context.reviewOptions.jobs = 1;
    Form1 *form = board.open();
    choose(form, 0);
    board.trigger("mnuReview");
    QTRY_VERIFY_WITH_TIMEOUT(!board.boxes.shown.isEmpty(), 10000);
    QVERIFY2(board.boxes.shown.last().contains(QLatin1String("stopped unexpectedly")),
             qPrintable(board.boxes.shown.last()));
    QVERIFY(board.boxes.shown.last().contains(QLatin1String("The moves judged before it stay marked.")));
    QVERIFY(!form->review()->reviewing());
    // No engine: the message says how to get one.
    board.context.reviewOptions.engine = QStringLiteral("no-such-engine-knightquill");
    board.trigger("mnuReview");
    QVERIFY(board.boxes.shown.last().contains(QLatin1String("apt install stockfish")));
}

void TestReviewWindow::analysisFollowsTheBoard()
{
    BoardWindow board;
    Form1 *form = board.open();
    board.reset();
    board.trigger("mnuAnalyse");
    // Three lines from White's side of the starting position.
    QTRY_VERIFY_WITH_TIMEOUT(form->review()->analysis().count(u'\n') == 2, 15000);
    QVERIFY2(form->review()->analysis().startsWith(QLatin1String("1. ")), qPrintable(form->review()->analysis()));
    form->typeMove(QStringLiteral("e4"));
    // Black to move now: the lines start with Black's moves, none of them e4 again.
    QTRY_VERIFY_WITH_TIMEOUT(form->review()->analysis().count(u'\n') == 2 &&
                                 !form->review()->analysis().contains(QLatin1String("  e4")),
                             15000);
    board.trigger("mnuAnalyse");
    QVERIFY(form->review()->analysis().isEmpty());
}

void TestReviewWindow::analysisFailureIsSaid_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("never ready") << "noready"
                                 << "did not answer \"isready\" within 2 seconds";
    QTest::newRow("never starts") << "slowstart"
                                  << "did not answer \"uci\" within 2 seconds";
}

void TestReviewWindow::analysisFailureIsSaid()
{
    // The failure stays on the label and the status line, and the entry is unchecked.
    QFETCH(QString, mode);
    QFETCH(QString, message);
    BoardWindow board;
    board.context.reviewOptions.engine = fakeEngine(m_dir, mode);
    board.context.reviewOptions.startMs = 2000;
    Form1 *form = board.open();
    board.reset();
    auto *entry = form->findChild<QAction *>("mnuAnalyse");
    board.trigger("mnuAnalyse");
    QVERIFY(entry->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!entry->isChecked(), 10000);
    QTest::qWait(200);
    const QString said = QStringLiteral("Analysis stopped: The chess engine %1 %2 and was stopped.")
                             .arg(board.context.reviewOptions.engine, message);
    QCOMPARE(form->review()->analysis(), said);
    QCOMPARE(form->status(), said);
    QCOMPARE(form->findChild<QLabel *>("analysis")->accessibleDescription(), said);
}

void TestReviewWindow::smallScreenScrolls()
{
    // Offscreen, the board window alone: its controls reach 1,260 pixels; the frame scrolls to them
    // (the frame's own test shows it), and the added parts lie within that reach.
    BoardWindow board;
    Form1 *form = board.open();
    const QRect reach = form->childrenRect();
    for (const char *name : {"movesList", "evalGraph", "analysis", "moveStatus"}) {
        auto *part = form->findChild<QWidget *>(name);
        QVERIFY2(part && reach.contains(part->geometry()), name);
    }
    QVERIFY(reach.right() < 1280 && reach.bottom() < 720);
}

QTEST_MAIN(TestReviewWindow)
#include "test_reviewwindow.moc"
