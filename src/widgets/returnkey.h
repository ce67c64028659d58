#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

#include <functional>

// Return or Enter on a list acts on its current row. The key is caught rather than the view's
// `activated` used, since a style may activate a row on a single click too.
inline void onReturn(QAbstractItemView *view, std::function<void(int row)> act)
{
    class Filter : public QObject {
    public:
        Filter(QAbstractItemView *view, std::function<void(int)> act)
            : QObject(view), m_view(view), m_act(std::move(act))
        {
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_view && event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    m_act(m_view->currentIndex().row());
                    return true;
                }
            }
            return false;
        }

    private:
        QAbstractItemView *m_view;
        std::function<void(int)> m_act;
    };
    view->installEventFilter(new Filter(view, std::move(act)));
}
