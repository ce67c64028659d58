/*
 * Draws the board and its palette and edits the men in m_men by mouse and keyboard. Painting and
 * hit testing share squareRect() and paletteRect(), so what is drawn and what is clicked agree
 * whichever way the board is turned. A press records where a drag begins, moves only follow the
 * pointer, and the release decides between a click, a move, a removal and a new man from the
 * palette. The keys act on the square in m_cursor and put men through the same put() as the mouse.
 */
#include "setupboard.h"

#include "gamefiles/chessgame.h"
#include "pictures/picturecache.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int cell = 44;   // a square's pixels: the whole board fits a 1024 by 768 screen's dialog
constexpr int gap = 16;    // between the board and the palette
constexpr int margin = 18; // for the files' and ranks' letters
// The palette's order: pieceOf() indexes it, and the key letters in keyPressEvent() must follow
// it.
constexpr chess::PieceType kinds[] = {chess::King,   chess::Queen,  chess::Rook,
                                      chess::Bishop, chess::Knight, chess::Pawn};

QString menName(chess::Piece piece)
{
    return piece.empty() ? QStringLiteral("empty")
                         : QStringLiteral("%1 %2").arg(piece.color == chess::White ? QStringLiteral("White")
                                                                                   : QStringLiteral("Yellow"),
                                                       QString::fromLatin1(chess::pieceName(piece.type)));
}

} // namespace

