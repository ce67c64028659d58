/*
 * Drives the main window by its menu bar entries and checks which child windows are open, which
 * one is active and what the bar then offers. Each test that needs the frame builds its own Shell,
 * so no open window carries over from one test to the next. The Shell helpers know a window by the
 * object name of the widget inside its sub-window and read the frame afresh on every call. Two
 * tests do without the frame and exercise the real message boxes and progress dialog.
 */
#include "app/frmwelcome.h"
#include "app/mdiform1.h"
#include "boardwindow/form1.h"
#include "boardwindow/squarelabel.h"
#include "gamefiles/appcontext.h"
#include "helpwindows/frmabout.h"
#include "shellfixture.h"
#include "widgets/qtmessageboxes.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// The frame, the scripted boxes and the folder come from ShellFixture; the members here hold no
// state of their own.
struct Shell : ShellFixture {
    // Texts keep the order of the bar, so comparing with an expected list checks the order of the
    // entries too.
    QStringList menu() const
    {
        QStringList texts;
        for (QAction *action : frame.menuBar()->actions())
            texts.append(action->text());
        return texts;
    }
    // Looks the entry up in the bar as it stands now. The same name can therefore mean different
    // commands: "mnuExit" closes the active child while that child's menu is shown, and ends the
    // frame once the frame's own entries are back.
    void choose(const char *objectName)
    {
        for (QAction *action : frame.menuBar()->actions()) {
            if (action->objectName() == QLatin1String(objectName)) {
                action->trigger();
                // Work the command posted to the event loop gets to run before the caller looks at
                // the windows.
                QCoreApplication::processEvents();
                // Leaves at once, because the command may have replaced the very entries this loop
                // walks over.
                return;
            }
        }
        // QFAIL records the failure but returns from this helper only; the calling test goes on to
        // its next check.
        QFAIL(qPrintable(QStringLiteral("no menu entry %1 in %2").arg(objectName, menu().join(u','))));
    }
    QStringList openWindows() const
    {
        QStringList names;
        for (QMdiSubWindow *sub : frame.area()->subWindowList())
            names.append(sub->widget()->objectName());
        // Sorting makes the result independent of the order in which windows were opened. Capitals
        // sort before small letters, so the board and the welcome screen give "Form1",
        // "frmWelcome".
        names.sort();
        return names;
    }
    QString activeWindow() const
    {
        QMdiSubWindow *sub = frame.area()->activeSubWindow();
        // With no active child the result is an empty string, not a crash on the null sub-window.
        return sub ? sub->widget()->objectName() : QString();
    }
};

// Scrolled to the end, the last of a window's content lies inside its viewport.
void scrollToEnd(QScrollArea *scroll)
{
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    // The content's position turns negative as it scrolls, so adding it converts the children's
    // rectangle to viewport coordinates. For example, with text 600 pixels high in a viewport of
    // 400, scrolling to 200 puts the content at y = -200, and the last row, 599, lands on 399,
    // just inside.
    QWidget *content = scroll->widget();
    const QRect shown = content->childrenRect().translated(content->pos());
    QVERIFY2(scroll->viewport()->rect().contains(shown.bottomRight()), "the end of the text can be scrolled into view");
}

// Expected whenever no child brings a menu of its own: at the welcome screen, with the About box,
// and with no child at all.
const QStringList frameMenu{"Help",    "Index Editor", "Recording / Play Back", "Start", "Resources", "About",
                            "Library", "Puzzles", "Exit"};

} // namespace

// Qt Test runs the slots in the order declared here, and a slot with a _data partner once for each
// row of that table.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    // First: a frame that ends quits the event loops that follow it.
    void messageBoxesShowPlainText();
    void progressCanBeCancelled();
    void startsWithTheWelcomeScreen();
    void childWindows_data();
    void childWindows();
    void menuBarFollowsTheActiveChild();
    void openingAnOpenWindowChangesNothing();
    void childrenCloseOnlyThroughTheirExit();
    void aboutAndWelcomeTakeTurns();
    void exitEndsTheFrame();
    void helpWindowsInASmallFrameScroll_data();
    void helpWindowsInASmallFrameScroll();
};

