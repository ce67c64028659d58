#include "keyboardplay.h"

#include "boardparts/controls.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "moves/drophandler.h"
#include "moves/typedmove.h"
#include "squarelabel.h"

#include <QAccessible>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>

KeyboardPlay::KeyboardPlay(QWidget *form, AppContext &context, Hooks hooks)
    : QObject(form), m_context(context), m_hooks(std::move(hooks))
{
    // In the free corner under the promotion panels, left of the board's bottom row: a move typed
    // instead of dragged.
    auto *label = BoardControls::make<QLabel>(form, "lblMove", QStringLiteral("&Move:"), 240, 8880, 2775, 285);
    m_moveEdit = BoardControls::make<QLineEdit>(form, "txtMove", QString(), 240, 9180, 2775, 360, true);
    m_moveEdit->setAccessibleName(QStringLiteral("Move"));
    m_moveEdit->setAccessibleDescription(
        QStringLiteral("Type a move as SAN, such as e4, Nf3, O-O or e8=Q, or as squares, such as e2e4, then Return"));
    m_moveEdit->setPlaceholderText(QStringLiteral("e4, Nf3, O-O, e2e4"));
    label->setBuddy(m_moveEdit);
    connect(m_moveEdit, &QLineEdit::returnPressed, this, [this] { typeMove(m_moveEdit->text()); });
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), form);
    // From anywhere in the frame, a message box just closed or another window active included.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &KeyboardPlay::focusMoveBox);

    // Under the board: each move in words.
    // As wide as the free band under the board and the panels beside it (the panels end at
    // 14880 and above this line), not only the board's width: a review's summary is long.
    m_status = BoardControls::make<QLabel>(form, "lblStatus", QString(), 3675, 9600, 11205, 330, true);
    m_status->setAccessibleDescription(QStringLiteral("The last move"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_status->setFocusPolicy(Qt::TabFocus);

    // One square at a time is in the Tab chain; the arrow keys walk the others. A click gives no
    // square the focus, so the mouse sees the board as it always was.
    for (int i = 0; i < Board::SquareCount; ++i) {
        SquareLabel *square = m_hooks.square(i);
        square->setFocusPolicy(i == m_focusSquare ? Qt::TabFocus : Qt::NoFocus);
        square->installEventFilter(this);
    }
}

QString KeyboardPlay::help()
{
    return QStringLiteral(
        "Playing by keyboard\r\n\r\n"
        "Ctrl+M goes to the Move box. Type a move and press Return: as SAN (e4, Nf3, exd5, O-O, e8=Q) or as "
        "squares (e2e4, e2-e4, g1f3, e7e8q). Castling is made as the king's move and then the rook's, as two "
        "drags would make it. A promotion without its piece opens the promotion panel with the piece chosen "
        "before, or else the Queen: the arrow keys choose another piece, then Tab goes to its End button and Space "
        "presses it.\r\n\r\n"
        "The line under the board says every move in words, and why a move was not made.\r\n\r\n"
        "On the board, Tab reaches one square; the arrow keys walk the squares. Each square says its name and "
        "what stands on it. Space picks the piece up; Space on another square puts it down there, as a drag "
        "would; Escape puts it back.\r\n\r\n"
        "Ctrl+L goes to the list of moves of the game chosen in Select Game: Left and Right step one move back and "
        "forward, Home goes to the start and End to the last move.\r\n\r\n"
        "After a review (Ctrl+R), Ctrl+Down and Ctrl+Up step to the next and the previous inaccuracy, mistake or "
        "blunder, and the line under the board says it. The evaluation graph takes the focus with Tab: Left and "
        "Right step there too.\r\n\r\n"
        "Ctrl+T shows the opening tree of the library beside the list and goes to it (View, Opening Tree hides "
        "it): the "
        "moves played from the position on the board, with their games and results. Up and Down choose a move; "
        "Return plays it on the board as a typed move.\r\n\r\n"
        "Ctrl+G starts a game against a chess engine (the dialog's Alt keys reach each choice). Your moves are "
        "typed or walked as always; the line under the board says the engine's move, and the two clocks under it "
        "say each side's time. Ctrl+B takes your last move back with the engine's reply, Ctrl+H asks for a "
        "hint.\r\n\r\n"
        "Ctrl+J analyses the game listed (or the position on the board): moves made now go into the analysis, "
        "not into a record file, and a move other than the game's starts a variation. Ctrl+L goes to its list: "
        "Left and Right step back and on, Up and Down go to the other moves played instead, Home and End to the "
        "start and the line's end; Return writes a comment after the move, Shift+Return one before it; 1 to 6 "
        "mark it ! ? !! ?? !? ?!; Shift+Up promotes its variation, Delete deletes from it on, Shift+Delete its "
        "whole variation; the Menu key offers the same. Ctrl+J again, or Escape in the list, ends the "
        "analysis.\r\n\r\n"
        "Tab and Shift+Tab go from control to control; Space presses a button; the Down key opens a game list.");
}

void KeyboardPlay::focusMoveBox()
{
    m_moveEdit->setFocus(Qt::ShortcutFocusReason);
    m_moveEdit->selectAll();
}

QString KeyboardPlay::status() const
{
    return m_status->text();
}

void KeyboardPlay::setStatus(const QString &said)
{
    // The news starts a sentence of its own (". Opening: …"); after one that ended, only its words.
    const QString news = m_hooks.openingNews();
    const QString text = said + (said.endsWith(u'.') && news.startsWith(u'.') ? news.mid(1) : news);
    m_status->setText(text);
    m_status->setToolTip(text); // whole, should a long one still pass the label's end
    // A label's name follows its text, and its change is told to screen readers; this says it once more
    // for those that listen for changed values.
    QAccessibleEvent changed(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    emit statusChanged(text);
}

void KeyboardPlay::typeMove(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    bool accepted = false;
    const QScopedValueRollback<bool> keyboard(m_fromKeyboard, true);
    QString said = TypedMove::carryOut(m_context, text, &accepted);
    // A panel that opened keeps the piece chosen before; the words say which one it is.
    if (const QString piece = m_hooks.chosenPromotionPiece(); !piece.isEmpty())
        said.replace(QStringLiteral("with the Queen chosen"), QStringLiteral("with the %1 chosen").arg(piece));
    setStatus(said);
    if (accepted)
        m_moveEdit->clear();
    else
        m_moveEdit->selectAll();
}

void KeyboardPlay::promotionShown(QGroupBox *frame, bool white)
{
    // From the keyboard the panel is next: its first piece, then its End button with Tab.
    if (!m_fromKeyboard)
        return;
    // A piece chosen before stays chosen, so the panel can end without choosing again; else the
    // Queen is chosen, so that the arrow keys move the choice, not only the focus.
    QRadioButton *chosen = nullptr;
    for (QRadioButton *option : frame->findChildren<QRadioButton *>())
        if (option->isChecked())
            chosen = option;
    if (!chosen) {
        chosen = frame->findChild<QRadioButton *>(white ? QStringLiteral("Option1") : QStringLiteral("Option5"));
        chosen->setChecked(true);
    }
    chosen->setFocus();
    setStatus(QStringLiteral("%1 promotes: %2 chosen; the arrow keys choose another, then Tab to End and press Space")
                  .arg(white ? "White" : "Yellow", chosen->text()));
}

bool KeyboardPlay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        if (auto *square = qobject_cast<SquareLabel *>(watched))
            return squareKey(square, static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

void KeyboardPlay::focusSquare(int index)
{
    m_hooks.square(m_focusSquare)->setFocusPolicy(Qt::NoFocus);
    m_focusSquare = index;
    m_hooks.square(index)->setFocusPolicy(Qt::TabFocus);
    m_hooks.square(index)->setFocus(Qt::OtherFocusReason);
}

void KeyboardPlay::setPickedUp(int index, bool pickedUp)
{
    SquareLabel *square = m_hooks.square(index);
    square->setProperty("pickedUp", pickedUp);
    square->update();
}

bool KeyboardPlay::squareKey(SquareLabel *square, QKeyEvent *key)
{
    const int index = square->index();
    if (index < 0 || index >= Board::SquareCount)
        return false;
    // The arrows follow the board as it is shown: flipped, square i stands where 63 - i would.
    const bool flipped = m_hooks.flipped();
    const int place = flipped ? 63 - index : index;
    int next = -1;
    switch (key->key()) {
    case Qt::Key_Up:
        next = place / 8 < 7 ? place + 8 : -1;
        break;
    case Qt::Key_Down:
        next = place / 8 > 0 ? place - 8 : -1;
        break;
    case Qt::Key_Left:
        next = place % 8 > 0 ? place - 1 : -1;
        break;
    case Qt::Key_Right:
        next = place % 8 < 7 ? place + 1 : -1;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const bool pending = Moves::promotionPending(m_context);
        if (m_source < 0 && m_context.state.board[index].side == Side::Empty && !pending) {
            setStatus(QStringLiteral("%1 is empty").arg(ChessGame::squareName(index)));
            return true;
        }
        if (m_source < 0 && !pending) {
            m_source = index;
            setPickedUp(index, true);
            const Square &piece = m_context.state.board[index];
            setStatus(QStringLiteral("%1 %2 on %3 picked up: go to its square and press Space")
                          .arg(ChessGame::sideName(piece.side), piece.pieceName, ChessGame::squareName(index)));
            return true;
        }
        const int source = m_source < 0 ? index : m_source;
        m_source = -1;
        setPickedUp(source, false);
        const QScopedValueRollback<bool> keyboard(m_fromKeyboard, true);
        m_hooks.drop(source, index); // as a drag would end there
        return true;
    }
    case Qt::Key_Escape:
        if (m_source < 0)
            return false;
        setPickedUp(m_source, false);
        m_source = -1;
        setStatus(QStringLiteral("Put back"));
        return true;
    default:
        return false;
    }
    if (next >= 0)
        focusSquare(flipped ? 63 - next : next);
    return true;
}
