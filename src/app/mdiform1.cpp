#include "mdiform1.h"

#include "boardwindow/form1.h"
#include "frmwelcome.h"
#include "gamefiles/appcontext.h"
#include "helpwindows/form5.h"
#include "helpwindows/form8.h"
#include "helpwindows/frmabout.h"
#include "helpwindows/frmhelp.h"
#include "helpwindows/frmhelp1.h"
#include "indexwindow/form7.h"
#include "library/library.h"
#include "librarywindow/libraryform.h"
#include "moves/typedmove.h"
#include "puzzlewindow/puzzlesform.h"
#include "version.h"
#include "widgets/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A child's frame inside the main frame. It has no buttons and no system menu, and it refuses
// every close but the one its window's own "Exit" asks for.
class ChildSubWindow : public QMdiSubWindow {
public:
    ChildSubWindow()
    {
        setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setSystemMenu(nullptr);
        setAttribute(Qt::WA_DeleteOnClose);
    }

    bool closing() const { return m_mayClose; }
    void closeForGood()
    {
        m_mayClose = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_mayClose)
            QMdiSubWindow::closeEvent(event);
        else
            event->ignore();
    }

private:
    bool m_mayClose = false;
};

ChildSubWindow *frameOf(QWidget *form)
{
    for (QWidget *parent = form ? form->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        if (auto *frame = dynamic_cast<ChildSubWindow *>(parent))
            return frame;
    }
    return nullptr;
}

// The child window a frame holds, directly or inside the scroll area of a normal-sized window.
ChildForm *formIn(QMdiSubWindow *sub)
{
    QWidget *content = sub ? sub->widget() : nullptr;
    if (auto *scroll = qobject_cast<QScrollArea *>(content))
        content = scroll->widget();
    return qobject_cast<ChildForm *>(content);
}

// A window opened at a normal size smaller than its design scrolls, so all of it can be read.
QWidget *scrollingFor(ChildForm *form)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(form->objectName());
    scroll->setWindowTitle(form->windowTitle());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setPalette(form->palette());
    scroll->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setAutoFillBackground(false);
    const QRect used = form->childrenRect();
    form->resize(used.right() + 16, used.bottom() + 16);
    scroll->setWidget(form);
    return scroll;
}

// A maximised window fills the frame; where the frame is smaller than its controls reach, as
// on a 1024 x 768 screen, it scrolls, and every control keeps its place in the window.
QWidget *scrollingWhenLarger(ChildForm *form)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(form->objectName());
    scroll->setWindowTitle(form->windowTitle());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The window's own controls take the keyboard, as they would without the scroll area.
    scroll->setFocusPolicy(Qt::NoFocus);
    const QRect used = form->childrenRect();
    form->setMinimumSize(used.right() + 8, used.bottom() + 8);
    scroll->setWidget(form);
    return scroll;
}

// A normal-sized window opens at its own size, moved into the frame's client area when it would
// stand past it; its scroll bars reach whatever of its content the size does not show.
void keepInArea(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    if (!area)
        return;
    sub->resize(sub->size().boundedTo(area->viewport()->size()));
    if (!area->viewport()->rect().contains(sub->geometry()))
        sub->move(0, 0);
}

} // namespace

