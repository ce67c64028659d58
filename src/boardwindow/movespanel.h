#pragma once

#include "gamefiles/movelist.h"
#include "gamefiles/moverecord.h"

#include <QObject>

#include <array>
#include <optional>
#include <vector>

#include <functional>

class BoardView;
struct Review;
class QLabel;
class QTableWidget;
class QWidget;
struct AppContext;

// The moves list beside the board: the game chosen in "Select Game", or else the one being
// recorded, move by move. A click or the arrow keys step the board through it, writing no file;
// a playback highlights the move it shows.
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

    QTableWidget *table() const { return m_table; }
    const MoveList::List &list() const { return m_list; }
    int step() const { return m_step; }
    // The game file the list shows; empty when none.
    const QString &file() const { return m_file; }

    // Shows a review's marks and evaluations beside the moves (null: none). The review belongs to
    // the caller and stays while it is shown; showReview() shows what it holds now.
    void setReview(const Review *review);
    void showReview();
    // Shows what the review holds of one entry of the list.
    void showMove(int index);

    // Reads the game anew and lists it.
    void refresh();
    // A move was recorded: the list follows it unless a game is chosen.
    void recordsChanged();
    // A playback shows the position after this many records.
    void playbackAt(int records);
    // Puts the board in the position after move `index` of the list (-1: its start), as playback
    // would show it. Refused while a game plays back or a promotion waits.
    void stepTo(int index);

signals:
    // The list was read anew (another game, or a move recorded).
    void listChanged();
    // The board shows the position after entry `index` (-1: the start).
    void stepped(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Names the deepest opening of the game's first `plies` moves above the list.
    void showOpening(std::size_t plies);
    // Reads the records the file gained since it was read; false when it must be read anew:
    // another file under the name, a file cut or edited in place, or damage in the new part.
    bool readAppended();
    // Brings the list, its cells, the openings and the kept boards up to the records.
    void listFrom(int firstChanged, qsizetype oldRecords);
    // Lays the record on a kept board as playback would.
    static void lay(std::array<Square, 64> &board, const MoveRecord &record);

    AppContext &m_context;
    BoardView &m_view;
    Hooks m_hooks;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_opening = nullptr;
    QString m_file;                 // the game file the list shows
    QList<MoveRecord> m_records;    // its records, as read when the list was made
    ProgramFolder::Identity m_read; // the file as it was when its records were read
    qint64 m_readBytes = 0;         // where its last whole record ends
    ChessGame::Reading m_reading;
    MoveList::List m_list;
    // The deepest opening reached after each number of plies, from 0.
    std::vector<std::optional<chess::openings::Opening>> m_openings;
    // The board after every `boardEvery` records from the reset, and after all of them: a step
    // lays at most that many records on the nearest one.
    static constexpr int boardEvery = 32;
    std::vector<std::array<Square, 64>> m_boards;
    std::array<Square, 64> m_lastBoard;
    int m_step = -2; // the entry stepped to; -1 the start, -2 none
    const Review *m_review = nullptr;
};