SetUpBoard::SetUpBoard(PictureCache &pictures, bool whiteBelow, QWidget *parent)
    : QWidget(parent), m_pictures(pictures), m_whiteBelow(whiteBelow)
{
    setObjectName(QStringLiteral("setUpBoard"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Board to set up"));
    setMinimumSize(sizeHint()); // every square and the whole palette, always
    describeCursor();
}

QSize SetUpBoard::sizeHint() const
{
    // 18 + 352 + 16 + 88 = 474 pixels wide and 352 + 18 = 370 high: letters at the left and below,
    // two palette columns at the right.
    return {margin + 8 * cell + gap + 2 * cell, 8 * cell + margin};
}

QRect SetUpBoard::squareRect(int square) const
{
    // Turning the board mirrors files and ranks together. With White below, a1 is at x 18, y 308;
    // with White above, at x 326, y 0.
    const int file = m_whiteBelow ? chess::fileOf(square) : 7 - chess::fileOf(square);
    const int row = m_whiteBelow ? 7 - chess::rankOf(square) : chess::rankOf(square);
    return {margin + file * cell, row * cell, cell, cell};
}

// Entries 0 to 5 fill the left column and 6 to 11 the right one; the eraser lies across both, half
// a square lower. Entry 8 is in column 1, row 2, so at x 386 + 44 = 430, y 88.
QRect SetUpBoard::paletteRect(int entry) const
{
    const int x = margin + 8 * cell + gap;
    if (entry == eraser)
        return {x, 6 * cell + cell / 2, 2 * cell, cell};
    return {x + (entry / 6) * cell, (entry % 6) * cell, cell, cell};
}

// Tries the drawn rectangles one by one, so a turned board needs no reverse formula. The margins,
// the gap and the palette give -1.
int SetUpBoard::squareAt(const QPoint &point) const
{
    for (int square = 0; square < 64; ++square)
        if (squareRect(square).contains(point))
            return square;
    return -1;
}

int SetUpBoard::paletteAt(const QPoint &point) const
{
    for (int entry = 0; entry <= eraser; ++entry)
        if (paletteRect(entry).contains(point))
            return entry;
    return -1;
}

// The eraser and entries out of range give an empty piece, and putting that clears a square. Entry
// 8 gives kinds[2], a black rook.
chess::Piece SetUpBoard::pieceOf(int entry)
{
    if (entry < 0 || entry >= eraser)
        return {};
    return {kinds[entry % 6], entry < 6 ? chess::White : chess::Black};
}

// Emits no changed(), unlike put(): the dialog calls this while it fills its own controls.
void SetUpBoard::setMen(const Men &men)
{
    m_men = men;
    describeCursor();
    update();
}

void SetUpBoard::choose(int entry)
{
    // An entry out of range becomes the nearest one: -3 gives 0, and 20 gives the eraser.
    m_chosen = std::clamp(entry, 0, int(eraser));
    update();
}

void SetUpBoard::put(int square, chess::Piece piece)
{
    // Callers may pass the -1 of squareAt() unchecked. Putting the man who already stands there is
    // no change and sends no signal.
    if (square < 0 || square > 63 || m_men[static_cast<std::size_t>(square)] == piece)
        return;
    m_men[static_cast<std::size_t>(square)] = piece;
    describeCursor();
    update();
    emit changed();
}

QPixmap SetUpBoard::pictureOf(int square, chess::Piece piece) const
{
    // The board window's own pictures: a man on the shade of the square it stands on.
    const int boardSquare = ChessGame::toBoard(square);
    const Square record =
        piece.empty() ? ChessGame::squareOf(boardSquare, {}) : ChessGame::squareOf(boardSquare, piece);
    return m_pictures.picture(record.imageName, devicePixelRatioF());
}

void SetUpBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Used where a picture is missing. The index is the parity of file plus rank: a1 (0 + 0) is
    // black, b1 (1 + 0) blue.
    const QColor shades[2] = {QColor(0, 0, 0), QColor(0, 0, 255)};
    for (int square = 0; square < 64; ++square) {
        const QRect place = squareRect(square);
        // The square a man is being dragged from is painted empty, though m_men keeps him there
        // until the release.
        const chess::Piece piece =
            m_dragFrom == square && m_moved ? chess::Piece{} : m_men[static_cast<std::size_t>(square)];
        const QPixmap picture = pictureOf(square, piece);
        if (picture.isNull())
            painter.fillRect(place, shades[(chess::fileOf(square) + chess::rankOf(square)) % 2]);
        else
            painter.drawPixmap(place, picture);
        if (picture.isNull() && !piece.empty()) {
            painter.setPen(Qt::white);
            painter.drawText(place, Qt::AlignCenter, QString(QChar::fromLatin1(chess::pieceLetter(piece.type))));
        }
    }
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < 8; ++i) {
        // One square of the diagonal places both labels: for i = 2 it is c3, whose row takes the 3
        // and whose column takes the c. As squareRect() turns it, the labels turn with the board.
        const QRect square = squareRect(chess::squareAt(i, i));
        painter.drawText(QRect(0, square.y(), margin, cell), Qt::AlignCenter, QString::number(i + 1));
        painter.drawText(QRect(square.x(), 8 * cell, cell, margin), Qt::AlignCenter,
                         QString(QChar::fromLatin1(char('a' + i))));
    }
    // The sum of column and row, modulo 2, picks square 0 or 1 merely for its shade: entry 7 is in
    // column 1, row 1, so it gets a1's dark one.
    for (int entry = 0; entry < eraser; ++entry) {
        const QRect place = paletteRect(entry);
        // Checkered as the board is: a1 is a dark square, b1 a light one.
        painter.drawPixmap(place, pictureOf((entry / 6 + entry % 6) % 2, pieceOf(entry)));
    }
    painter.fillRect(paletteRect(eraser), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawRect(paletteRect(eraser).adjusted(0, 0, -1, -1));
    painter.drawText(paletteRect(eraser), Qt::AlignCenter, QStringLiteral("Empty"));
    // The palette's choice and the keyboard's cursor, in colours that read on black and on blue.
    QPen chosen(QColor(255, 200, 0), 3);
    painter.setPen(chosen);
    painter.drawRect(paletteRect(m_chosen).adjusted(1, 1, -2, -2));
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
        painter.drawRect(squareRect(m_cursor).adjusted(2, 2, -3, -3));
    }
    // Painted last, to lie over everything else, and centred on the pointer. The eraser's piece is
    // empty, so nothing follows the pointer for it.
    if (m_dragFrom != -1 && m_moved && !m_dragged.empty()) {
        const QRect at(m_dragAt - QPoint(cell / 2, cell / 2), QSize(cell, cell));
        painter.drawPixmap(at, pictureOf(0, m_dragged));
    }
}

