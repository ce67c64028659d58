/*
 * Turns the mouse events of the watched squares into one signal for each drop. A press stores the
 * square, moves carry its picture along, and the release goes to finish(), which looks for the
 * control under the pointer. m_source is -1 while nothing is dragged. makeImage() must be called
 * before the first drag or click, since both use the picture.
 */
#include "squaredrag.h"

#include "squarelabel.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

SquareDrag::SquareDrag(QWidget *form, QWidget *whitePanel) : QObject(form), m_form(form), m_whitePanel(whitePanel)
{
}

void SquareDrag::makeImage()
{
    m_image = new QLabel(m_form);
    m_image->setObjectName(QStringLiteral("dragImage"));
    m_image->setTextFormat(Qt::PlainText);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setScaledContents(true);
    m_image->resize(twips(1000), twips(1000));
    m_image->hide();
}

bool SquareDrag::eventFilter(QObject *watched, QEvent *event)
{
    auto *source = qobject_cast<SquareLabel *>(watched);
    if (!source)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_source = source->index();
        m_pressPos = mouse->globalPosition().toPoint();
        m_moved = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_source < 0 || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint global = mouse->globalPosition().toPoint();
        // The distance is summed over both axes: if the platform's is 10, then 6 across and 4 down
        // is enough. Moving back afterwards does not end the drag.
        if (!m_moved && (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_moved = true;
            m_image->setPixmap(source->pixmap());
            m_image->show();
            m_image->raise();
        }
        if (m_moved)
            m_image->move(m_form->mapFromGlobal(global) - QPoint(m_image->width() / 2, m_image->height() / 2));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || m_source < 0)
            break;
        finish(mouse->globalPosition().toPoint());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SquareDrag::finish(const QPoint &globalPos)
{
    const int sourceIndex = m_source;
    // Cleared before the signals, as a slot may open a box that lets further mouse events in.
    m_source = -1;
    m_image->hide();
    QWidget *target = m_form->childAt(m_form->mapFromGlobal(globalPos));
    // Off the form target is null; the test below keeps that from matching a null panel.
    if (auto *square = qobject_cast<SquareLabel *>(target))
        emit dropped(sourceIndex, square->index());
    else if (target && target == m_whitePanel)
        emit droppedOnWhitePanel(sourceIndex);
}
