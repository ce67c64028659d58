// What leaves an analysis: its PGN exported, the game saved to the library, its main line
// copied to a record slot.
#include "analysisboard.h"

#include "boardparts/librarygame.h"
#include "gamefiles/chessgame.h"
#include "library/library.h"
#include "library/libraryedits.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

#include <thread>

using chess::GameTree;

// Snapshot of the analysis that saving, exporting and copying share. It reads the tree, so callers
// check active() first. The result is held by value, which lets the save thread use it while the
// tree goes on changing.
LibrarySearch::Whole AnalysisBoard::whole() const
{
    LibrarySearch::Whole game;
    for (const auto &tag : m_tags)
        if (tag.first != "SetUp" && tag.first != "FEN") // the start is a field of its own
            game.tags.push_back(tag);
    // A bare board position brings no tags, so a roster is made for it. This comes after the
    // filter above, so a game whose tags were only SetUp and FEN gets the roster too.
    if (game.tags.empty())
        game.tags = ChessGame::rosterTags(QStringLiteral("Analysis"), m_result);
    game.start = m_tree->start();
    for (const GameTree::NodeId node : m_tree->mainLine())
        game.moves.push_back(m_tree->node(node).move);
    game.result = m_result;
    // The text with variations and comments is filled in only when there are some; otherwise the
    // field stays empty and the moves alone describe the game.
    if (m_tree->annotated())
        game.annotated = m_tree->moveText(m_result);
    return game;
}

std::string AnalysisBoard::pgn() const
{
    if (!active())
        return {};
    const LibrarySearch::Whole game = whole();
    return m_tree->pgn(game.tags, m_result);
}

void AnalysisBoard::exportPgn()
{
    if (!active())
        return;
    const QString path = m_context.boxes.chooseFile(true, QStringLiteral("Export Analysis to PGN"),
                                                    QStringLiteral("PGN files (*.pgn);;All files (*)"));
    // A cancelled file choice and a failed write both stop here, before m_edited is cleared, so
    // the work still counts as unkept.
    if (path.isEmpty() || !m_context.writeChosenFile(path, QByteArray::fromStdString(pgn())))
        return;
    m_edited = false;
    m_hooks.say(QStringLiteral("The analysis was exported to %1 (%2 moves)").arg(path).arg(m_tree->size()));
}

void AnalysisBoard::saveToLibrary()
{
    if (!active())
        return;
    const QString path = Library::defaultPath();
    if (path.isEmpty()) {
        m_context.boxes.inform(QStringLiteral("The analysis was not saved: there is no data folder for a library."));
        return;
    }
    // Off until the posted reply below turns it on again, so that a second save cannot be started
    // from this action while one is running.
    m_save->setEnabled(false);
    m_hooks.say(QStringLiteral("Saving the analysis to the library..."));
    // Off the window's thread: another program may hold the library for a while. What is saved
    // is the analysis as it is now; edits made meanwhile stay to be saved.
    QPointer<AnalysisBoard> board(this);
    // The captures are evaluated here, before the thread starts, so the thread works on copies and
    // does not touch the board or its tree.
    std::thread([board, path, game = whole(), id = m_libraryId, edits = m_edits, entered = m_entered] {
        QString why;
        LibraryEdits::Saved saved;
        if (const std::unique_ptr<Library> library = Library::open(path, true, &why))
            saved = LibraryEdits::save(*library, id, game);
        else
            saved.why = why;
        // The reply is posted to the application object, so it runs on the window's thread, where
        // the board's members may be used. The board may be gone by then, which the guarded
        // pointer shows.
        QMetaObject::invokeMethod(qApp, [board, saved, id, edits, entered] {
            if (!board)
                return;
            board->m_save->setEnabled(board->active());
            // Tested before the check for another analysis, so the player hears of a failure even
            // after leaving the one that was being saved.
            if (saved.kind == LibraryEdits::Saved::Failed) {
                board->m_context.boxes.inform(QStringLiteral("The analysis was not saved: %1").arg(saved.why));
                return;
            }
            if (!board->active() || board->m_entered != entered) // left, or another entered, meanwhile
                return;
            if (saved.kind == LibraryEdits::Saved::AlreadyThere) {
                board->m_hooks.say(QStringLiteral("Not saved: the library has a game with these players and these "
                                                  "moves already; export the analysis to keep its comments"));
                return;
            }
            // Remembered so that the next save passes this id instead of 0.
            board->m_libraryId = saved.id;
            // With 5 edits when the save began and 6 now, the sixth is not in the library and the
            // analysis stays marked as edited.
            if (edits == board->m_edits)
                board->m_edited = false;
            if (board->m_hooks.libraryChanged)
                board->m_hooks.libraryChanged();
            // Here id is the one captured before the save: 0 means the analysis had no library
            // game yet, above 0 that it had one, but the save made a new game.
            board->m_hooks.say(
                saved.kind == LibraryEdits::Saved::Updated ? QStringLiteral("The analysis is saved in the library")
                : id > 0 ? QStringLiteral("The analysis's main line differs from the game's: it is "
                                          "saved in the library as a new game, and the game stays as it was")
                         : QStringLiteral("The analysis is saved in the library as a new game"));
        });
    }).detach();
}

void AnalysisBoard::copyToSlot()
{
    if (!active())
        return;
    LibraryGame game = LibraryGame::of(0, whole());
    game.heading = m_title;
    if (m_tree->annotated() &&
        !m_context.boxes.ask(QStringLiteral("A record slot keeps the main line only: its variations, comments and "
                                            "marks stay in the analysis. Copy the main line?")))
        return;
    if (LibraryGameCommands::copyToSlot(m_context, game, 0))
        m_hooks.say(QStringLiteral("The analysis's main line (%1 moves) was copied to a record slot; its variations "
                                   "and comments were not")
                        .arg(game.whole.moves.size()));
}
