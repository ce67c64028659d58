/*
 * Opens the help, resource and about windows through the main frame and checks their texts, their
 * links and how they close. A test makes a Shell, calls one of the frame's open functions and
 * looks up labels by object name in the window that comes up. Links never reach a browser: init
 * routes three URL schemes to a LinkCatcher before each test, and cleanup takes the routes away
 * again. A test of links therefore clicks a label and reads the catcher's list, where an empty
 * list means that nothing was opened.
 */
#include "helpwindows/frmabout.h"
#include "helpwindows/frmhelp.h"
#include "helpwindows/frmhelp1.h"
#include "helpsettings.h"
#include "help/helptexts.h"
#include "helpwindows/linklabel.h"
#include "gamefiles/appcontext.h"
#include "app/frmwelcome.h"
#include "app/mdiform1.h"
#include "shellfixture.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

// Stands in for the desktop's browser: remembers every link handed to the opener.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Called by name through QDesktopServices, so it has to stay a slot that takes one QUrl, and a
    // new name must be given in init as well.
    void open(const QUrl &url) { opened.append(url.toString()); }
};

namespace {

struct Shell : ShellFixture {
    Shell() : ShellFixture(false, QByteArray()) {}
};

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowsShowTheirTexts();
    void reopeningShowsTheTextOnce();
    void linkLabelsOpenTheirOwnText();
    void aboutBox();
    void aboutClosesWithTheKeyboard_data();
    void aboutClosesWithTheKeyboard();
    void aboutSystemInfo();

private:
    // QDesktopServices keeps a pointer to this object while the handlers are set, so it belongs to
    // the test class and outlives each test's Shell.
    LinkCatcher m_links;
};

// Runs before each test function and each data row, so links caught earlier do not count in the
// next one.
void TestHelp::init()
{
    m_links.opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "open");
    // No test expects a file link to open. The handler is there so that a wrong attempt lands in
    // the list instead of starting something on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_links, "open");
}

