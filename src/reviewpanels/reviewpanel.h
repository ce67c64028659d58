#pragma once

#include "gamefiles/chessgame.h"
#include "review/gamereview.h"

#include <QObject>
#include <QTimer>

#include <functional>

class AnalysisPanel;
class BoardArrow;
class ReviewSummary;
class EvalGraphWidget;
class MovesList;
struct LibraryGame;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QWidget;
struct AppContext;

// The review of the game the moves list shows, on a chess engine: its entries in the Games menu,
// the marks and evaluations it gives the moves list as they arrive, the evaluation graph, the
// best move as an arrow while stepping, and the live analysis of the position on the board.
class ReviewPanel : public QObject {
    Q_OBJECT
public:
    // What the panel needs of the board window.
    struct Hooks {
        std::function<void(const QString &)> say;     // the status line
        std::function<QRect(int boardSquare)> square; // where a square stands in the window
    };

    ReviewPanel(QWidget *form, QMenu *games, AppContext &context, MovesList &moves, Hooks hooks);
    ~ReviewPanel() override;

    // "Review Game": reviews the game the moves list shows, or shows its kept review.
    void startReview();
    // "Cancel Review": what was judged stays.
    void cancelReview();
    bool reviewing() const { return m_reviewer.running(); }
    // The review the list shows; null when none.
    const Review *review() const { return m_shown ? &m_reviewer.review() : nullptr; }
    // "Analyse Position": three best lines of the position on the board, while on.
    void setAnalysing(bool on);
    QString analysis() const;
    AnalysisPanel *analysisPanel() const { return m_analysis; }
    // The line under the list: the current move against the engine's best.
    QString betterMove() const;
    // "Next Mistake" (forward) and "Previous Mistake": the next marked move of either side from
    // the move the board shows, stepped to and said.
    void jumpToMistake(bool forward);
    // "Export Reviewed Game to PGN…".
    void exportReviewed();

private:
    bool prepare(bool quiet);
    void showKept();
    void judged(int ply);
    void stepped(int index);
    void tick();
    // Steps to a move of the review and says it with its mark and the best move.
    void stepToMove(int ply);
    void showBetter();
    GameReview::Settings settings() const;
    // "Stockfish 15.1, 200,000 nodes a position, 2 engine processes at once".
    QString settingsText() const;

    AppContext &m_context;
    MovesList &m_moves;
    Hooks m_hooks;
    GameReview m_reviewer;
    bool m_shown = false; // the list shows m_reviewer's review
    bool m_kept = false;  // it came from the kept reviews
    // A library game's moves as a record file's export gives them.
    static ChessGame::Exported libraryExported(const LibraryGame &game);

    QString m_file;           // the record file reviewed (a library game's heading)
    QByteArray m_recordBytes; // its bytes when the review started
    QString m_lookedUp;       // the file last looked up in the kept reviews
    QString m_engine;         // the engine's program
    EvalGraphWidget *m_graph = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_better = nullptr;
    ReviewSummary *m_summary = nullptr;
    AnalysisPanel *m_analysis = nullptr;
    BoardArrow *m_arrow = nullptr;
    QString m_arrowFen; // the position the arrow was drawn for
    QAction *m_reviewAction = nullptr;
    QAction *m_cancelAction = nullptr;
    QTimer m_timer; // five times a second while the arrow shows: the board checked
};
