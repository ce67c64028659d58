// The review in the board window, on the real Stockfish and on a scripted engine: marks and
// evaluations in the moves list as they come, in words for a screen reader, on the status line;
// the graph, the arrow, a kept review shown at once, cancelling, the analysis, and the window at
// 1024 x 768.
#include "boardparts/boardarrow.h"
#include "boardwindow.h"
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
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
    void mistakesOneKeyAway();
    void listFollowsTheReview();
    void reviewSettingsChoices();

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
    // The closing announcement names the blunder and sums the review up, as the summary does.
    QVERIFY2(status->text().startsWith(QLatin1String("Review done: blunder: 3... Nf6. White: accuracy ")),
             qPrintable(status->text()));
    auto *summary = form->findChild<QWidget *>("reviewSummary");
    QVERIFY(summary->isVisible());
    QVERIFY2(status->text().endsWith(summary->accessibleDescription().section(QStringLiteral(". "), 0, 0)),
             qPrintable(summary->accessibleDescription()));
    QVERIFY2(summary->accessibleDescription().endsWith(QLatin1String(". Stockfish 15.1, 30,000 nodes a position")) ||
                 summary->accessibleDescription().contains(QLatin1String(", 30,000 nodes a position")),
             qPrintable(summary->accessibleDescription()));
    // Its count of Yellow's blunders steps to the first, and says it.
    auto *blunders = form->findChild<QPushButton *>("yellowblunder");
    QVERIFY(blunders->isEnabled());
    QTest::mouseClick(blunders, Qt::LeftButton);
    QCOMPARE(form->step(), 5);
    QVERIFY2(form->status().startsWith(QLatin1String("3... Nf6, blunder; best was ")), qPrintable(form->status()));
    // Under the list, the move against the best, as the cell's tool tip says it too.
    const QRegularExpression better(
        QStringLiteral("^Nf6\\?\\? \u2014 \\S+ was best, evaluation \\S+ \u2192 White mates in 1$"));
    QVERIFY2(better.match(form->review()->betterMove()).hasMatch(), qPrintable(form->review()->betterMove()));
    QCOMPARE(cell(form, 3, true).data(Qt::ToolTipRole).toString(),
             Qt::convertFromPlainText(form->review()->betterMove()));
    // The graph marks the move and says its evaluation.
    auto *graph = form->findChild<QWidget *>("evalGraph");
    QCOMPARE(graph->accessibleDescription(), QStringLiteral("After 3... Nf6: evaluation White mates in 1"));
    graph->setFocus();
    QTest::keyClick(graph, Qt::Key_Left);
    QCOMPARE(form->step(), 4);
    QVERIFY2(graph->accessibleDescription().startsWith(QLatin1String("After 3. Qh5: evaluation ")),
             qPrintable(graph->accessibleDescription()));
    QVERIFY(!form->findChild<QProgressBar *>("reviewProgress")->isVisible());
    // The evaluation column, and the moves that are no mistake left unmarked.
    QCOMPARE(cell(form, 1, false).data().toString(), QStringLiteral("e4"));
    QVERIFY(!form->movesTable()->model()->index(0, 3).data().toString().isEmpty());
    // Stepping to the position before 3... Nf6 shows the best move as an arrow.
    form->stepTo(4);
    auto *arrow = form->findChild<BoardArrow *>(QStringLiteral("bestMoveArrow"));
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
    // Each line is cut to the label's width; the whole lines are in the tool tip and heard.
    auto *label = form->findChild<QLabel *>("analysis");
    QTRY_VERIFY(label->accessibleName().startsWith(QLatin1String("Analysis, depth ")));
    const QStringList whole = form->review()->analysis().split(u'\n');
    const QStringList shown = label->text().split(u'\n');
    QCOMPARE(shown.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const bool fits = label->fontMetrics().horizontalAdvance(whole[i]) <= label->contentsRect().width();
        QCOMPARE(shown[i],
                 fits ? whole[i]
                      : label->fontMetrics().elidedText(whole[i], Qt::ElideRight, label->contentsRect().width()));
        QVERIFY(label->toolTip().contains(whole[i].section(u' ', 0, 2).toHtmlEscaped()));
    }
    QVERIFY2(label->accessibleName().contains(QLatin1String(": 1. ")), qPrintable(label->accessibleName()));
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
    QVERIFY(reach.right() < 1280 && reach.bottom() < 900);
}

