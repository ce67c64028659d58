#pragma once

#include "chess/position.h"
#include "library/librarysearch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class LibraryWorker;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTableView;
class QWidget;
class TreeModel;
struct AppContext;

// The opening tree beside the moves list: the moves the library's games played from the
// position the board shows, whatever put it there (a drop, a typed move, a step), searched on the
// library's own thread, each new position cancelling the search before it. A move chosen (a
// click, Enter) is played as a typed move is, through the same move handler. Shown from the View
// menu and by Ctrl+T; the board window's scroll area reaches it on a small screen.
class TreePanel : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &san)> play; // a move played as a typed move is
        std::function<void(const QString &)> say;     // the status line under the board
        std::function<QRect()> board;                 // the squares' area in the window
    };

    TreePanel(QWidget *form, QMenu *view, AppContext &context, QString libraryPath, Hooks hooks);
    ~TreePanel() override;

    QWidget *widget() const { return m_box; }
    QTableView *table() const { return m_table; }
    const TreeModel *model() const { return m_model; }
    QString status() const;
    bool shown() const;
    void setShown(bool shown);
    // The board changed: the tree follows once the change is whole.
    void boardChanged();
    // The library gained or lost games: the tree of the position is asked for again.
    void libraryChanged();
    // The engine's evaluations of the moves of the position `fen` ("Analyse Position"): shown
    // in the Engine column while the tree is of that position (empty: the column goes).
    void setEngineEvaluations(const QString &fen, const QHash<QString, QString> &bySan);
    // Milliseconds from the last change of the board to its tree on the screen (the kept tree,
    // when it had games; else the whole one).
    qint64 lastAnswerMs() const { return m_lastAnswerMs; }
    // Milliseconds to the whole tree, the late visits counted.
    qint64 wholeAnswerMs() const { return m_wholeAnswerMs; }

signals:
    // The tree of the position shown is on the screen.
    void treeShown();
    // The panel moved under the moves list (which makes room), or back beside it.
    void narrowChanged(bool narrow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Places the panel beside the moves list where the window is wide enough to show it with the
    // board, else under the list; the window's scrolling reach follows.
    void arrange();
    void bringIntoView();
    // Shows a tree; `whole` when the games that reach the position late are in it too.
    void show(LibrarySearch::Tree tree, bool whole);
    void chooseFilter(int index);
    void playRow(int row);
    void setStatus(const QString &text);

    AppContext &m_context;
    QString m_path;
    Hooks m_hooks;
    std::unique_ptr<LibraryWorker> m_worker; // made when the tree is first shown
    QWidget *m_box = nullptr;
    QComboBox *m_filter = nullptr;
    QTableView *m_table = nullptr;
    TreeModel *m_model = nullptr;
    QLabel *m_status = nullptr;
    QAction *m_action = nullptr;
    QTimer m_changed; // gathers the squares of one change into one search
    QTimer m_slow;    // says that a search takes long
    bool m_narrow = false;
    int m_baseMinimumWidth = -1; // the window's reach without the panel
    std::optional<chess::Position> m_asked;
    int m_askedFilter = -1;
    QString m_evaluatedFen;
    QHash<QString, QString> m_evaluations;
    // The evaluations shown when they are of the position the tree shows.
    void showEvaluations();
    QElapsedTimer m_since;
    qint64 m_lastAnswerMs = -1;
    qint64 m_wholeAnswerMs = -1;
};
