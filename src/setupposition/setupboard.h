#pragma once

#include "boardparts/drawnboard.h"

// The board of "Set Up Position": the squares, turned as the board window shows them, and beside
// them a palette of both sides' men and an eraser. A man is dragged from the palette onto a
// square, from a square to another, or off the board to take it away; a click on a square puts
// the palette's chosen man there (a click on the same man takes it off). From the keyboard, the
// arrows move a cursor over the squares, a letter puts a man there (K Q R B N P for White,
// k q r b n p for Yellow) and Delete empties it.
class SetUpBoard : public DrawnBoard {
    Q_OBJECT
public:
    SetUpBoard(PictureCache &pictures, bool whiteBelow, QWidget *parent = nullptr);

    const Men &men() const { return m_men; }
    void setMen(const Men &men);
    // A palette entry: the men K Q R B N P of White, then of Yellow; 12 is the eraser.
    static constexpr int eraser = 12;
    void choose(int entry);
    int chosen() const { return m_chosen; }
    // Where palette entry `entry` is drawn.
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
    QString describe(int square) const override;

private:
    int paletteAt(const QPoint &point) const;
    static chess::Piece pieceOf(int entry);
    void put(int square, chess::Piece piece);

    Men m_men{};
    int m_chosen = 0;
    // A drag under way: from a square (0 to 63), from the palette (-2 - entry), or none (-1).
    int m_dragFrom = -1;
    chess::Piece m_dragged;
    QPoint m_dragAt;
    bool m_moved = false;
};
