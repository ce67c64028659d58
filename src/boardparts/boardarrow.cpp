/*
 * Draws a translucent arrow on a widget of its own, laid over the board. point sizes the widget
 * and stores both ends in its coordinates, paintEvent draws from them, and clear only hides it.
 */
#include "boardarrow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

BoardArrow::BoardArrow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bestMoveArrow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void BoardArrow::point(const QRect &from, const QRect &to)
{
    // Only the two squares' bounding box: the arrow covers no more of the window than it must.
    const QRect area = from.united(to);
    setGeometry(area);
    m_from = QPointF(from.center() - area.topLeft());
    m_to = QPointF(to.center() - area.topLeft());
    show();
    raise();
    // Swapping from and to gives the same rectangle, so the geometry alone would not bring a
    // repaint.
    update();
}

void BoardArrow::clear()
{
    hide();
}

void BoardArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour(40, 200, 90, 190);
    const QLineF line(m_from, m_to);
    const double length = line.length();
    // With both ends on one point there is no direction, and the division below would be by zero.
    if (length < 1)
        return;
    const double width = 9, head = 26;
    const QPointF unit = (m_to - m_from) / length;
    // The unit vector turned by a right angle; it spreads the head 26 * 0.55 = 14.3 to each side
    // of the shaft.
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = m_to - unit * head;
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(m_from, base);
    QPainterPath tip;
    tip.moveTo(m_to);
    tip.lineTo(base + normal * head * 0.55);
    tip.lineTo(base - normal * head * 0.55);
    tip.closeSubpath();
    painter.fillPath(tip, colour);
}
