// The analysis from the keyboard and the list's context menu: moving along the lines and
// between them, comments, marks, promoting and deleting.
#include "analysisboard.h"

#include "chess/gametree.h"
#include "variationmodel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>

#include <iterator>

using chess::GameTree;

namespace {

// The marks of a position the list's context menu offers, on Alt+1 to Alt+8; those of a move are
// the NAGs 1 to 6, on the keys 1 to 6 too.
constexpr int positionMarks[] = {10, 13, 14, 15, 16, 17, 18, 19};

} // namespace

// The text after each tab only shows the key beside the entry. The keys themselves are handled in
// eventFilter(), so a change to one must be made in both places.
void AnalysisBoard::contextMenu(const QPoint &at)
{
    QMenu menu(m_list);
    menu.addAction(QStringLiteral("Comment After Move\u2026\tReturn"), this, [this] { editComment(false); });
    menu.addAction(QStringLiteral("Comment Before Move\u2026\tShift+Return"), this, [this] { editComment(true); });
    QMenu *marks = menu.addMenu(QStringLiteral("Mark"));
    for (int nag = 1; nag <= 6; ++nag)
        marks->addAction(
            QStringLiteral("%1 %2\t%3").arg(VariationModel::nagSign(nag), VariationModel::nagWords(nag)).arg(nag), this,
            [this, nag] { mark(nag); });
    marks->addSeparator();
    // Counts the position marks from 1 in table order, so NAG 10 shows Alt+1 and NAG 19 Alt+8,
    // matching the index eventFilter() uses.
    int key = 0;
    for (int nag : positionMarks)
        marks->addAction(
            QStringLiteral("%1 %2\tAlt+%3").arg(VariationModel::nagSign(nag), VariationModel::nagWords(nag)).arg(++key),
            this, [this, nag] { mark(nag); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Promote Variation\tShift+Up"), this, &AnalysisBoard::promote);
    menu.addAction(QStringLiteral("Delete Variation\tShift+Delete"), this, [this] { removeFromHere(true); });
    menu.addAction(QStringLiteral("Delete From Here\tDelete"), this, [this] { removeFromHere(false); });
    menu.exec(at);
}

// Takes the list's keys and context menu while an analysis is active. Returning true keeps the
// event from the list view, whose own handling would otherwise act on the same key; whatever is
// not used here goes on to it.
bool AnalysisBoard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || !active())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu) {
        contextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const GameTree::Node &here = m_tree->node(m_at);
    switch (key->key()) {
    case Qt::Key_Left:
        goTo(m_at == GameTree::root ? m_at : here.parent);
        return true;
    case Qt::Key_Right:
        // The first child is the line's own continuation; the others are variations, reached with
        // Up and Down. At the end of a line the key is consumed without effect.
        if (!here.children.empty())
            goTo(here.children.front());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only Shift+Up promotes; Shift+Down moves to the next sibling just as Down does.
        if (shift && key->key() == Qt::Key_Up) {
            promote();
        } else if (const GameTree::NodeId other = m_tree->sibling(m_at, key->key() == Qt::Key_Up ? -1 : 1);
                   other != GameTree::none) {
            goTo(other);
        } else {
            m_hooks.say(QStringLiteral("No other move here"));
        }
        return true;
    case Qt::Key_Home:
        goTo(GameTree::root);
        return true;
    case Qt::Key_End: {
        // Follows first children from the current move, not from the start, so inside a variation
        // End stops at that variation's last move.
        GameTree::NodeId end = m_at;
        while (!m_tree->node(end).children.empty())
            end = m_tree->node(end).children.front();
        goTo(end);
        return true;
    }
    case Qt::Key_Delete:
        removeFromHere(shift);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        editComment(shift);
        return true;
    case Qt::Key_Escape:
        // The key counts as handled even when the player chooses to stay and leave() returns
        // false.
        leave();
        return true;
    default:
        break;
    }
    // The move marks on 1 to 6, the position marks on Alt+1 to Alt+8, in the context menu's order.
    if (const int digit = key->key() - Qt::Key_0; digit >= 1 && !(key->modifiers() & Qt::ControlModifier)) {
        if (key->modifiers() & Qt::AltModifier) {
            if (digit <= static_cast<int>(std::size(positionMarks))) {
                // Alt+3 gives positionMarks[2], NAG 14; the plain digit 3 below is NAG 3 itself.
                mark(positionMarks[digit - 1]);
                return true;
            }
        } else if (digit <= 6) {
            mark(digit);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