void TestShell::startsWithTheWelcomeScreen()
{
    Shell shell;
    // A maximised child adds its caption in brackets, as frames of this kind do.
    QVERIFY(shell.frame.windowTitle().startsWith(QStringLiteral("Chess")));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Knightquill"));
    QCOMPARE(shell.openWindows(), QStringList{"frmWelcome"});
    FrmWelcome *welcome = shell.frame.welcome();
    QCOMPARE(welcome->windowTitle(), QStringLiteral("Welcome"));
    QCOMPARE(welcome->findChild<QLabel *>("Label3")->text(), QStringLiteral("Knightquill"));
    QCOMPARE(welcome->findChild<QLabel *>("Label5")->text(), QStringLiteral("Version 3.0.0"));
    QCOMPARE(welcome->palette().color(QPalette::Window), QColor(192, 255, 255));
    // The sub-window is the parent of the widget it holds, which is how a test gets from a form to
    // its frame.
    QVERIFY(qobject_cast<QMdiSubWindow *>(welcome->parentWidget())->isMaximized());

    QCOMPARE(shell.menu(), frameMenu);
    for (QAction *action : shell.frame.menuBar()->actions()) {
        // An entry with a submenu would only open it, and choose() could not run a command by
        // triggering it.
        QVERIFY2(!action->menu(), "every entry is a direct command");
        QVERIFY(action->isEnabled());
    }
    QVERIFY(shell.boxes.shown.isEmpty());
    QVERIFY(!shell.dir.exists(QStringLiteral("LastMove.dat"))); // start-up writes no file
}

void TestShell::childWindows_data()
{
    // A byte array, since choose() takes a plain C string. The column names here must match the
    // QFETCH names in childWindows().
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("normalSize"); // empty for maximised windows
    QTest::addColumn<QStringList>("menu");
    // False means only that the background colour is not checked for this row.
    QTest::addColumn<bool>("white");
    const QStringList exitOnly{"Exit"};
    QTest::newRow("Help") << QByteArray("mnuHelp") << "frmhelp"
                          << "Help 1 -- General Information" << QSize() << exitOnly << true;
    QTest::newRow("Index Editor") << QByteArray("mnuIndex") << "Form7"
                                  << "Index File Editor" << QSize() << exitOnly << false;
    QTest::newRow("Recording / Play Back") << QByteArray("mnuRecPlay") << "Form8"
                                           << "Recording and Play Back" << QSize(312, 206) << exitOnly << true;
    QTest::newRow("Start") << QByteArray("mnuStart") << "Form1"
                           << "Chess Board" << QSize()
                           << QStringList{"Directions", "Index Editor", "Games", "View", "Keyboard", "Exit"} << false;
    QTest::newRow("Resources") << QByteArray("mnuRes") << "Form5"
                               << "Resources" << QSize(602, 456) << exitOnly << true;
}

void TestShell::childWindows()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, normalSize);
    QFETCH(QStringList, menu);
    QFETCH(bool, white);

    Shell shell;
    // Large enough for the biggest fixed-size child, 602 by 456, to lie wholly inside the area,
    // which is checked further down.
    shell.frame.resize(1366, 768);
    shell.choose(entry.constData());
    QCOMPARE(shell.activeWindow(), window);
    QMdiSubWindow *sub = shell.frame.area()->activeSubWindow();
    QCOMPARE(sub->windowTitle(), caption);
    QCOMPARE(sub->widget()->windowTitle(), caption);
    // A default QSize is -1 by -1 and so counts as empty, which marks the rows of maximised
    // windows.
    if (normalSize.isEmpty()) {
        QVERIFY(sub->isMaximized());
    } else {
        QVERIFY(!sub->isMaximized());
        // Its own size, with scroll bars that bring the whole text into view, from the top left.
        QCOMPARE(sub->size(), normalSize);
        auto *scroll = qobject_cast<QScrollArea *>(sub->widget());
        QVERIFY(scroll);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        // Both start positions have to be read before scrollToEnd() moves the bars.
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
        scrollToEnd(scroll);
        QVERIFY(shell.frame.area()->viewport()->rect().contains(sub->geometry()));
    }
    if (white)
        QCOMPARE(sub->widget()->palette().color(QPalette::Window), QColor(Qt::white));
    const Qt::WindowFlags flags = sub->windowFlags();
    // Without these hints the title bar offers no button or system menu to close the child, which
    // leaves its Exit entry.
    QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)));
    QCOMPARE(shell.menu(), menu);

    shell.choose("mnuExit");
    QCOMPARE(shell.openWindows(), QStringList{"frmWelcome"});
    QCOMPARE(shell.menu(), frameMenu);
}

