#pragma once

#include "board/boardview.h"
#include "board/picturecache.h"
#include "shell/childform.h"

#include <QPoint>
#include <array>

class QComboBox;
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

    // BoardView
    void clearSquare(int square) override;
    void showSquare(int square, const QString &imageName) override;
    void setPromotionFrameVisible(bool white, bool visible) override;
    void setTrace(int box, const QString &text) override;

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
    void buildRightPanels();
    void buildLeftPanels();
    void load();
    void fillLists();
    void resetBoardClicked();
    void finishDrag(const QPoint &globalPos);
    void connectMoves();
    void connectGames();

    AppContext &m_context;
    PictureCache m_pictures;
    std::array<SquareLabel *, 66> m_squares{};

    QGroupBox *m_frame2 = nullptr;
    QGroupBox *m_frame3 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_dragImage = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;

    int m_dragSource = -1;
    QPoint m_pressPos;
    bool m_dragMoved = false;
};
