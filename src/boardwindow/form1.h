#pragma once

#include "analysisboard/analysisboard.h"
#include "board/boardview.h"
#include "keyboardplay.h"
#include "movespanel.h"
#include "openingnews.h"
#include "pictures/picturecache.h"
#include "pictures/picturecommands.h"
#include "playpanels/playpanel.h"
#include "reviewpanels/reviewpanel.h"
#include "squaresview.h"
#include "treepanel/treepanel.h"
#include "widgets/childform.h"

#include <QPoint>
#include <QSet>
#include <array>

class QComboBox;
class QMenu;
class QTableView;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class LastMoveMarks;
class SquareDrag;
class SquareLabel;
struct AppContext;

// The board window: the 64 squares, the record and playback panels, the promotion panels and
// the Cancel Last Move button. It shows the shared board model and hands every user action to
// the plain classes that own the behaviour. What it gained beyond that are parts of their own
// that it places and wires: here the drag, the moves list, keyboard play, the view of the squares
// and the Games menu; in folders of their own the review, the game against the engine and the
// opening tree, each handed only what it needs of the window.
class Form1 : public ChildForm, public BoardView {
    Q_OBJECT
public:
    explicit Form1(AppContext &context, QWidget *parent = nullptr);
    ~Form1() override;

    SquareLabel *square(int index) const { return m_squares.at(static_cast<std::size_t>(index)); }

    // White at the bottom: square i shown where square 63 - i stands. Only the view turns.
    bool flipped() const { return m_view->flipped(); }
    void setFlipped(bool flipped) { m_view->setFlipped(flipped); }
    // Files a-h and ranks 1-8 along the board's edges.
    bool coordinatesShown() const { return m_view->coordinatesShown(); }
    void setCoordinatesShown(bool shown) { m_view->setCoordinatesShown(shown); }

    // BoardView
    void clearSquare(int square) override;
    void showSquare(int square, const QString &imageName) override;
    bool squareShown(int square) const override;
    void setPromotionFrameVisible(bool white, bool visible) override;
    void setTrace(int box, const QString &text) override;
    void recordsChanged() override { m_moves->recordsChanged(); }
    void playbackAt(int records) override { m_moves->playbackAt(records); }

    // The moves list: the game chosen in "Select Game", or else the one being recorded.
    QTableView *movesTable() const { return m_moves->table(); }
    const ListedGame &moves() const { return m_moves->game(); }
    const MovesPanel *movesPanel() const { return m_moves; }
    // Puts the board in the position after move `index` of the list (-1: its start), as playback
    // would show it, writing no file. Refused while a game plays back.
    void stepTo(int index) { m_moves->stepTo(index); }
    int step() const { return m_moves->step(); }

    // Lists a game of the library and puts the board at its start; nothing is written.
    void showLibraryGame(qint64 id, const LibrarySearch::Whole &game);

    // The line under the board that says each move in words; screen readers hear it change.
    QString status() const { return m_keyboard->status(); }
    // A typed move, as Return in the "Move:" box carries it out.
    void typeMove(const QString &text) { m_keyboard->typeMove(text); }
    // The keys of the board and the move box, for the Keyboard entry of the menu.
    static QString keyboardHelp() { return KeyboardPlay::help(); }

    // The review of the listed game on a chess engine, and the analysis of the board.
    ReviewPanel *review() const { return m_review; }
    // The opening tree of the library beside the moves list.
    TreePanel *tree() const { return m_tree; }
    // A game against the engine: the Games menu's entries, the clocks and buttons under the board.
    PlayPanel *play() const { return m_play; }
    // "Analyse This Game": variations and comments on the game listed.
    AnalysisBoard *analysis() const { return m_analysis; }

    // What "Save Board Picture..." draws: the squares as shown, flipped and labelled as shown.
    PictureCommands::View pictureView() const { return m_view->pictureView(devicePixelRatioF()); }
    // The last move's squares as the board marks them (-1: none).
    std::pair<int, int> lastMoveMarked() const;

signals:
    void directionsRequested();
    void indexEditorRequested();
    // A dragged square was released on a square (the same one for a click).
    void squareDropped(int source, int target);
    // A dragged square was released on the White promotion panel.
    void whitePromotionDropped(int source);

protected:
    // An analysis holding work not exported asks first.
    bool mayExit() override { return !m_analysis || m_analysis->leave(); }

private:
    void buildMenus();
    void buildSquares();
    void buildRightPanels();
    void buildLeftPanels();
    void buildParts();
    // "Select Game" lets go of its choice, so that the list can show a game made in memory.
    void letGoOfChosenGame();
    // Lists a game made in memory (one being played, `inPlay`, or one pasted) under a heading.
    void listInMemory(const LibrarySearch::Whole &game, const QString &heading, bool inPlay);
    void squareChanged(int index);
    // A game against the engine puts the player's side below while it lasts (nothing: it ended).
    void turnForGame(std::optional<chess::Color> below);
    void load();
    void fillLists();
    void resetBoardClicked();
    void connectMoves();
    void connectGames();
    void setStatus(const QString &text) { m_keyboard->setStatus(text); }

    AppContext &m_context;
    PictureCache m_pictures;
    QSet<QString> m_saidPictures; // pictures whose problem the status line told, case-folded
    std::array<SquareLabel *, 66> m_squares{};
    SquaresView *m_view = nullptr;
    SquareDrag *m_drag = nullptr;
    LastMoveMarks *m_lastMove = nullptr;
    // The board as the player had it before a game against the engine turned it, and as the
    // game turned it: a flip the player chose during the game stays after it.
    std::optional<bool> m_flippedBeforeGame;
    bool m_flippedForGame = false;
    MovesPanel *m_moves = nullptr;
    KeyboardPlay *m_keyboard = nullptr;
    ReviewPanel *m_review = nullptr;
    TreePanel *m_tree = nullptr;
    PlayPanel *m_play = nullptr;
    AnalysisBoard *m_analysis = nullptr;
    OpeningNews m_openingNews;
    QMenu *m_games = nullptr;
    QMenu *m_viewMenu = nullptr;

    QGroupBox *m_frame2 = nullptr;
    QGroupBox *m_frame3 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QLabel *m_label5 = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
};
