#pragma once

#include "chess/gametree.h"
#include "chess/pgn.h"
#include "gamefiles/appcontext.h"

#include <QObject>
#include <QString>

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
// from the keyboard or the list's context menu, and the whole can be exported as PGN.
class AnalysisBoard : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> say; // the status line
        std::function<bool()> playing;            // a game against the engine is on
    };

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
    // The analysis as PGN: the game's tags (a roster of its own for the board's position), its
    // variations and comments.
    std::string pgn() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext::GameHooks::Analysed played(int source, int target, const QString &promotion);
    void changed(const QString &words);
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
    bool m_edited = false; // changed since it was entered or last exported
    QListView *m_list = nullptr;
    VariationModel *m_model = nullptr;
    QLabel *m_heading = nullptr;
    QAction *m_enter = nullptr;
    QAction *m_export = nullptr;
};
