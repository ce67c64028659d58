#pragma once

#include "board/boardview.h"
#include "pictures/picturecache.h"
#include "pictures/picturecommands.h"
#include "gamefiles/movelist.h"
#include "widgets/childform.h"

#include <QPoint>
#include <array>

class QComboBox;
class QTableWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class SquareLabel;
struct AppContext;

// The board window: the 64 squares, the record and playback panels, the promotion panels and
// the Cancel Last Move button. It shows the shared board model and hands every user action to
// the plain classes that own the behaviour.
class Form1 : public ChildForm, public BoardView {
    Q_OBJECT
public:
    explicit Form1(AppContext &context, QWidget *parent = nullptr);
    ~Form1() override;

    SquareLabel *square(int index) const { return m_squares.at(static_cast<std::size_t>(index)); }

    // White at the bottom: square i shown where square 63 - i stands. Only the view turns.
    bool flipped() const;
    void setFlipped(bool flipped);
    // Files a-h and ranks 1-8 along the board's edges.
    bool coordinatesShown() const;
    void setCoordinatesShown(bool shown);

    // BoardView
    void clearSquare(int square) override;
    void showSquare(int square, const QString &imageName) override;
    void setPromotionFrameVisible(bool white, bool visible) override;
    void setTrace(int box, const QString &text) override;
    void recordsChanged() override;
    void playbackAt(int records) override;

    // The moves list: the game chosen in "Select Game", or else the one being recorded.
    QTableWidget *movesTable() const { return m_moves; }
    const MoveList::List &moves() const { return m_list; }
    // Puts the board in the position after move `index` of the list (-1: its start), as playback
    // would show it, writing no file. Refused while a game plays back.
    void stepTo(int index);
    int step() const { return m_step; }

    // The line under the board that says each move in words; screen readers hear it change.
    QString status() const;
    // A typed move, as Return in the "Move:" box carries it out.
    void typeMove(const QString &text);
    // The keys of the board and the move box, for the Keyboard entry of the menu.
    static QString keyboardHelp();

    // What "Save Board Picture..." draws: the squares as shown, flipped and labelled as shown.
    PictureCommands::View pictureView() const;

signals:
    void directionsRequested();
    void indexEditorRequested();
    // A dragged square was released on a square (the same one for a click).
    void squareDropped(int source, int target);
    // A dragged square was released on the White promotion panel.
    void whitePromotionDropped(int source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSquares();
    void placeSquares();
    void setViewOption(bool &option, QAction *action, bool value);
    void buildMovesList();
    void refreshMoves();
    void describeSquare(int index);
    void buildRightPanels();
    void buildLeftPanels();
    void load();
    void fillLists();
    void resetBoardClicked();
    void finishDrag(const QPoint &globalPos);
    void connectMoves();
    void connectGames();
    void buildKeyboard();
    void setStatus(const QString &text);
    bool squareKey(SquareLabel *square, QKeyEvent *key);
    void focusSquare(int index);

    AppContext &m_context;
    PictureCache m_pictures;
    QTableWidget *m_moves = nullptr;
    QLabel *m_moveStatus = nullptr;
    QString m_listFile;              // the game file the moves list shows
    QList<MoveRecord> m_listRecords; // its records, as read when the list was made
    MoveList::List m_list;
    int m_step = -2;                          // the entry stepped to; -1 the start, -2 none
    std::array<QLabel *, 16> m_coordinates{}; // eight files below the board, then eight ranks beside it
    QAction *m_flipAction = nullptr;
    QAction *m_coordinatesAction = nullptr;
    std::array<SquareLabel *, 66> m_squares{};

    QGroupBox *m_frame2 = nullptr;
    QGroupBox *m_frame3 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_dragImage = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;

    QLineEdit *m_moveEdit = nullptr;
    QLabel *m_status = nullptr;
    int m_keyboardSource = -1;   // the square picked up with Space, -1 when none
    int m_focusSquare = 51;      // the one square the Tab key reaches
    bool m_fromKeyboard = false; // while a typed move or a key on a square is carried out

    int m_dragSource = -1;
    QPoint m_pressPos;
    bool m_dragMoved = false;
};
