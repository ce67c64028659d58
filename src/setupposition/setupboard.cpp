/*
 * Draws an editable board with a palette beside it and turns mouse and key input into changes of
 * one array of men. Single-square edits go through put(), which drops edits that change nothing
 * and otherwise redraws and emits changed(). The mouse handlers share the drag fields: a press
 * records the origin, moves update what is painted, and the release decides what the gesture
 * meant. The palette's geometry, the piece table and the key letters all rely on the same entry
 * numbering.
 */
#include "setupboard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int squarePixels = 44; // a square's pixels: the whole board fits a 1024 by 768 screen's dialog
constexpr int gap = 16;          // between the board and the palette
// The order is shared: the palette's rows, pieceOf() and the letters in keyPressEvent() all index
// by it, so a change here must be made there too.
constexpr chess::PieceType kinds[] = {chess::King,   chess::Queen,  chess::Rook,
                                      chess::Bishop, chess::Knight, chess::Pawn};

} // namespace

SetUpBoard::SetUpBoard(PictureCache &pictures, bool whiteBelow, QWidget *parent)
    : DrawnBoard(pictures, whiteBelow, squarePixels, parent)
{
    setObjectName(QStringLiteral("setUpBoard"));
    setAccessibleName(QStringLiteral("Board to set up"));
    setMinimumSize(sizeHint()); // every square and the whole palette, always
    describeCursor();
}

QSize SetUpBoard::sizeHint() const
{
    return {margin + 8 * cell() + gap + 2 * cell(), 8 * cell() + margin};
}

// Used for both painting and hit testing, so the two cannot drift apart. Entries 0 to 5 fill the
// left column and 6 to 11 the right: entry 8 is column 1, row 2. The eraser spans both columns,
// half a cell below them.
QRect SetUpBoard::paletteRect(int entry) const
{
    const int x = margin + 8 * cell() + gap;
    if (entry == eraser)
        return {x, 6 * cell() + cell() / 2, 2 * cell(), cell()};
    return {x + (entry / 6) * cell(), (entry % 6) * cell(), cell(), cell()};
}

int SetUpBoard::paletteAt(const QPoint &point) const
{
    for (int entry = 0; entry <= eraser; ++entry)
        if (paletteRect(entry).contains(point))
            return entry;
    return -1;
}

chess::Piece SetUpBoard::pieceOf(int entry)
{
    // The eraser and numbers out of range give the empty piece, so putting the eraser's "man" on a
    // square empties it.
    if (entry < 0 || entry >= eraser)
        return {};
    return {kinds[entry % 6], entry < 6 ? chess::White : chess::Black};
}

// Unlike put(), this emits no changed(): the caller already knows what it set.
void SetUpBoard::setMen(const Men &men)
{
    m_men = men;
    describeCursor();
    update();
}

void SetUpBoard::choose(int entry)
{
    m_chosen = std::clamp(entry, 0, int(eraser));
    update();
}

void SetUpBoard::put(int square, chess::Piece piece)
{
    // Callers may pass squareAt()'s result unchecked, since -1 is ignored here.
    if (square < 0 || square > 63 || m_men[static_cast<std::size_t>(square)] == piece)
        return;
    m_men[static_cast<std::size_t>(square)] = piece;
    describeCursor();
    update();
    emit changed();
}

void SetUpBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoard(painter, m_men, m_dragFrom >= 0 && m_moved ? m_dragFrom : -1);
    for (int entry = 0; entry < eraser; ++entry) {
        const QRect place = paletteRect(entry);
        // Checkered as the board is: a1 is a dark square, b1 a light one.
        painter.drawPixmap(place, pictureOf((entry / 6 + entry % 6) % 2, pieceOf(entry)));
    }
    painter.fillRect(paletteRect(eraser), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawRect(paletteRect(eraser).adjusted(0, 0, -1, -1));
    painter.drawText(paletteRect(eraser), Qt::AlignCenter, QStringLiteral("Empty"));
    // The palette's choice, in a colour that reads on black and on blue.
    QPen chosen(QColor(255, 200, 0), 3);
    painter.setPen(chosen);
    // The inset keeps the 3-pixel pen inside the entry: in a 44-pixel cell the stroke covers
    // pixels 0 to 2 and 41 to 43.
    painter.drawRect(paletteRect(m_chosen).adjusted(1, 1, -2, -2));
    paintCursor(painter);
    if (m_dragFrom != -1 && m_moved && !m_dragged.empty()) {
        const QRect at(m_dragAt - QPoint(cell() / 2, cell() / 2), QSize(cell(), cell()));
        painter.drawPixmap(at, pictureOf(0, m_dragged));
    }
}

void SetUpBoard::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        put(squareAt(at), {});
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_moved = false;
    m_dragAt = at;
    if (const int entry = paletteAt(at); entry >= 0) {
        choose(entry);
        // Palette origins run from -2 (entry 0) to -14 (eraser), which leaves -1 free to mean no
        // drag.
        m_dragFrom = -2 - entry;
        m_dragged = pieceOf(entry);
    } else if (const int square = squareAt(at); square >= 0) {
        m_dragFrom = square;
        m_dragged = m_men[static_cast<std::size_t>(square)];
        setCursor(square);
    }
}

void SetUpBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom == -1)
        return;
    m_dragAt = event->position().toPoint();
    // Stays true once the pointer has left the origin. Only painting reads it; the release
    // compares squares instead.
    m_moved = m_moved || squareAt(m_dragAt) != m_dragFrom;
    update();
}

void SetUpBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragFrom == -1)
        return;
    const int from = m_dragFrom;
    const chess::Piece dragged = m_dragged;
    const int target = squareAt(event->position().toPoint());
    // The drag is ended before put() runs, so slots called by changed() find none under way.
    m_dragFrom = -1;
    m_moved = false;
    if (from >= 0 && target == from) {
        // A click: the chosen man, or nothing where the chosen man already stands.
        const chess::Piece piece = pieceOf(m_chosen);
        put(target, m_men[static_cast<std::size_t>(target)] == piece ? chess::Piece{} : piece);
    } else if (from >= 0) {
        if (!dragged.empty()) {
            // Off the board: taken away.
            m_men[static_cast<std::size_t>(from)] = {};
            put(target, dragged);
            if (target < 0) {
                update();
                emit changed();
            }
        }
    } else if (target >= 0) {
        // A plain click on the palette has no target square and only chooses; dragging the eraser
        // here empties the target.
        put(target, dragged);
    }
    update();
}

void SetUpBoard::keyPressEvent(QKeyEvent *event)
{
    if (moveCursor(event->key()))
        return;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        put(cursor(), {});
        return;
    case Qt::Key_Space:
        put(cursor(), pieceOf(m_chosen));
        return;
    default: {
        const QString text = event->text();
        // The index is the palette entry: "n" is at 10, Yellow's knight. The length test matters
        // because indexOf() finds an empty text at 0, so a key without text would put a king.
        const int at = text.size() == 1 ? QStringLiteral("KQRBNPkqrbnp").indexOf(text) : -1;
        if (at < 0) {
            QWidget::keyPressEvent(event); // Tab, Return and Escape go on to the dialog
            return;
        }
        // The letter's man also becomes the palette's choice, so Space can then repeat it on other
        // squares.
        choose(at);
        put(cursor(), pieceOf(at));
        return;
    }
    }
}

QString SetUpBoard::describe(int square) const
{
    // What a screen reader says of the board: the square the cursor is on and what stands there.
    return QStringLiteral("%1: %2").arg(QString::fromStdString(chess::squareName(square)),
                                        menName(m_men[static_cast<std::size_t>(square)]));
}
