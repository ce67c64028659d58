#pragma once

#include <QObject>
#include <QPoint>
#include <QWidget>

class QLabel;

// A square of the board window dragged with the mouse: pressed, its picture following the mouse
// once it moved past the platform's drag distance, and released on a square (the same one for a
// click), on the White promotion panel, or on anything else, where nothing happens.
class SquareDrag : public QObject {
    Q_OBJECT
public:
    // `whitePanel`: the one control besides the squares that takes a drop; only the panel
    // itself does, not its options or its button.
    SquareDrag(QWidget *form, QWidget *whitePanel);

    // The square's mouse presses, moves and releases are the drag's.
    void watch(QWidget *square) { square->installEventFilter(this); }
    // The picture that follows the mouse; made once the form's other controls are, so that it
    // comes after them among the form's children.
    void makeImage();

signals:
    // Released on a square (the same one for a click).
    void dropped(int source, int target);
    // Released on the White promotion panel.
    void droppedOnWhitePanel(int source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(const QPoint &globalPos);

    QWidget *m_form;
    QWidget *m_whitePanel;
    QLabel *m_image = nullptr;
    int m_source = -1;
    QPoint m_pressPos;
    bool m_moved = false;
};