MDIForm1::MDIForm1(AppContext &context, QWidget *parent) : QMainWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Chess"));
    resize(twips(3480), twips(2895)); // the normal size, under the maximised state

    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    // A window opened in its normal state stays normal beside a maximised one.
    m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // Closing a child leaves the window beneath it active.
    m_area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_area);

    addFrameEntry("mnuHelp", QStringLiteral("Help"), &MDIForm1::openGeneralInformation);
    addFrameEntry("mnuIndex", QStringLiteral("Index Editor"), &MDIForm1::openIndexEditor);
    addFrameEntry("mnuRecPlay", QStringLiteral("Recording / Play Back"), &MDIForm1::openRecordingHelp);
    addFrameEntry("mnuStart", QStringLiteral("Start"), &MDIForm1::openBoard);
    addFrameEntry("mnuRes", QStringLiteral("Resources"), &MDIForm1::openResources);
    addFrameEntry("mnuabout", QStringLiteral("About"), &MDIForm1::openAbout);
    // Later entries go before Exit, which stays last.
    addFrameEntry("mnuLibrary", QStringLiteral("Library"), &MDIForm1::openLibrary);
    addFrameEntry("mnuPuzzles", QStringLiteral("Puzzles"), &MDIForm1::openPuzzles);
    QAction *exit = new QAction(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    m_frameMenu.append(exit);
    menuBar()->addActions(m_frameMenu);

    connect(m_area, &QMdiArea::subWindowActivated, this, &MDIForm1::updateMenuBar);

    QCoreApplication::setApplicationName(applicationTitle());
    openWelcome();
}

MDIForm1::~MDIForm1()
{
    // The area and the children report their last activations while they are destroyed; by then
    // this frame is half gone, so stop listening first.
    disconnect(m_area, nullptr, this, nullptr);
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        if (ChildForm *form = formIn(sub))
            form->disconnect(this);
    }
    delete m_area;
}

FrmWelcome *MDIForm1::welcome() const
{
    return m_welcome;
}

Form1 *MDIForm1::boardWindow() const
{
    return m_board;
}

Form7 *MDIForm1::indexEditor() const
{
    return m_indexEditor;
}

FrmHelp *MDIForm1::generalInformation() const
{
    return m_help;
}

FrmHelp1 *MDIForm1::directions() const
{
    return m_directions;
}

Form8 *MDIForm1::recordingHelp() const
{
    return m_recPlay;
}

Form5 *MDIForm1::resources() const
{
    return m_resources;
}

FrmAbout *MDIForm1::about() const
{
    return m_about;
}

LibraryForm *MDIForm1::library() const
{
    return m_library;
}

PuzzlesForm *MDIForm1::puzzles() const
{
    return m_puzzles;
}

void MDIForm1::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Ending the application ends it at once, even from inside a playback or pause wait: leaving
    // every running event loop lets those waits return and close their files.
    if (event->isAccepted())
        QCoreApplication::exit(0);
}

QMdiArea *MDIForm1::area() const
{
    return m_area;
}

QAction *MDIForm1::addFrameEntry(const char *objectName, const QString &text, void (MDIForm1::*slot)())
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    connect(action, &QAction::triggered, this, slot);
    m_frameMenu.append(action);
    return action;
}

template <class Form> Form *MDIForm1::openChild(QPointer<Form> &slot, const std::function<Form *()> &make)
{
    if (slot) {
        ChildSubWindow *sub = frameOf(slot);
        if (sub && !sub->closing()) {
            // Already open: no second copy, no second load; it only comes to the front.
            m_area->setActiveSubWindow(sub);
            return slot;
        }
    }
    Form *form = make();
    slot = form;
    auto *sub = new ChildSubWindow;
    sub->setWidget(form->openState() == ChildForm::OpenState::Normal ? scrollingFor(form)
                   : form->scrollsWhenLarger()                       ? scrollingWhenLarger(form)
                                                                     : form);
    sub->setWindowTitle(form->windowTitle());
    m_area->addSubWindow(sub);
    connect(form, &ChildForm::exitRequested, this, [this, form] { closeChild(form); });
    connect(form, &QObject::destroyed, this, &MDIForm1::updateMenuBar, Qt::QueuedConnection);
    switch (form->openState()) {
    case ChildForm::OpenState::Maximized:
        sub->showMaximized();
        break;
    case ChildForm::OpenState::FixedDialog:
        sub->setFixedSize(form->normalSize());
        sub->show();
        break;
    case ChildForm::OpenState::Normal:
        sub->resize(form->normalSize());
        sub->show();
        keepInArea(sub);
        break;
    }
    m_area->setActiveSubWindow(sub);
    // Give the new window the keyboard focus, so that a focus change still pending in the window
    // beneath cannot take the activation back.
    sub->setFocus();
    // A window's text reads from its top left, whatever took the focus inside it.
    if (auto *scroll = qobject_cast<QScrollArea *>(sub->widget())) {
        scroll->horizontalScrollBar()->setValue(0);
        scroll->verticalScrollBar()->setValue(0);
    }
    updateMenuBar();
    return form;
}

