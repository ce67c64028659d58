/*
 * Shows a puzzle's position and turns mouse and key input into one signal, moveChosen, without
 * judging whether the move is legal. A click or a key goes through choose(), which remembers the
 * man in m_picked until a second square is chosen; a drag keeps its own square in m_dragFrom and
 * signals on release. Both ask movable() first, so that only men of the side to move on an open
 * board can be taken. The marks for the last move and the hint are kept apart from the position
 * and stay until they are set again.
 */
#include "puzzleboard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int squarePixels = 52; // the board and the window's column beside it fit a 1024 by 768 screen

} // namespace

PuzzleBoard::PuzzleBoard(PictureCache &pictures, QWidget *parent) : DrawnBoard(pictures, true, squarePixels, parent)
{
    setObjectName(QStringLiteral("puzzleBoard"));
    setAccessibleName(QStringLiteral("Puzzle board"));
    setMinimumSize(sizeHint());
    describeCursor();
}

QSize PuzzleBoard::sizeHint() const
{
    return {margin + 8 * cell(), 8 * cell() + margin};
}

// Lets go of a man picked up or dragged, since those square numbers refer to the men of the
// position before. The marks stay, so a caller that changes the position sets them too.
void PuzzleBoard::setPosition(const chess::Position &position, bool open)
{
    m_position = position;
    m_men = menOf(position);
    m_open = open;
    m_picked = m_dragFrom = -1;
    describeCursor();
    update();
}

void PuzzleBoard::setLastMove(int from, int to)
{
    m_lastFrom = from;
    m_lastTo = to;
    update();
}

void PuzzleBoard::setHint(int from, int to)
{
    m_hintFrom = from;
    m_hintTo = to;
    update();
}

bool PuzzleBoard::movable(int square) const
{
    // Square -1 must be refused here, before it is used as an index below.
    if (!m_open || square < 0)
        return false;
    const chess::Piece piece = m_men[static_cast<std::size_t>(square)];
    return !piece.empty() && piece.color == m_position.sideToMove();
}

void PuzzleBoard::mark(QPainter &painter, int square, const QColor &colour) const
{
    if (square < 0)
        return;
    painter.setPen(QPen(colour, 3));
    painter.setBrush(Qt::NoBrush);
    // The right and bottom edges move in by 4 against 3 on the other sides, because drawRect's
    // outline reaches one pixel past the rectangle's width and height.
    painter.drawRect(squareRect(square).adjusted(3, 3, -4, -4));
}

void PuzzleBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A dragged man is left off its own square here and drawn last under the pointer, so that it
    // lies over the marks and the cursor.
    paintBoard(painter, m_men, m_dragged ? m_dragFrom : -1);
    // Orange and green read on black and on blue, and are neither side's colour.
    mark(painter, m_lastFrom, QColor(255, 140, 0));
    mark(painter, m_lastTo, QColor(255, 140, 0));
    mark(painter, m_hintFrom, QColor(0, 220, 0));
    mark(painter, m_hintTo, QColor(0, 220, 0));
    if (m_picked >= 0) {
        painter.setPen(QPen(QColor(255, 230, 0), 4));
        painter.drawRect(squareRect(m_picked).adjusted(1, 1, -2, -2));
    }
    paintCursor(painter);
    if (m_dragged && m_dragFrom >= 0) {
        const QRect at(m_dragAt - QPoint(cell() / 2, cell() / 2), QSize(cell(), cell()));
        painter.drawPixmap(at, pictureOf(0, m_men[static_cast<std::size_t>(m_dragFrom)]));
    }
}

void PuzzleBoard::choose(int square)
{
    if (square < 0)
        return;
    if (m_picked < 0 || square == m_picked || movable(square)) {
        // Picking up, putting back, or taking another of the solver's men instead.
        m_picked = square == m_picked || !movable(square) ? -1 : square;
        describeCursor();
        update();
        return;
    }
    // Picked state is cleared before the signal, since a directly connected slot runs inside the
    // emit and may set a new position.
    const int from = m_picked;
    m_picked = -1;
    update();
    emit moveChosen(from, square);
}

void PuzzleBoard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int square = squareAt(event->position().toPoint());
    if (square < 0)
        return;
    setCursor(square);
    // A press only prepares a drag; whether it was a click is known at the release.
    m_dragFrom = movable(square) ? square : -1;
    m_dragAt = event->position().toPoint();
    m_dragged = false;
}

void PuzzleBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom < 0)
        return;
    m_dragAt = event->position().toPoint();
    // Once the pointer has left the man's square it stays a drag, even if it comes back; a small
    // shake within the square still counts as a click.
    m_dragged = m_dragged || squareAt(m_dragAt) != m_dragFrom;
    update();
}

void PuzzleBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int target = squareAt(event->position().toPoint());
    // The drag is copied and reset before anything is emitted. A drag that ends off the board or
    // on its own square moves nothing.
    const int from = m_dragFrom;
    const bool dragged = m_dragged;
    m_dragFrom = -1;
    m_dragged = false;
    update();
    if (dragged && from >= 0) {
        m_picked = -1;
        if (target >= 0 && target != from)
            emit moveChosen(from, target);
        return;
    }
    choose(target); // a click
}

void PuzzleBoard::keyPressEvent(QKeyEvent *event)
{
    if (moveCursor(event->key()))
        return;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(cursor());
        return;
    case Qt::Key_Escape:
        // Escape is used up only when a man is picked up; otherwise it goes on to the parent
        // widget.
        if (m_picked >= 0) {
            m_picked = -1;
            describeCursor();
            update();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

QString PuzzleBoard::describe(int square) const
{
    QString words = QStringLiteral("%1: %2").arg(QString::fromStdString(chess::squareName(square)),
                                                 menName(m_men[static_cast<std::size_t>(square)]));
    // The man picked up is named with every square described, so that it is still told while the
    // cursor travels.
    if (m_picked >= 0)
        words += QStringLiteral(", the %1 on %2 picked up")
                     .arg(menName(m_men[static_cast<std::size_t>(m_picked)]),
                          QString::fromStdString(chess::squareName(m_picked)));
    return words;
}
