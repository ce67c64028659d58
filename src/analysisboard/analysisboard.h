#pragma once

#include "chess/gametree.h"
#include "chess/pgn.h"
#include "gamefiles/appcontext.h"
#include "library/librarysearch.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class MovesList;
class QAction;
class QLabel;
class QListView;
class QMenu;
class QWidget;
class VariationModel;
struct AppContext;

// "Analyse This Game": the game the moves list shows becomes an analysis the player enters and
// leaves explicitly. While it lasts, a drop or a typed move must be legal chess and goes into the
// analysis, never into the journal or a record file: a move from a position inside the game that
// differs from the game's next move starts a variation there. Its list stands where the moves
// list stood, each variation under its move, reached by the keys; comments and marks are added
// from the keyboard or the list's context menu; the whole is saved to the library, exported as
// PGN, or its main line copied to a record slot.
class AnalysisBoard : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> say; // the status line
        std::function<bool()> playing;            // a game against the engine is on
        std::function<void()> libraryChanged;     // a game was saved to the library
        // The board shows the position after this move of the analysis (nothing: its start).
        std::function<void(std::optional<chess::Move>)> shownAfter;
    };
    // Edits that Ctrl+Z takes back: the last ones, as many as fit in this many moves of their
    // trees together (a tree copy a step: a large tree keeps fewer).
    static constexpr std::size_t maxUndoSteps = 100;
    static constexpr std::size_t maxUndoMoves = 100000;

    AnalysisBoard(QWidget *form, QMenu *games, AppContext &context, MovesList &moves, Hooks hooks);
    ~AnalysisBoard() override;

    bool active() const { return static_cast<bool>(m_tree); }
    const chess::GameTree *tree() const { return m_tree.get(); }
    chess::GameTree::NodeId current() const { return m_at; }
    QListView *list() const { return m_list; }
    // Enters the analysis of the game listed (of the board's position when none is); false when
    // it cannot be entered, and the status line says why.
    bool enter();
    // Leaves it; asked first when it holds work not exported. False when the player stays.
    bool leave();
    // Goes to a move of the analysis (the root: its start) and shows its position.
    void goTo(chess::GameTree::NodeId node);
    // "Export Analysis to PGN…".
    void exportPgn();
    // "Save Analysis to Library" (Ctrl+S): a library game's edits in place, any other game added.
    void saveToLibrary();
    // "Copy Analysis to Record Slot…": the main line, which is all a record file holds.
    void copyToSlot();
    // "Undo Analysis Edit" (Ctrl+Z): the tree as it was before the last edit.
    void undo();
    // Work neither saved nor exported since the last edit.
    bool unkept() const { return m_edited; }
    // The analysis as PGN: the game's tags (a roster of its own for the board's position), its
    // variations and comments.
    std::string pgn() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext::GameHooks::Analysed played(int source, int target, const QString &promotion);
    // Keeps the tree as it is for undo, before an edit; forget() drops it when the edit failed.
    void remember();
    void forget();
    void changed(const QString &words);
    LibrarySearch::Whole whole() const;
    void show();
    void editComment(bool before);
    void mark(int nag);
    void removeFromHere(bool wholeVariation);
    void promote();
    void contextMenu(const QPoint &at);
    void setMenus();

    AppContext &m_context;
    MovesList &m_moves;
    Hooks m_hooks;
    std::unique_ptr<chess::GameTree> m_tree;
    chess::GameTree::NodeId m_at = chess::GameTree::root;
    chess::pgn::Tags m_tags;
    std::string m_result = "*";
    QString m_title;
    bool m_edited = false;  // changed since it was entered, last exported or saved
    qint64 m_libraryId = 0; // the library game it is saved to: 0 for none yet
    int m_edits = 0;        // edits made, so that a save ended late knows whether it holds them all
    int m_entered = 0;      // analyses entered, so that a save ended late knows whether it is this one's
    std::deque<std::pair<chess::GameTree, chess::GameTree::NodeId>> m_undo;
    std::size_t m_undoMoves = 0;
    QListView *m_list = nullptr;
    VariationModel *m_model = nullptr;
    QLabel *m_heading = nullptr;
    QAction *m_enter = nullptr;
    QAction *m_export = nullptr;
    QAction *m_save = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_undoAction = nullptr;
};
