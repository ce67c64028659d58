#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;

// A child window of the frame: its caption, how it opens, its size and ground, and its own menu.
// The frame puts the menu in its menu bar while the window is the active child.
class ChildForm : public QWidget {
    Q_OBJECT
public:
    enum class OpenState { Maximized, Normal, FixedDialog };

    ChildForm(const QString &objectName, const QString &caption, QWidget *parent = nullptr);

    const QList<QAction *> &menuActions() const { return m_menu; }
    OpenState openState() const { return m_openState; }
    // The window's normal size in pixels, frame included.
    QSize normalSize() const { return m_normalSize; }
    // A maximised window whose controls reach past a small screen scrolls to them.
    bool scrollsWhenLarger() const { return m_scrolls; }
    // Makes this the frame's active window, if it is not.
    void bringToFront();

signals:
    // The window's own "Exit" (or the About box's "OK") was chosen.
    void exitRequested();

protected:
    QAction *addMenuEntry(const char *objectName, const QString &text);
    QAction *addExitEntry();
    // Asked when the window's own "Exit" is chosen: false keeps the window open (work of the
    // player's that closing would lose, and the player chose to stay).
    virtual bool mayExit() { return true; }
    // A menu of its own in the menu bar, after the entries added before it.
    QMenu *addMenu(const char *objectName, const QString &title);
    // An entry of one of those menus, named, whose keys (none when empty) work anywhere in the
    // window, also while its menu is not in the menu bar.
    QAction *addEntry(QMenu *menu, const char *objectName, const QString &text, const char *keys = "");
    void setOpenState(OpenState state, int widthTwips = 0, int heightTwips = 0);
    void setScrollsWhenLarger(bool scrolls) { m_scrolls = scrolls; }
    void setBackground(const QColor &colour);
    // A label at its place in twips, with its design font; long texts wrap from the top left.
    QLabel *addLabel(const char *objectName, const QString &text, const QFont &font, int left, int top, int width,
                     int height, bool wrap = false);

private:
    QList<QAction *> m_menu;
    OpenState m_openState = OpenState::Maximized;
    QSize m_normalSize;
    bool m_scrolls = false;
};
