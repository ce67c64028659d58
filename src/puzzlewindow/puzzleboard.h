#pragma once

#include "boardparts/drawnboard.h"

#include <optional>

// The board of the Puzzles window: the puzzle's position from the solver's side, and a move of
// the solver's by mouse (a drag, or a click on the man and one on its square) or by keys (the
// arrows, then Space or Return on the man and again on its square; Escape lets it go). Marks: the
// last move (orange), the man a hint points to and the move it shows (green).
class PuzzleBoard : public DrawnBoard {
    Q_OBJECT
public:
    PuzzleBoard(PictureCache &pictures, QWidget *parent = nullptr);

    // The position shown; `mover`'s men may be moved while `open`.
    void setPosition(const chess::Position &position, bool open);
    const chess::Position &position() const { return m_position; }
    void setLastMove(int from, int to);
    // A hint: the man to move (to -1), or the whole move; -1, -1: none.
    void setHint(int from, int to);
    // The man picked up by click or keys, -1 when none.
    int picked() const { return m_picked; }

    QSize sizeHint() const override;

signals:
    // The solver moved a man from one square to another (legal or not: the window judges).
    void moveChosen(int from, int to);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QString describe(int square) const override;

private:
    bool movable(int square) const;
    // A square chosen by a click or a key: picks the man up, or moves the one picked up there.
    void choose(int square);
    void mark(QPainter &painter, int square, const QColor &colour) const;

    chess::Position m_position;
    Men m_men{};
    bool m_open = false;
    int m_picked = -1;
    int m_lastFrom = -1, m_lastTo = -1;
    int m_hintFrom = -1, m_hintTo = -1;
    // A drag under way: from a square, -1 none.
    int m_dragFrom = -1;
    QPoint m_dragAt;
    bool m_dragged = false;
};