void TestShell::menuBarFollowsTheActiveChild()
{
    Shell shell;
    shell.choose("mnuStart");
    QCOMPARE(shell.menu(), (QStringList{"Directions", "Index Editor", "Games", "View", "Keyboard", "Exit"}));
    shell.choose("mnuDir"); // the board window's Directions
    QCOMPARE(shell.activeWindow(), QStringLiteral("frmHelp1"));
    QCOMPARE(shell.menu(), QStringList{"Exit"});
    shell.choose("mnuExit"); // closes Directions only
    QCOMPARE(shell.openWindows(), (QStringList{"Form1", "frmWelcome"}));
    QCOMPARE(shell.activeWindow(), QStringLiteral("Form1"));
    QCOMPARE(shell.menu(), (QStringList{"Directions", "Index Editor", "Games", "View", "Keyboard", "Exit"}));
    // The board window's own name for its Index Editor entry; the frame's entry with the same text
    // is "mnuIndex".
    shell.choose("xeditor");
    QCOMPARE(shell.activeWindow(), QStringLiteral("Form7"));
    // Closes the index editor, which makes the board window active again and brings its menu back
    // for the next Exit.
    shell.choose("mnuExit");
    shell.choose("mnuExit"); // now the board window's
    QCOMPARE(shell.openWindows(), QStringList{"frmWelcome"});
    QCOMPARE(shell.menu(), frameMenu);

    // With no child at all the frame's entries stand too.
    shell.frame.closeChild(shell.frame.welcome());
    // closeChild() was called directly, without the event processing that choose() adds.
    QCoreApplication::processEvents();
    QVERIFY(shell.openWindows().isEmpty());
    QCOMPARE(shell.menu(), frameMenu);
}