void SetUpBoard::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right click clears the square at once and starts no drag.
        put(squareAt(at), {});
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_moved = false;
    m_dragAt = at;
    if (const int entry = paletteAt(at); entry >= 0) {
        choose(entry);
        // Palette drags begin at -2 because -1 already means none; the eraser gives -14. The entry
        // need not be worked out again, since m_dragged holds its man.
        m_dragFrom = -2 - entry;
        m_dragged = pieceOf(entry);
    } else if (const int square = squareAt(at); square >= 0) {
        m_cursor = square;
        m_dragFrom = square;
        m_dragged = m_men[static_cast<std::size_t>(square)];
        describeCursor();
    }
}

void SetUpBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom == -1)
        return;
    m_dragAt = event->position().toPoint();
    // Motion within the starting square does not count, so a slightly shaky click shows no drag. A
    // palette drag starts at -2 or below, which squareAt() never returns, so its first motion
    // counts.
    m_moved = m_moved || squareAt(m_dragAt) != m_dragFrom;
    update();
}

void SetUpBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragFrom == -1)
        return;
    // Copied because the drag is ended before any man is put: whatever changed() sets off then
    // finds none under way.
    const int from = m_dragFrom;
    const chess::Piece dragged = m_dragged;
    const int target = squareAt(event->position().toPoint());
    m_dragFrom = -1;
    m_moved = false;
    if (from >= 0 && target == from) {
        // A click: the chosen man, or nothing where the chosen man already stands.
        const chess::Piece piece = pieceOf(m_chosen);
        // With the eraser chosen both outcomes are empty, so the click simply clears the square.
        put(target, m_men[static_cast<std::size_t>(target)] == piece ? chess::Piece{} : piece);
    } else if (from >= 0) {
        if (!dragged.empty()) {
            // Off the board: taken away.
            m_men[static_cast<std::size_t>(from)] = {};
            put(target, dragged);
            // put() ignores a target of -1, so a removal is repainted and announced here.
            if (target < 0) {
                update();
                emit changed();
            }
        }
    } else if (target >= 0) {
        // The eraser carries an empty piece and so clears the target. A release off the squares,
        // as after a plain click on the palette, puts nothing.
        put(target, dragged);
    }
    update();
}

void SetUpBoard::keyPressEvent(QKeyEvent *event)
{
    // The arrows change these copies, held within 0 to 7, and the cursor is set from them after
    // the switch. The editing keys return before that, so the cursor stays where it is.
    int file = chess::fileOf(m_cursor), rank = chess::rankOf(m_cursor);
    switch (event->key()) {
    case Qt::Key_Left:
        file = std::max(0, file - 1);
        break;
    case Qt::Key_Right:
        file = std::min(7, file + 1);
        break;
    case Qt::Key_Up:
        rank = std::min(7, rank + 1);
        break;
    case Qt::Key_Down:
        rank = std::max(0, rank - 1);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        put(m_cursor, {});
        return;
    case Qt::Key_Space:
        put(m_cursor, pieceOf(m_chosen));
        return;
    default: {
        const QString text = event->text();
        // The letters stand in the palette's order, so the index is the entry: N gives 4 and n
        // gives 10. The length is tested because indexOf() finds an empty text, as a bare Shift
        // gives, at 0.
        const int at = text.size() == 1 ? QStringLiteral("KQRBNPkqrbnp").indexOf(text) : -1;
        if (at < 0) {
            QWidget::keyPressEvent(event); // Tab, Return and Escape go on to the dialog
            return;
        }
        // The letter also becomes the palette's choice, so Space and clicks go on with the same
        // man.
        choose(at);
        put(m_cursor, pieceOf(at));
        return;
    }
    }
    m_cursor = chess::squareAt(file, rank);
    describeCursor();
    update();
}

void SetUpBoard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    describeCursor();
    update();
}

void SetUpBoard::describeCursor()
{
    // What a screen reader says of the board: the square the cursor is on and what stands there.
    const QString words = QStringLiteral("%1: %2").arg(QString::fromStdString(chess::squareName(m_cursor)),
                                                       menName(m_men[static_cast<std::size_t>(m_cursor)]));
    // Words that have not changed send no event, so this may be called after any step without
    // making a screen reader repeat itself.
    if (accessibleDescription() == words)
        return;
    setAccessibleDescription(words);
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
