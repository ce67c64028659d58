#pragma once

#include "widgets/twips.h"

#include <QLabel>
#include <QString>

#include <initializer_list>
#include <type_traits>

class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
struct AppContext;

// How the board window and its parts make their controls: named as the window names them, placed
// in twips, in the window's fonts.
namespace BoardControls {

template <class Widget>
Widget *make(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height,
             bool plain = false)
{
    auto *widget = new Widget(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    // What a label shows may come from a file or the keyboard: it is never read as HTML.
    if constexpr (std::is_same_v<Widget, QLabel>)
        widget->setTextFormat(Qt::PlainText);
    widget->setFont(plain ? plainFont() : sansFont(8.25, true));
    placeTwips(widget, left, top, width, height);
    return widget;
}

// An entry of a menu of the board window, named, with its keys (none when empty) working from
// anywhere in the window, as the Move box's Ctrl+M.
QAction *menuEntry(QMenu *menu, const char *name, const QString &text, const char *keys = "");

// A game list: editable, and a typed text stays as typed.
QComboBox *makeCombo(QWidget *parent, const char *name, int left, int top, int width, int height);
// A hidden trace box.
QPlainTextEdit *makeTraceBox(QWidget *parent, const char *name, int left, int top, int width, int height);

// The chosen entry's place in a game list, or -1 when the text was typed rather than chosen.
int listPosition(const QComboBox *combo);
// The text in the box is no longer a chosen entry.
void forgetChoice(QComboBox *combo);
// Fills the game lists with the titles of the game index, read within fixed bounds so that no
// index, however long, holds the window up. The texts shown and the entries chosen stay.
void fillGameLists(AppContext &context, std::initializer_list<QComboBox *> lists);

} // namespace BoardControls
