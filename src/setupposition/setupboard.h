#pragma once

#include "chess/position.h"

#include <QWidget>

#include <array>

class PictureCache;

// The board of "Set Up Position": the squares, turned as the board window shows them, and beside
// them a palette of both sides' men and an eraser. A man is dragged from the palette onto a
// square, from a square to another, or off the board to take it away; a click on a square puts
// the palette's chosen man there (a click on the same man takes it off). From the keyboard, the
// arrows move a cursor over the squares, a letter puts a man there (K Q R B N P for White,
// k q r b n p for Yellow) and Delete empties it.
class SetUpBoard : public QWidget {
    Q_OBJECT
public:
    using Men = std::array<chess::Piece, 64>; // by chess square, a1 = 0

    // `whiteBelow`: White's first rank at the bottom, as a diagram prints it.
    SetUpBoard(PictureCache &pictures, bool whiteBelow, QWidget *parent = nullptr);

    const Men &men() const { return m_men; }
    void setMen(const Men &men);
    // The square the keyboard's cursor is on.
    int cursor() const { return m_cursor; }
    // A palette entry: the men K Q R B N P of White, then of Yellow; 12 is the eraser.
    static constexpr int eraser = 12;
    void choose(int entry);
    int chosen() const { return m_chosen; }
    // Where square `chess` and palette entry `entry` are drawn.
    QRect squareRect(int square) const;
    QRect paletteRect(int entry) const;

    QSize sizeHint() const override;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int squareAt(const QPoint &point) const;
    int paletteAt(const QPoint &point) const;
    static chess::Piece pieceOf(int entry);
    void put(int square, chess::Piece piece);
    void describeCursor();
    QPixmap pictureOf(int square, chess::Piece piece) const;

    PictureCache &m_pictures;
    bool m_whiteBelow = true;
    Men m_men{};
    int m_chosen = 0;
    int m_cursor = 28; // e4
    // A drag under way: from a square (0 to 63), from the palette (-2 - entry), or none (-1).
    int m_dragFrom = -1;
    chess::Piece m_dragged;
    QPoint m_dragAt;
    bool m_moved = false;
};
