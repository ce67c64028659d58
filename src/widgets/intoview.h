#pragma once

#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

// The scroll area a window's controls scroll in, where it scrolls (a small screen); else none.
inline QScrollArea *scrollAreaOf(QWidget *form)
{
    QScrollArea *scroll = nullptr;
    for (QWidget *up = form ? form->parentWidget() : nullptr; up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    return scroll && scroll->widget() == form ? scroll : nullptr;
}

// Scrolls the window `form` so that the area `wanted` (in its coordinates) is in view, or as much
// of it as fits up from its bottom right (where a list's latest rows and the graph under it
// stand); nothing when it is in view. The margin shrinks where the area only just fits, so that
// an area as wide as the view is not cut by it.
inline void scrollIntoView(QWidget *form, const QRect &wanted)
{
    QScrollArea *scroll = scrollAreaOf(form);
    if (!scroll || wanted.isEmpty())
        return;
    const QSize view = scroll->viewport()->size();
    const int xMargin = std::clamp((view.width() - wanted.width()) / 2, 0, 8);
    const int yMargin = std::clamp((view.height() - wanted.height()) / 2, 0, 8);
    // The top left first, then the bottom right: what does not fit is cut at the top.
    scroll->ensureVisible(wanted.left(), wanted.top(), xMargin, yMargin);
    scroll->ensureVisible(wanted.right(), wanted.bottom(), xMargin, yMargin);
}

// The same for controls of one window, which are brought into view together.
inline void scrollIntoView(std::initializer_list<QWidget *> parts)
{
    QRect wanted;
    for (QWidget *part : parts)
        wanted |= part->geometry();
    scrollIntoView(parts.size() > 0 ? (*parts.begin())->parentWidget() : nullptr, wanted);
}
