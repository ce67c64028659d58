#pragma once

#include "chess/position.h"

#include <QWidget>

#include <array>

class PictureCache;

// A chess board drawn from the board window's own pictures, turned as that window shows it, with
// the files' and ranks' letters and a cursor the arrows move: what the boards of the dialogs
// and windows beside the board window share (Set Up Position, the Puzzles window).
class DrawnBoard : public QWidget {
    Q_OBJECT
public:
    using Men = std::array<chess::Piece, 64>; // by chess square, a1 = 0

    // `whiteBelow`: White's first rank at the bottom, as a diagram prints it.
    DrawnBoard(PictureCache &pictures, bool whiteBelow, int cell, QWidget *parent = nullptr);

    void setWhiteBelow(bool whiteBelow);
    bool whiteBelow() const { return m_whiteBelow; }
    // Where square `square` is drawn, and the square at a point (-1: none).
    QRect squareRect(int square) const;
    int squareAt(const QPoint &point) const;
    // The square the keyboard's cursor is on.
    int cursor() const { return m_cursor; }

    static QString menName(chess::Piece piece);
    static Men menOf(const chess::Position &position);

protected:
    static constexpr int margin = 18; // for the files' and ranks' letters
    int cell() const { return m_cell; }
    QPixmap pictureOf(int square, chess::Piece piece) const;
    // The squares with `men` (the square `hidden` drawn empty: a man being dragged) and the
    // files' and ranks' letters.
    void paintBoard(QPainter &painter, const Men &men, int hidden = -1) const;
    // The cursor, while the board has the focus.
    void paintCursor(QPainter &painter) const;
    // Moves the cursor for an arrow key; false for any other key.
    bool moveCursor(int key);
    void setCursor(int square);
    // What a screen reader hears of the cursor's square; said again when it changes.
    virtual QString describe(int square) const = 0;
    void describeCursor();
    void focusInEvent(QFocusEvent *event) override;

private:
    PictureCache &m_pictures;
    bool m_whiteBelow = true;
    int m_cell = 44;
    int m_cursor = 28; // e4
};
