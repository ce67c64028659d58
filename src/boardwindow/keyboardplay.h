#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;
class SquareLabel;
struct AppContext;

// Playing without the mouse: the "Move:" box for a typed move, one square in the Tab chain whose
// arrows walk the board, Space to pick a piece up and put it down, and the status line under the
// board that says each move in words for a screen reader.
class KeyboardPlay : public QObject {
    Q_OBJECT
public:
    // What keyboard play needs of the board window.
    struct Hooks {
        std::function<SquareLabel *(int)> square;
        std::function<bool()> flipped;                 // the board is shown turned
        std::function<void(int, int)> drop;            // a piece put down, as a drag would end
        std::function<QString()> chosenPromotionPiece; // the piece checked in an open promotion panel
        std::function<QString()> openingNews;          // a new opening the board entered, to say
    };

    KeyboardPlay(QWidget *form, AppContext &context, Hooks hooks);

    // The keys of the board and the move box, for the Keyboard entry of the menu.
    static QString help();

    QString status() const;
    void setStatus(const QString &text);
    // A typed move, as Return in the "Move:" box carries it out.
    void typeMove(const QString &text);
    // The keyboard goes to the "Move:" box, as Ctrl+M takes it there.
    void focusMoveBox();
    // A promotion panel opened: from the keyboard, its piece takes the focus.
    void promotionShown(QGroupBox *frame, bool white);

signals:
    // The status line says something new.
    void statusChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool squareKey(SquareLabel *square, QKeyEvent *key);
    void focusSquare(int index);
    void setPickedUp(int index, bool pickedUp);

    AppContext &m_context;
    Hooks m_hooks;
    QLineEdit *m_moveEdit = nullptr;
    QLabel *m_status = nullptr;
    int m_source = -1;           // the square picked up with Space, -1 when none
    int m_focusSquare = 51;      // the one square the Tab key reaches
    bool m_fromKeyboard = false; // while a typed move or a key on a square is carried out
};
