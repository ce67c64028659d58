/*
 * Draws a borrowed review as a graph and turns clicks on it into positions in the game. Painting
 * and hit testing both hand the same rect() to EvalGraph, so a click lands on the move drawn
 * there.
 */
#include "evalgraphwidget.h"

#include "pictures/evalgraph.h"
#include "review/review.h"

#include <QMouseEvent>
#include <QPainter>

EvalGraphWidget::EvalGraphWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("evalGraph"));
    setAccessibleName(QStringLiteral("Evaluation graph"));
    setAccessibleDescription(QStringLiteral("White's chances after each move; the moves list says the same in words"));
    setCursor(Qt::PointingHandCursor);
}

void EvalGraphWidget::setReview(const Review *review)
{
    // Repaints even for the same pointer, so a review whose contents changed can be passed again.
    // Pass null before the review is destroyed.
    m_review = review;
    update();
}

void EvalGraphWidget::setCurrent(int position)
{
    m_current = position;
    update();
}

void EvalGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_review) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Review: Ctrl+R"));
        return;
    }
    EvalGraph::paint(painter, rect(), *m_review, m_current);
}

void EvalGraphWidget::mousePressEvent(QMouseEvent *event)
{
    // Without a review there are no evaluations to map the click onto.
    if (!m_review || event->button() != Qt::LeftButton)
        return;
    emit positionClicked(
        EvalGraph::positionAt(rect(), static_cast<int>(m_review->evals.size()), event->position().toPoint().x()));
}
