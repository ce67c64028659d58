/*
 * Gathers a child window's menu actions in the order they are added and records its opening state
 * and size for the frame to read. Menus, actions and labels get object names and are parented to
 * the form or its menus, so Qt deletes them with it. Choosing Exit only emits a signal; nothing
 * here closes the window.
 */
#include "childform.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "twips.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

ChildForm::ChildForm(const QString &objectName, const QString &caption, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
}

QAction *ChildForm::addMenuEntry(const char *objectName, const QString &text)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    m_menu.append(action);
    return action;
}

QMenu *ChildForm::addMenu(const char *objectName, const QString &title)
{
    auto *menu = new QMenu(title, this);
    menu->setObjectName(QString::fromLatin1(objectName));
    // The list holds the menu's action, a separate object from the menu, so it needs the name too.
    menu->menuAction()->setObjectName(QString::fromLatin1(objectName));
    m_menu.append(menu->menuAction());
    return menu;
}

QAction *ChildForm::addEntry(QMenu *menu, const char *objectName, const QString &text, const char *keys)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    // An empty string means no shortcut; null must not be passed, as the pointer is read here.
    if (*keys) {
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Qt matches a window shortcut through the widgets holding the action, so the form holds
        // it as well as the menu.
        addAction(action);
    }
    return action;
}

QAction *ChildForm::addExitEntry()
{
    QAction *exit = addMenuEntry("mnuExit", QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, [this] {
        if (mayExit())
            emit exitRequested();
    });
    return exit;
}

void ChildForm::setOpenState(OpenState state, int widthTwips, int heightTwips)
{
    m_openState = state;
    // For example, 6000 by 4500 twips gives 400 by 300 pixels; the default zeros give an empty
    // size.
    m_normalSize = QSize(twips(widthTwips), twips(heightTwips));
}

QLabel *ChildForm::addLabel(const char *objectName, const QString &text, const QFont &font, int left, int top,
                            int width, int height, bool wrap)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(font);
    placeTwips(label, left, top, width, height);
    if (wrap) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return label;
}

void ChildForm::setBackground(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    // Without this, Qt does not fill a plain child widget with its palette's window colour.
    setAutoFillBackground(true);
}

void ChildForm::bringToFront()
{
    // Climbs past wrappers such as a scroll area to the nearest subwindow; without one, nothing
    // happens.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(up)) {
            if (QMdiArea *area = sub->mdiArea(); area && area->activeSubWindow() != sub)
                area->setActiveSubWindow(sub);
            return;
        }
}
