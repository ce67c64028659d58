// The board window's parts: the moves list, the keyboard, the panels beside the board and the
// commands of the Games menu, made and connected to one another through the window.
#include "form1.h"

#include "boardparts/controls.h"
#include "clipboardcommands.h"
#include "keyboardplay.h"
#include "lastmovemarks.h"
#include "library/library.h"
#include "movespanel.h"
#include "reviewpanels/analysispanel.h"
#include "squarelabel.h"

#include <QAction>
#include <QGroupBox>
#include <QRadioButton>
#include <QTableView>

using BoardControls::listPosition;

void Form1::buildParts()
{
    m_keyboard = new KeyboardPlay(this, m_context,
                                  {[this](int i) { return square(i); }, [this] { return flipped(); },
                                   [this](int source, int target) { emit squareDropped(source, target); },
                                   [this] {
                                       // The piece checked in the promotion panel that shows, if any.
                                       for (QGroupBox *frame : {m_frame2, m_frame3})
                                           if (frame->isVisibleTo(this))
                                               for (QRadioButton *option : frame->findChildren<QRadioButton *>())
                                                   if (option->isChecked())
                                                       return option->text();
                                       return QString();
                                   },
                                   [this] { return m_openingNews.after(m_context.state); }});
    m_moves = new MovesPanel(this, m_context, *this,
                             {[this] { return listPosition(m_combo1); },
                              [this] { return m_frame2->isVisibleTo(this) || m_frame3->isVisibleTo(this); },
                              [this](const QString &text) { setStatus(text); }});
    m_tree =
        new TreePanel(this, m_viewMenu, m_context, Library::defaultPath(),
                      {[this](const QString &san) { typeMove(san); }, [this](const QString &text) { setStatus(text); },
                       [this] { return square(0)->geometry() | square(63)->geometry(); }});
    connect(m_tree, &TreePanel::narrowChanged, m_moves, &MovesPanel::makeRoomBelow);
    // A step names its move: backwards, the squares change as the move the other way round would.
    connect(m_moves, &MovesList::stepped, m_lastMove, [this](int index) {
        // An entry that is no chess move (or not read yet) leaves it to the squares that changed.
        if (const std::optional<chess::Move> move = m_moves->game().chessMove(index); move || index < 0)
            m_lastMove->shownAfter(move);
    });
    m_review = new ReviewPanel(
        this, m_games, m_context, *m_moves,
        {[this](const QString &text) { setStatus(text); }, [this](int i) { return square(i)->geometry(); }});
    // The explorer and the engine read together: the tree's moves get the analysis's evaluations.
    connect(m_review->analysisPanel(), &AnalysisPanel::evaluated, m_tree, &TreePanel::setEngineEvaluations);
    // Before the game against the engine's entries, which end the Games menu.
    m_analysis = new AnalysisBoard(this, m_games, m_context, *m_moves,
                                   {[this](const QString &text) { setStatus(text); },
                                    [this] { return m_play->game()->playing(); }, [this] { m_tree->libraryChanged(); },
                                    [this](std::optional<chess::Move> move) { m_lastMove->shownAfter(move); }});
    new ClipboardCommands(
        m_games, m_context, *m_moves, *m_analysis,
        {[this](const QString &text) { setStatus(text); }, [this] { return m_play->game()->playing(); },
         [this](const LibrarySearch::Whole &game, const QString &heading) {
             listInMemory(game, heading, false);
             setStatus(QStringLiteral("%1: %2 moves listed; Ctrl+J analyses it").arg(heading).arg(game.moves.size()));
         }});
    m_play = new PlayPanel(
        this, m_games, m_context, Library::defaultPath(),
        {[this](int i) { return square(i)->geometry(); }, [this](const QString &text) { setStatus(text); },
         [this] { resetBoardClicked(); },
         [this](const LibrarySearch::Whole &game, qint64 id) { showLibraryGame(id, game); },
         [this] {
             if (QAction *review = findChild<QAction *>(QStringLiteral("mnuReview")))
                 review->trigger();
         },
         [this](const LibrarySearch::Whole &game, const QString &heading) { listInMemory(game, heading, true); },
         [this] {
             bringToFront();
             m_keyboard->focusMoveBox();
         },
         [this] { m_tree->libraryChanged(); }, [this] { return m_analysis->leave(); },
         [this](std::optional<chess::Color> below) { turnForGame(below); }});
}