// Handlers are global to the process. Qt Test calls this after a failed test too, so they do not
// stay behind.
void TestHelp::cleanup()
{
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestHelp::windowsShowTheirTexts()
{
    Shell shell;
    shell.frame.openDirections();
    // Taken anew after each opening, since the active window changes with it.
    QWidget *directions = shell.active();
    QCOMPARE(directions->findChild<QLabel *>("Label10")->text(), QStringLiteral("The Rules"));
    QCOMPARE(directions->findChild<QLabel *>("Label3")->text(), HelpTexts::directions());
    QCOMPARE(directions->findChild<QLabel *>("Label3")->geometry(), QRect(112, 48, 705, 657));

    shell.frame.openRecordingHelp();
    QCOMPARE(shell.active()->findChild<QLabel *>("Label4")->text(), HelpTexts::recordingAndPlayBack());

    shell.frame.openResources();
    QWidget *resources = shell.active();
    QCOMPARE(resources->findChild<QLabel *>("Label1")->text(), QStringLiteral("Resources"));
    QCOMPARE(resources->findChild<QLabel *>("Label2")->text(), QStringLiteral("The Rules of Chess"));
    QCOMPARE(resources->findChild<QLabel *>("lbllink")->text(), rulesPageLink());
    for (const char *free : {"lbllink2", "Label3", "lblLink4", "Label4", "lbllink5"})
        QVERIFY(resources->findChild<QLabel *>(free)->text().isEmpty());

    shell.frame.openGeneralInformation();
    QWidget *general = shell.active();
    // The two spaces at the end belong to the expected text.
    QCOMPARE(general->findChild<QLabel *>("Label3")->text(), QStringLiteral("2. Other software is available at:  "));
    QCOMPARE(general->findChild<QLabel *>("Label5")->text(), QStringLiteral("4. Direct all questions to:"));
    QCOMPARE(general->findChild<QLabel *>("lblLink")->text(), otherSoftwareLink());
    QVERIFY(general->findChild<QLabel *>("Label6")->font().italic());
}

// The second round opens the window after a close. A text added to what was already there, instead
// of set, would then show twice.
void TestHelp::reopeningShowsTheTextOnce()
{
    Shell shell;
    for (int round = 0; round < 2; ++round) {
        shell.frame.openDirections();
        auto *directions = shell.frame.directions();
        QCOMPARE(directions->findChild<QLabel *>("Label3")->text(), HelpTexts::directions());
        shell.frame.closeChild(directions);
        // Lets events posted by the closing be handled before the window is opened again.
        QCoreApplication::processEvents();
    }
}

void TestHelp::linkLabelsOpenTheirOwnText()
{
    Shell shell;
    shell.frame.openResources();
    auto *link = shell.active()->findChild<LinkLabel *>("lbllink");
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(link->font().underline());
    // With no spare room around the text, a click just beside the words falls outside the label.
    QCOMPARE(link->size(), link->sizeHint()); // sized to its text
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(m_links.opened, QStringList{link->text()});

    // Beside it: nothing.
    m_links.opened.clear();
    QWidget *window = shell.active();
    // The point lies 30 pixels right of and below the label's bottom right corner. The next click
    // hits an ordinary label, which must not act as a link either.
    QTest::mouseClick(window, Qt::LeftButton, {}, link->geometry().bottomRight() + QPoint(30, 30));
    QTest::mouseClick(window->findChild<QLabel *>("Label2"), Qt::LeftButton);
    QVERIFY(m_links.opened.isEmpty());

    // A link that is not a web address is never opened, whatever it says.
    link->setUpLink(QStringLiteral("file:///usr/bin/xterm"));
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QVERIFY(m_links.opened.isEmpty());
}

void TestHelp::aboutBox()
{
    Shell shell;
    shell.frame.openAbout();
    FrmAbout *about = shell.frame.about();
    QCOMPARE(about->findChild<QLabel *>("lblTitle")->text(), QStringLiteral("Knightquill"));
    QCOMPARE(about->findChild<QLabel *>("lblVersion")->text(), QStringLiteral("Version 3.0.0"));
    QCOMPARE(about->findChild<QLabel *>("lblDescription")->text(), aboutCredits());
    // The label was compared with this same text, so this makes sure that the credits really
    // contain line breaks.
    QVERIFY(aboutCredits().contains(QStringLiteral("\r\n")));
    QCOMPARE(about->findChild<QLabel *>("lblDisclaimer")->text(), aboutNotice());
    QCOMPARE(about->findChild<QLabel *>("lblLink")->text(), publisherLink());
    QCOMPARE(about->findChild<QLabel *>("picIcon")->size(), QSize(83, 71));
    QCOMPARE(about->findChild<QAbstractButton *>("cmdSysInfo")->text(), QStringLiteral("&System Info..."));
    QCOMPARE(about->findChild<QWidget *>("Line1(0)")->height(), 2);
    QCOMPARE(about->findChild<QWidget *>("Line1(1)")->palette().color(QPalette::Window), QColor(128, 128, 128));
    // The title is read from the subwindow that wraps the form in the MDI area, which is the
    // form's parent widget.
    QCOMPARE(qobject_cast<QMdiSubWindow *>(about->parentWidget())->windowTitle(), QStringLiteral("About Knightquill"));

    QTest::mouseClick(about->findChild<QLabel *>("lblLink"), Qt::LeftButton);
    QCOMPARE(m_links.opened, QStringList{publisherLink()});

    shell.frame.openAbout(); // changes nothing
    // The same pointer and a single subwindow show that the second call neither replaced the box
    // nor added another.
    QCOMPARE(shell.frame.about(), about);
    QCOMPARE(shell.frame.area()->subWindowList().size(), 1);
}

// Qt has separate key codes for the main Enter key and the keypad's, so handling one does not
// cover the other.
void TestHelp::aboutClosesWithTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestHelp::aboutClosesWithTheKeyboard()
{
    QFETCH(int, key);
    Shell shell;
    shell.frame.openAbout();
    FrmAbout *about = shell.frame.about();
    // Carries out pending deleteLater calls, so that a window closed to make room for the box is
    // destroyed before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shell.frame.welcome());
    // The key goes to the button, not to the window: Enter must close the box even there, instead
    // of pressing System Info.
    QTest::keyClick(about->findChild<QAbstractButton *>("cmdSysInfo"), Qt::Key(key));
    QCoreApplication::processEvents();
    // There is one subwindow before and after, so the count alone proves little; welcome() shows
    // that the box gave way to the welcome window.
    QCOMPARE(shell.frame.area()->subWindowList().size(), 1);
    QVERIFY(shell.frame.welcome());
    QCOMPARE(shell.frame.welcome()->findChild<QLabel *>("Label5")->text(), QStringLiteral("Version 3.0.0"));
}

void TestHelp::aboutSystemInfo()
{
    Shell shell;
    shell.frame.openAbout();
    FrmAbout *about = shell.frame.about();
    // Fails each lookup and clears the value, so the result does not depend on the machine that
    // runs the test.
    struct NoRegistry : Registry {
        bool GetKeyValue(quint32, const QString &, const QString &, QString &value) override
        {
            value.clear();
            return false;
        }
    };
    // The box owns its registry, and it must be replaced before the click that uses it.
    about->registry = std::make_unique<NoRegistry>();
    QTest::mouseClick(about->findChild<QAbstractButton *>("cmdSysInfo"), Qt::LeftButton);
    QCOMPARE(shell.boxes.shown, QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
    QCOMPARE(shell.frame.about(), about); // the box stays open
}

// The test classes are defined in this .cpp, so their generated meta-object code is included after
// them.
QTEST_MAIN(TestHelp)
#include "test_help.moc"