void TestShell::openingAnOpenWindowChangesNothing()
{
    Shell shell;
    shell.choose("mnuStart");
    Form1 *board = shell.frame.boardWindow();
    // Leaves a visible mark on the board: if the window were loaded afresh, square 0 would not be
    // showing.
    QTest::mouseClick(board->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QVERIFY(board->square(0)->isVisibleTo(board));
    // Puts another window in front, so that the board has to be brought forward again and not
    // merely stay active.
    shell.frame.openIndexEditor();
    shell.frame.openBoard(); // "Start" is in the board window's own menu bar now, so call it
    QCOMPARE(shell.frame.boardWindow(), board);
    // The welcome screen, the board and the index editor; a second board would make four.
    QCOMPARE(shell.frame.area()->subWindowList().size(), 3);
    // The same pointer alone would not rule out that the form had reset its contents.
    // isVisibleTo() asks about the square relative to the board, whatever covers the board itself.
    QVERIFY2(board->square(0)->isVisibleTo(board), "not loaded again");
    QCOMPARE(shell.activeWindow(), QStringLiteral("Form1"));
}

void TestShell::childrenCloseOnlyThroughTheirExit()
{
    Shell shell;
    shell.choose("mnuStart");
    QMdiSubWindow *sub = shell.frame.area()->activeSubWindow();
    // close() returns false when the window refuses the close event.
    QVERIFY(!sub->close());
    // This asks every child, so the welcome screen has to refuse as well.
    shell.frame.area()->closeAllSubWindows();
    QTest::keyClick(sub, Qt::Key_F4, Qt::ControlModifier);
    QTest::keyClick(sub, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(shell.openWindows(), (QStringList{"Form1", "frmWelcome"}));
}

void TestShell::aboutAndWelcomeTakeTurns()
{
    Shell shell;
    shell.choose("mnuabout");
    QCOMPARE(shell.openWindows(), QStringList{"frmAbout"});
    FrmAbout *about = shell.frame.about();
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(about->parentWidget());
    QCOMPARE(sub->windowTitle(), QStringLiteral("About Knightquill"));
    QCOMPARE(sub->size(), QSize(391, 275));
    QCOMPARE(sub->minimumSize(), sub->maximumSize()); // fixed border
    QCOMPARE(shell.menu(), frameMenu);                // the About box has no menu

    // The entry is still there because the frame's menu stays up; choosing it again must keep the
    // same object.
    shell.choose("mnuabout");
    QCOMPARE(shell.frame.about(), about);
    QCOMPARE(shell.openWindows(), QStringList{"frmAbout"});

    QTest::mouseClick(about->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(shell.openWindows(), QStringList{"frmWelcome"});
    QCOMPARE(shell.frame.welcome()->findChild<QLabel *>("Label5")->text(), QStringLiteral("Version 3.0.0"));
}

void TestShell::exitEndsTheFrame()
{
    Shell shell;
    shell.choose("mnuStart");
    shell.choose("mnuExit"); // the board window's
    QVERIFY(shell.frame.isVisible());
    shell.choose("mnuExit"); // the frame's
    QVERIFY(!shell.frame.isVisible());
}

// Only the two children with a size of their own are listed, as the others are maximised.
void TestShell::helpWindowsInASmallFrameScroll_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("Recording / Play Back") << QByteArray("mnuRecPlay");
    QTest::newRow("Resources") << QByteArray("mnuRes");
}

void TestShell::helpWindowsInASmallFrameScroll()
{
    QFETCH(QByteArray, entry);
    Shell shell;
    // Smaller than either window's normal size, 312 by 206 and 602 by 456, so both have to shrink
    // to the area.
    shell.frame.resize(260, 180);
    shell.choose(entry.constData());
    QMdiSubWindow *sub = shell.frame.area()->activeSubWindow();
    auto *scroll = qobject_cast<QScrollArea *>(sub->widget());
    QCOMPARE(sub->geometry(), shell.frame.area()->viewport()->rect()); // as large as the frame allows
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
    scrollToEnd(scroll);
}

void TestShell::messageBoxesShowPlainText()
{
    // File names, PGN tags and typed moves reach message boxes; a picture tag among them names a
    // path that must never be opened.
    const QString text = QStringLiteral("The game <img src=/nonexistent/knightquill.png> <b>RF000.dat</b>");
    QtMessageBoxes boxes;
    for (bool question : {false, true}) {
        bool plain = false;
        QTimer poll;
        // A box runs its own event loop and holds up the call that opened it, so the check has to
        // happen from a timer firing inside that loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible() || !box->text().startsWith(QStringLiteral("The game <img")))
                    continue;
                // Stopped first, so the timer does not fire again for a box already dealt with.
                poll.stop();
                // The format matters as well as the text: by default a message box guesses, and
                // could take these tags for rich text while text() still returned them unchanged.
                plain = box->textFormat() == Qt::PlainText && box->text() == text;
                // Ends the box's loop, and with it the blocked ask() or inform() call.
                box->done(QMessageBox::No);
            }
        });
        // Has to start before the call below, which does not return until the box is closed.
        poll.start(10);
        if (question)
            boxes.ask(text);
        else
            boxes.inform(text);
        QVERIFY(plain);
    }
}

void TestShell::progressCanBeCancelled()
{
    QtMessageBoxes boxes;
    const std::unique_ptr<MessageBoxes::Progress> progress = boxes.progress(QStringLiteral("Drawing\u2026"));
    // step() returns true as long as the user has not cancelled. Its second argument becomes the
    // dialog's maximum, its first the value.
    QVERIFY(progress->step(0, 10));
    QProgressDialog *dialog = nullptr;
    // The progress object gives no access to its dialog, so the test finds it among the
    // application's top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<QProgressDialog *>(widget))
            dialog = found;
    QVERIFY(dialog);
    QCOMPARE(dialog->maximum(), 10);
    QCOMPARE(dialog->labelText(), QStringLiteral("Drawing\u2026"));
    QVERIFY(progress->step(3, 10));
    QCOMPARE(dialog->value(), 3);
    dialog->cancel(); // as the Cancel button does
    // The cancellation shows up as the result of the next step, which is where a long job learns
    // that it should stop.
    QVERIFY(!progress->step(4, 10));
}

// The class with Q_OBJECT is defined in this source file, so the generated meta-object code has to
// be included here, after the class.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
