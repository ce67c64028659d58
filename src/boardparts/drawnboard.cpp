/*
 * Draws a chess board from pictures and keeps a keyboard cursor on it, leaving the men, the words
 * for a square and the handling of keys to subclasses. Drawing, hit-testing and cursor all go
 * through squareRect(), so turning the board changes one mapping and squares keep their chess
 * numbers (a1 = 0). Cursor moves pass through setCursor(), which refreshes the spoken description
 * and asks for a repaint.
 */
#include "drawnboard.h"

#include "gamefiles/chessgame.h"
#include "pictures/picturecache.h"

#include <QAccessible>
#include <QPainter>

DrawnBoard::DrawnBoard(PictureCache &pictures, bool whiteBelow, int cell, QWidget *parent)
    : QWidget(parent), m_pictures(pictures), m_whiteBelow(whiteBelow), m_cell(cell)
{
    // Focus comes by Tab or click; without it no arrow key arrives and paintCursor() draws
    // nothing.
    setFocusPolicy(Qt::StrongFocus);
}

QString DrawnBoard::menName(chess::Piece piece)
{
    return piece.empty() ? QStringLiteral("empty")
                         : QStringLiteral("%1 %2").arg(piece.color == chess::White ? QStringLiteral("White")
                                                                                   : QStringLiteral("Yellow"),
                                                       QString::fromLatin1(chess::pieceName(piece.type)));
}

DrawnBoard::Men DrawnBoard::menOf(const chess::Position &position)
{
    Men men{};
    for (int square = 0; square < 64; ++square)
        men[static_cast<std::size_t>(square)] = position.at(square);
    return men;
}

void DrawnBoard::setWhiteBelow(bool whiteBelow)
{
    m_whiteBelow = whiteBelow;
    update();
}

// With 44-pixel cells, e4 (28: file 4, rank 3) lies at x = 18 + 4 * 44 = 194, y = 4 * 44 = 176
// when White is below, and at x = 150, y = 132 when turned.
QRect DrawnBoard::squareRect(int square) const
{
    const int file = m_whiteBelow ? chess::fileOf(square) : 7 - chess::fileOf(square);
    const int row = m_whiteBelow ? 7 - chess::rankOf(square) : chess::rankOf(square);
    return {margin + file * m_cell, row * m_cell, m_cell, m_cell};
}

int DrawnBoard::squareAt(const QPoint &point) const
{
    // Trying each rectangle keeps this the inverse of squareRect() whichever way the board is
    // turned; points in the margins give -1.
    for (int square = 0; square < 64; ++square)
        if (squareRect(square).contains(point))
            return square;
    return -1;
}

QPixmap DrawnBoard::pictureOf(int square, chess::Piece piece) const
{
    // The board window's own pictures: a man on the shade of the square it stands on.
    const int boardSquare = ChessGame::toBoard(square);
    const Square record =
        piece.empty() ? ChessGame::squareOf(boardSquare, {}) : ChessGame::squareOf(boardSquare, piece);
    return m_pictures.picture(record.imageName, devicePixelRatioF());
}

void DrawnBoard::paintBoard(QPainter &painter, const Men &men, int hidden) const
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor shades[2] = {QColor(0, 0, 0), QColor(0, 0, 255)};
    for (int square = 0; square < 64; ++square) {
        const QRect place = squareRect(square);
        // The default `hidden` of -1 equals no square, so then every man is drawn.
        const chess::Piece piece = hidden == square ? chess::Piece{} : men[static_cast<std::size_t>(square)];
        const QPixmap picture = pictureOf(square, piece);
        if (picture.isNull())
            painter.fillRect(place, shades[(chess::fileOf(square) + chess::rankOf(square)) % 2]);
        else
            painter.drawPixmap(place, picture);
        // Without a picture the man is still shown, by its letter on the plain shade.
        if (picture.isNull() && !piece.empty()) {
            painter.setPen(Qt::white);
            painter.drawText(place, Qt::AlignCenter, QString(QChar::fromLatin1(chess::pieceLetter(piece.type))));
        }
    }
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < 8; ++i) {
        // The diagonal a1 to h8 meets each rank and each file once, so one square per step places
        // both labels, turned or not.
        const QRect square = squareRect(chess::squareAt(i, i));
        painter.drawText(QRect(0, square.y(), margin, m_cell), Qt::AlignCenter, QString::number(i + 1));
        painter.drawText(QRect(square.x(), 8 * m_cell, m_cell, margin), Qt::AlignCenter,
                         QString(QChar::fromLatin1(char('a' + i))));
    }
}

void DrawnBoard::paintCursor(QPainter &painter) const
{
    // In a colour that reads on black and on blue.
    if (!hasFocus())
        return;
    painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(squareRect(m_cursor).adjusted(2, 2, -3, -3));
}

bool DrawnBoard::moveCursor(int key)
{
    int file = chess::fileOf(m_cursor), rank = chess::rankOf(m_cursor);
    // The arrows go as the board is drawn: up is away from the player below.
    const int ahead = m_whiteBelow ? 1 : -1;
    // With White below, Up from e4 gives e5; turned, it gives e3.
    switch (key) {
    case Qt::Key_Left:
        file -= ahead;
        break;
    case Qt::Key_Right:
        file += ahead;
        break;
    case Qt::Key_Up:
        rank += ahead;
        break;
    case Qt::Key_Down:
        rank -= ahead;
        break;
    default:
        return false;
    }
    // At an edge the cursor stays put, yet the key still counts as handled.
    setCursor(chess::squareAt(std::clamp(file, 0, 7), std::clamp(rank, 0, 7)));
    return true;
}

void DrawnBoard::setCursor(int square)
{
    // Ignoring other numbers keeps m_cursor within 0 to 63, which describe() and squareRect() rely
    // on.
    if (square < 0 || square > 63)
        return;
    m_cursor = square;
    describeCursor();
    update();
}

void DrawnBoard::describeCursor()
{
    // describe() is pure virtual, so this must not run from the constructor; the first description
    // comes with focus or a cursor move.
    const QString words = describe(m_cursor);
    if (accessibleDescription() == words)
        return;
    setAccessibleDescription(words);
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void DrawnBoard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    describeCursor();
    update();
}
