/*
 * Draws a review's evaluations as a graph and turns clicks and keys into requests for a position.
 * A position is an index into the review's evals, 0 being the start of the game. Input never
 * changes m_current: it emits positionClicked, and the mark moves when the owner answers with
 * setCurrent. Both setters go through changed, which renews the accessible description and
 * repaints.
 */
#include "evalgraphwidget.h"

#include "pictures/evalgraph.h"
#include "review/review.h"
#include "review/reviewwords.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

EvalGraphWidget::EvalGraphWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("evalGraph"));
    setAccessibleName(QStringLiteral("Evaluation graph"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Gives the widget its general description before there is a review.
    describe();
}

void EvalGraphWidget::setReview(const Review *review)
{
    // Only the pointer is kept, so the owner has to pass null before the review goes away.
    m_review = review;
    changed();
}

void EvalGraphWidget::setCurrent(int position)
{
    m_current = position;
    changed();
}

void EvalGraphWidget::changed()
{
    describe();
    update();
}

void EvalGraphWidget::describe()
{
    QString text = QStringLiteral("White's chances after each move; the moves list says the same in words");
    if (m_review)
        text = ReviewWords::positionWords(*m_review, m_current);
    // changed runs often during a review; setting the description only when it differs spares a
    // screen reader repeated notices.
    if (text != accessibleDescription())
        setAccessibleDescription(text);
}

void EvalGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_review) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Review: Ctrl+R"));
    } else {
        EvalGraph::paint(painter, rect(), *m_review, m_current);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A one pixel pen draws the right and bottom edges just outside the rectangle: at a width
        // of 100 that is x = 100, beyond the last column, 99. Hence one less each way.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void EvalGraphWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_review || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    emit positionClicked(
        EvalGraph::positionAt(rect(), static_cast<int>(m_review->evals.size()), event->position().toPoint().x()));
}

void EvalGraphWidget::keyPressEvent(QKeyEvent *event)
{
    // Combinations with Ctrl or Alt are left to the base class, as are all keys while there is no
    // review.
    if (!m_review || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int last = static_cast<int>(m_review->evals.size()) - 1;
    // With no current position, -1, Left counts from the start and asks for 0.
    const int at = m_current < 0 ? 0 : m_current;
    switch (event->key()) {
    case Qt::Key_Left:
        emit positionClicked(std::max(0, at - 1));
        break;
    case Qt::Key_Right:
        // With no current position, Right asks for the first move, or for 0 if the start is all
        // there is. At the end it asks for the last position again.
        emit positionClicked(m_current < 0 ? std::min(1, last) : std::min(last, at + 1));
        break;
    case Qt::Key_Home:
        emit positionClicked(0);
        break;
    case Qt::Key_End:
        emit positionClicked(last);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
