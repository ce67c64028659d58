#pragma once

#include "gamefiles/listedgame.h"
#include "gamefiles/moverecord.h"
#include "librarygame.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class BoardView;
class MovesModel;
struct Review;
class QLabel;
class QTableView;
class QWidget;
struct AppContext;

// The moves list beside the board: the game chosen in "Select Game", or else the one being
// recorded, move by move. A click or the arrow keys step the board through it, writing no file;
// a playback highlights the move it shows. A long game file is read on another thread while the
// window goes on answering, its progress on the status line; the list keeps some 40 bytes a move
// (ListedGame) and gives them back when another game is listed.
class MovesPanel : public QObject {
    Q_OBJECT
public:
    // What the panel needs of the board window.
    struct Hooks {
        std::function<int()> chosenGame;          // the list position chosen in "Select Game", or -1
        std::function<bool()> promotionOpen;      // a pawn waits for its promotion
        std::function<void(const QString &)> say; // the status line under the board
    };

    MovesPanel(QWidget *form, AppContext &context, BoardView &view, Hooks hooks);
    ~MovesPanel() override;

    QTableView *table() const { return m_table; }
    const MovesModel *model() const { return m_model; }
    // The game listed; empty while a long one is still being read.
    const ListedGame &game() const { return *m_game; }
    // A long game file is being read.
    bool reading() const { return static_cast<bool>(m_fill); }
    int step() const { return m_step; }
    // The game file the list shows; empty when none (a library game among them).
    const QString &file() const { return m_file; }
    // The library game the list shows, when it shows one instead of a game file.
    const LibraryGame *libraryGame() const { return m_library.get(); }
    // Lists a game of the library: its records are made in memory and never written; the list
    // steps through it as through a game file's. Choosing a game in "Select Game" lists that one.
    void showLibraryGame(const LibraryGame &game);
    // Lists the game against the engine being played as its moves are made (a takeback takes
    // them off), the last one current; the board is not stepped.
    void showGameInPlay(const LibraryGame &game);

    // Shows a review's marks and evaluations beside the moves (null: none). The review belongs to
    // the caller and stays while it is shown; showReview() shows what it holds now.
    void setReview(const Review *review);
    void showReview();
    // A review starts: the list follows the moves it judges until the player moves in it.
    void followReview();
    // Shows what the review holds of one entry of the list; until the player steps or scrolls in
    // the list, it scrolls to the latest such entry.
    void showMove(int index);

    // The board changed other than by a step in the list (a drop, a reset, a move from the tree):
    // no move of the list is shown as the board's any more.
    void boardChanged();
    // Reads the game anew and lists it.
    void refresh();
    // A move was recorded: the list follows it unless a game is chosen.
    void recordsChanged();
    // A playback shows the position after this many records.
    void playbackAt(int records);
    // Puts the board in the position after move `index` of the list (-1: its start), as playback
    // would show it. Refused while a game plays back or a promotion waits.
    void stepTo(int index);
    // Shortens and narrows the list so that a panel fits under it on a small screen, or gives
    // it back its whole place.
    void makeRoomBelow(bool room);

signals:
    // The list was read anew (another game, or a move recorded).
    void listChanged();
    // The board shows the position after entry `index` (-1: the start).
    void stepped(int index);

public:
    // Files up to this size are read at once; a larger one on another thread.
    static constexpr qint64 readAtOnceBytes = 1 << 20;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Fill;
    // Lists a game whose records are made in memory.
    void listInMemory(const LibraryGame &game, const QString &accessibleHeading);
    // Names the deepest opening of the game's first `plies` moves above the list.
    void showOpening(qsizetype plies);
    // Reads the records the file gained since it was read; false when it must be read anew:
    // another file under the name, a file cut or edited in place, or damage in the new part.
    bool readAppended();
    // Shows the game read: the rows, the opening, the status, the last row in view.
    void showList();
    // Takes the game a reading on another thread made.
    void filled();
    // Stops a reading on another thread; what it read is dropped.
    void stopFill();
    // Says how far the reading on another thread is.
    void showProgress();
    // Lets go of the game listed and gives its memory back.
    void dropGame();

    AppContext &m_context;
    BoardView &m_view;
    Hooks m_hooks;
    QTableView *m_table = nullptr;
    MovesModel *m_model = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_opening = nullptr;
    QLabel *m_heading = nullptr;    // a library game's players and event
    QString m_file;                 // the game file the list shows
    ProgramFolder::Identity m_read; // the file as it was when its records were read
    qint64 m_readBytes = 0;         // where its last whole record ends
    std::unique_ptr<ListedGame> m_game;
    std::unique_ptr<LibraryGame> m_library; // the library game listed, if any
    std::shared_ptr<Fill> m_fill;           // the reading on another thread, while it runs
    QTimer m_progress;                      // says how far it is
    int m_step = -2;                        // the entry stepped to; -1 the start, -2 none
    bool m_stepping = false;                // the list itself is drawing a step on the board
    const Review *m_review = nullptr;
    bool m_follow = false;     // the list scrolls to each move the review judges
    qsizetype m_followed = -1; // the last move it scrolled to
};
