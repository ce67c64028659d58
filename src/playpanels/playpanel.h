#pragma once

#include "library/librarysearch.h"
#include "play/enginegame.h"
#include "playdialog.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class BoardArrow;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
struct AppContext;

// A game against the engine in the board window: the Games menu's entries, the two clocks and
// the buttons under the board, the hint's arrow, and what follows the end (the game into the
// library, its review). The game itself is an EngineGame; this part only shows it.
class PlayPanel : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QRect(int square)> square;                        // where a square stands
        std::function<void(const QString &)> say;                       // the status line
        std::function<void()> resetBoard;                               // "Reset Board", as its button
        std::function<void(const LibrarySearch::Whole &, qint64)> list; // the game into the moves list
        std::function<void()> review;                                   // "Review Game" on the listed game
        // The game being played into the moves list, with the words above it.
        std::function<void(const LibrarySearch::Whole &, const QString &heading)> listPlayed;
        std::function<void()> focusBoard;     // the board window in front, the keyboard in its Move box
        std::function<void()> libraryChanged; // a game was added to the library
        // Asked before a game starts: false keeps it from starting (an analysis not left).
        std::function<bool()> mayStart;
        // The player's side below while a game lasts; nothing once it ended: the board as it was.
        std::function<void(std::optional<chess::Color>)> turnBoard;
    };

    PlayPanel(QWidget *form, QMenu *games, AppContext &context, QString libraryPath, Hooks hooks);
    ~PlayPanel() override;

    EngineGame *game() const { return m_game; }
    // Asks for the game's settings and starts it; true when a game started.
    bool startGame();
    // Starts a game as chosen, without the dialog.
    bool startGame(const PlayDialog::Choice &choice);
    // The board was reset or the window closes: the game ends unfinished and the engine stops.
    void stop(const QString &why);
    // What the Play Against Engine dialog offers next: the last choice of the run.
    const PlayDialog::Choice &lastChoice() const { return m_last; }
    // The board changed: a hint's arrow that no longer fits goes.
    void boardChanged();
    // `wholeSeconds`: as a screen reader is told it, the last ten seconds without tenths.
    QString clockText(chess::Color color, bool wholeSeconds = false) const;
    // The clocks' labels, drawn anew; the next redraw is due when a shown digit changes.
    void tick();

private:
    void showState();
    void ended(const QString &message);
    void addToLibrary();
    void reviewGame();
    LibrarySearch::Whole whole() const;
    // The moves list follows the game: each move as it is made, a takeback, the result.
    void listPlayed();

    AppContext &m_context;
    QString m_libraryPath;
    Hooks m_hooks;
    QWidget *m_form;
    EngineGame *m_game;
    QWidget *m_box = nullptr;
    QLabel *m_clocks[2] = {nullptr, nullptr};
    QPushButton *m_takeBack = nullptr;
    QPushButton *m_draw = nullptr;
    QPushButton *m_resign = nullptr;
    QPushButton *m_hint = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_review = nullptr;
    QAction *m_actions[4] = {};
    BoardArrow *m_arrow = nullptr;
    QString m_arrowPlacement;
    QTimer m_timer;
    qint64 m_addedId = 0;
    bool m_started = false;    // a game was started in this window: the clocks stay to be read
    PlayDialog::Choice m_last; // the last choice, offered again
    QString m_listed;          // the game as the moves list shows it: its moves and result
};
