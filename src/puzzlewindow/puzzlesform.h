#pragma once

#include "library/librarysearch.h"
#include "puzzles/puzzlesolving.h"
#include "puzzles/puzzlestore.h"
#include "widgets/childform.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>
#include <optional>

class EngineProcess;
class PictureCache;
class PuzzleBoard;
class PuzzleLibrary;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct AppContext;

// The Puzzles window: today's puzzles from the library, the due ones first, then new ones; a
// puzzle shown from the solver's side and solved by mouse, by keys or in the Move box, each answer
// judged at once and evaluated by the engine; Hint, Show Solution, the game it came from; the
// puzzles made from the library's games in the background; what the player solves and misses,
// by theme. Every word the window says is on its status line, which a screen reader hears.
class PuzzlesForm : public ChildForm {
    Q_OBJECT
public:
    PuzzlesForm(AppContext &context, const QString &libraryPath, QWidget *parent = nullptr);
    ~PuzzlesForm() override;

    PuzzleBoard *board() const { return m_board; }
    QString status() const;
    QString task() const;
    const std::optional<PuzzleStore::Stored> &puzzle() const { return m_puzzle; }

    // A move of the solver's: from the board, or typed (SAN or UCI) in the Move box.
    void tryMove(int from, int to);
    void typeMove(const QString &text);
    void hint();
    void showSolution();
    // The next puzzle; `first`, when given, is said before its words (a run's outcome is not to be
    // replaced by the puzzle it made, unheard and unseen).
    void nextPuzzle(const QString &first = {});
    void openSourceGame();
    void makePuzzles();
    void setTheme(const QString &theme);

signals:
    // The game a puzzle came from, to be shown at the position of the puzzle (after `ply` plies).
    void gameOpened(qint64 id, const LibrarySearch::Whole &game, int ply);

private:
    void buildMenu();
    void say(const QString &words);
    void show(std::optional<PuzzleStore::Stored> puzzle, const QString &source, const QString &first);
    void played(const chess::Move &move);
    void finish(bool solved);
    void evaluate(const chess::Position &after, int attempt, const QString &san);
    void refreshStats();
    void refreshThemes();
    void makingStopped(const QString &failure, qint64 games, qint64 made);

    AppContext &m_context;
    std::unique_ptr<PuzzleLibrary> m_library;
    std::unique_ptr<PictureCache> m_pictures;
    PuzzleBoard *m_board = nullptr;
    QLabel *m_task = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_themes = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_summary = nullptr;
    QLineEdit *m_move = nullptr;
    QPushButton *m_hint = nullptr;
    QPushButton *m_solution = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_open = nullptr;
    QComboBox *m_theme = nullptr;
    QTableWidget *m_byTheme = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;

    std::optional<PuzzleStore::Stored> m_puzzle;
    std::optional<PuzzleSolving> m_solving;
    QElapsedTimer m_clock;
    int m_attempt = 0; // counts the moves tried, so that a late evaluation finds its own
    qint64 m_lastTried = 0;
    QPointer<EngineProcess> m_engine;
    bool m_engineReady = false;
    std::function<void()> m_whenReady;
};
