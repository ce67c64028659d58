#pragma once

#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <initializer_list>

// Scrolls the window that holds these controls, where it scrolls (a small screen), so that they
// are in view together, or as much of them as fits up from their bottom right (where a list's
// latest rows and the graph under it stand); nothing when they are in view.
inline void scrollIntoView(std::initializer_list<QWidget *> parts)
{
    QWidget *form = parts.size() > 0 ? (*parts.begin())->parentWidget() : nullptr;
    QScrollArea *scroll = nullptr;
    for (QWidget *up = form ? form->parentWidget() : nullptr; up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    if (!scroll || scroll->widget() != form)
        return;
    QRect wanted;
    for (QWidget *part : parts)
        wanted |= part->geometry();
    // The top left first, then the bottom right: what does not fit is cut at the top.
    scroll->ensureVisible(wanted.left(), wanted.top(), 8, 8);
    scroll->ensureVisible(wanted.right(), wanted.bottom(), 8, 8);
}
