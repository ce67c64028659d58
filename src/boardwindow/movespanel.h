#pragma once

#include "boardparts/librarygame.h"
#include "boardparts/moveslist.h"
#include "gamefilereader.h"
#include "gamefiles/listedgame.h"
#include "gamefiles/moverecord.h"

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
class MovesPanel : public MovesList {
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

    QTableView *table() const override { return m_table; }
    const MovesModel *model() const { return m_model; }
    const ListedGame &game() const override { return *m_game; }
    // A long game file is being read.
    bool reading() const;
    int step() const override { return m_step; }
    const QString &file() const override { return m_file; }
    const LibraryGame *libraryGame() const override { return m_library.get(); }
    // Lists a game of the library: its records are made in memory and never written; the list
    // steps through it as through a game file's. Choosing a game in "Select Game" lists that one.
    void showLibraryGame(const LibraryGame &game);
    // Lists the game against the engine being played as its moves are made (a takeback takes
    // them off), the last one current; the board is not stepped.
    void showGameInPlay(const LibraryGame &game);

    void setReview(const Review *review) override;
    void showReview() override;
    void followReview() override;
    void showMove(int index) override;

    // The board changed other than by a step in the list (a drop, a reset, a move from the tree):
    // no move of the list is shown as the board's any more.
    void boardChanged();
    // Reads the game anew and lists it.
    void refresh();
    // A move was recorded: the list follows it unless a game is chosen.
    void recordsChanged();
    // A playback shows the position after this many records.
    void playbackAt(int records);
    void stepTo(int index) override;
    // Shortens and narrows the list so that a panel fits under it on a small screen, or gives
    // it back its whole place.
    void makeRoomBelow(bool room);

public:
    // Files up to this size are read at once; a larger one on another thread.
    static constexpr qint64 readAtOnceBytes = GameFileReader::readAtOnceBytes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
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
    QLabel *m_heading = nullptr; // a library game's players and event
    GameFileReader *m_reader;
    QString m_file; // the game file the list shows
    std::unique_ptr<ListedGame> m_game;
    std::unique_ptr<LibraryGame> m_library; // the library game listed, if any
    int m_step = -2;                        // the entry stepped to; -1 the start, -2 none
    bool m_stepping = false;                // the list itself is drawing a step on the board
    const Review *m_review = nullptr;
    bool m_follow = false;     // the list scrolls to each move the review judges
    qsizetype m_followed = -1; // the last move it scrolled to
};