void MDIForm1::closeChild(ChildForm *form)
{
    ChildSubWindow *sub = frameOf(form);
    if (!sub || sub->closing())
        return;
    const bool wasAbout = form == m_about.data();
    sub->closeForGood();
    updateMenuBar();
    if (wasAbout)
        openWelcome(); // the About box and the welcome screen take turns
}

void MDIForm1::updateMenuBar()
{
    QMdiSubWindow *sub = m_area->activeSubWindow();
    if (!sub)
        sub = m_area->currentSubWindow(); // the frame itself may be inactive behind a message box
    auto *childFrame = dynamic_cast<ChildSubWindow *>(sub);
    const ChildForm *form = childFrame && !childFrame->closing() ? formIn(childFrame) : nullptr;
    const QList<QAction *> &wanted = form && !form->menuActions().isEmpty() ? form->menuActions() : m_frameMenu;
    if (menuBar()->actions() == wanted)
        return;
    menuBar()->clear();
    menuBar()->addActions(wanted);
}

void MDIForm1::openWelcome()
{
    openChild<FrmWelcome>(m_welcome, [] { return new FrmWelcome; });
}

void MDIForm1::openBoard()
{
    openChild<Form1>(m_board, [this] {
        auto *form = new Form1(m_context);
        connect(form, &Form1::directionsRequested, this, &MDIForm1::openDirections);
        connect(form, &Form1::indexEditorRequested, this, &MDIForm1::openIndexEditor);
        return form;
    });
}

void MDIForm1::openIndexEditor()
{
    openChild<Form7>(m_indexEditor, [this] { return new Form7(m_context); });
}

void MDIForm1::openGeneralInformation()
{
    openChild<FrmHelp>(m_help, [] { return new FrmHelp; });
}

void MDIForm1::openDirections()
{
    openChild<FrmHelp1>(m_directions, [] { return new FrmHelp1; });
}

void MDIForm1::openRecordingHelp()
{
    openChild<Form8>(m_recPlay, [] { return new Form8; });
}

void MDIForm1::openResources()
{
    openChild<Form5>(m_resources, [] { return new Form5; });
}

void MDIForm1::openAbout()
{
    // The About box takes the welcome screen's turn; an open About box only comes to the front.
    openChild<FrmAbout>(m_about, [this] {
        if (m_welcome)
            closeChild(m_welcome);
        return new FrmAbout(m_context);
    });
}

void MDIForm1::openLibrary()
{
    openChild<LibraryForm>(m_library, [this] {
        LibraryForm::Hooks hooks;
        hooks.boardPosition = [this]() -> std::optional<chess::Position> {
            if (!m_board)
                return std::nullopt;
            return TypedMove::positionOf(m_context.state);
        };
        auto *form = new LibraryForm(m_context, Library::defaultPath(), hooks);
        connect(form, &LibraryForm::gameOpened, this, [this](qint64 id, const LibrarySearch::Whole &game) {
            openBoard();
            if (m_board)
                m_board->showLibraryGame(id, game);
        });
        return form;
    });
}

void MDIForm1::openPuzzles()
{
    openChild<PuzzlesForm>(m_puzzles, [this] {
        auto *form = new PuzzlesForm(m_context, Library::defaultPath());
        connect(form, &PuzzlesForm::gameOpened, this, [this](qint64 id, const LibrarySearch::Whole &game, int ply) {
            openBoard();
            if (!m_board)
                return;
            m_board->showLibraryGame(id, game);
            // At the puzzle's position: the moves list's entry of the move before it.
            m_board->stepTo(ply - 1);
        });
        return form;
    });
}