void TestReviewWindow::mistakesOneKeyAway()
{
    // From the start, "Next Mistake" visits every marked move in turn, each said as its cell says
    // it, then says there is none; "Previous Mistake" goes back through the same moves.
    BoardWindow board;
    importGame(board, 0, scholar);
    board.context.reviewOptions.nodes = 30000;
    Form1 *form = board.open();
    choose(form, 0);
    board.trigger("mnuReview");
    QTRY_VERIFY_WITH_TIMEOUT(!form->review()->reviewing(), 60000);
    form->stepTo(-1);
    QList<int> visited;
    for (int i = 0; i < 8; ++i) {
        board.trigger("mnuNextMistake");
        if (form->status() == QLatin1String("No inaccuracy, mistake or blunder after this move"))
            break;
        const QModelIndex at = form->movesTable()->model()->index(form->step() / 2, 1 + form->step() % 2);
        QVERIFY2(at.data().toString().contains(u'?'), qPrintable(at.data().toString()));
        QCOMPARE(form->status(), at.data(Qt::AccessibleTextRole).toString());
        visited.append(form->step());
    }
    QVERIFY2(visited.contains(5), qPrintable(form->status()));
    QVERIFY(std::is_sorted(visited.begin(), visited.end()));
    QList<int> back;
    for (int i = 0; i < 8; ++i) {
        board.trigger("mnuPreviousMistake");
        if (form->status() == QLatin1String("No inaccuracy, mistake or blunder before this move"))
            break;
        back.prepend(form->step());
    }
    QCOMPARE(back, visited.mid(0, visited.size() - 1));
    // The keys reach the entries from the list.
    form->stepTo(-1);
    form->activateWindow();
    form->movesTable()->setFocus();
    QTest::keyClick(form->movesTable(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(form->step(), visited.first());
}

void TestReviewWindow::listFollowsTheReview()
{
    // A long game on the scripted engine, one process: the list scrolls down with the review
    // until the player moves in it, then stays where they put it; Home and End reach both ends.
    BoardWindow board;
    std::string moves;
    for (int n = 1; n <= 60; ++n)
        moves += std::to_string(2 * n - 1) + ". Nf3 Nf6 " + std::to_string(2 * n) + ". Ng1 Ng8 ";
    importGame(board, 0, moves + "*");
    board.context.reviewOptions.engine = fakeEngine(m_dir, QStringLiteral("normal"));
    board.context.reviewOptions.jobs = 1;
    board.context.reviewOptions.nodes = 1001;
    Form1 *form = board.open();
    choose(form, 0);
    QScrollBar *bar = form->movesTable()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum()); // a game is listed at its end
    board.trigger("mnuReview");
    QTRY_VERIFY_WITH_TIMEOUT(!form->review()->reviewing(), 60000);
    QCOMPARE(bar->value(), bar->maximum()); // followed to the last judged move
    QTest::keyClick(form->movesTable(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(form->step(), -1);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(form->movesTable(), Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(form->movesTable(), Qt::Key_Home);
    QCOMPARE(bar->value(), 0);

    // Another review, of more nodes: the player steps back to the start in the middle of it,
    // and the list stays there.
    board.context.reviewOptions.nodes = 1002;
    form->stepTo(238);
    board.trigger("mnuReview");
    QTRY_VERIFY_WITH_TIMEOUT(form->movesTable()->model()->index(5, 3).data().isValid(), 30000);
    QVERIFY2(bar->value() < bar->maximum(), "the list follows the first judged moves");
    QVERIFY(form->review()->reviewing());
    QTest::keyClick(form->movesTable(), Qt::Key_Home);
    QTRY_VERIFY_WITH_TIMEOUT(!form->review()->reviewing(), 60000);
    QCOMPARE(bar->value(), 0);
}

void TestReviewWindow::reviewSettingsChoices()
{
    // The node limit as Quick, Deep or a number, the engine as Stockfish or a program the
    // player picks, and the processes; cancelling at any question changes nothing.
    struct Case {
        QList<int> picks;
        QStringList files;
        qint64 nodes;
        QString engine; // empty: the fake engine
        int jobs;
    };
    BoardWindow board;
    Form1 *form = board.open();
    const QString fake = fakeEngine(m_dir, QStringLiteral("normal"));
    const Case cases[] = {
        {{1, 1, 3}, {fake}, 2000000, QString(), 3},
        {{2, 450, 0, 1}, {}, 450000, QStringLiteral("stockfish"), 1},
        {{0, 0, 2}, {}, 200000, QStringLiteral("stockfish"), 2},
        {{1, 0}, {}, 200000, QStringLiteral("stockfish"), 2}, // cancelled at the processes
        {{1, 1}, {}, 200000, QStringLiteral("stockfish"), 2}, // no program chosen
    };
    for (const Case &c : cases) {
        board.boxes.picks = c.picks;
        board.boxes.files = c.files;
        board.trigger("mnuReviewSettings");
        QCOMPARE(board.context.reviewOptions.nodes, c.nodes);
        QCOMPARE(board.context.reviewOptions.engine, c.engine.isEmpty() ? fake : c.engine);
        QCOMPARE(board.context.reviewOptions.jobs, c.jobs);
    }
    QCOMPARE(board.boxes.offered.size(), 2);
    QVERIFY2(board.boxes.offered.first().startsWith(QLatin1String("Stockfish")),
             qPrintable(board.boxes.offered.first()));
    QVERIFY(board.boxes.shown.contains(
        QStringLiteral("How deep the engine searches each position (now 2,000,000 nodes a position):")));
    // A program that is no engine is refused with the reason.
    board.boxes.picks = {0, 1};
    board.boxes.files = {m_dir.path()};
    board.trigger("mnuReviewSettings");
    QVERIFY2(board.boxes.shown.last().contains(QLatin1String("folder")), qPrintable(board.boxes.shown.last()));
    QCOMPARE(board.context.reviewOptions.engine, QStringLiteral("stockfish"));
    Q_UNUSED(form);
}

QTEST_MAIN(TestReviewWindow)
#include "test_reviewwindow.moc"
