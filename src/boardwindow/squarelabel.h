#pragma once

#include <QLabel>
#include <QPainter>

// One square control of the board window, Picture1(index).
class SquareLabel : public QLabel {
    Q_OBJECT
public:
    SquareLabel(int index, QWidget *parent) : QLabel(parent), m_index(index)
    {
        setObjectName(QStringLiteral("Picture1(%1)").arg(index));
        setScaledContents(true);
        setTextFormat(Qt::PlainText);
    }
    int index() const { return m_index; }
    // The name of the picture last loaded into the square, empty after it was cleared.
    const QString &shownPicture() const { return m_shownPicture; }
    void setShownPicture(const QString &name) { m_shownPicture = name; }
    // One of the last move's two squares: outlined.
    void setLastMove(bool on)
    {
        if (m_lastMove == on)
            return;
        m_lastMove = on;
        update();
    }
    bool lastMove() const { return m_lastMove; }

protected:
    // The keyboard's place on the board: a frame on the square with the focus, a thicker one on a
    // piece picked up with Space; and the last move's outline.
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        const bool pickedUp = property("pickedUp").toBool();
        if (m_lastMove) {
            // Orange reads on the black and on the blue squares, and is neither piece's colour;
            // inside the square, so that its picture's edge is the same.
            QPainter painter(this);
            painter.setPen(QPen(QColor(255, 140, 0), 3));
            painter.drawRect(rect().adjusted(4, 4, -5, -5));
        }
        if (!hasFocus() && !pickedUp)
            return;
        QPainter painter(this);
        painter.setPen(QPen(pickedUp ? QColor(255, 64, 64) : QColor(0, 255, 255), pickedUp ? 4 : 2));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QLabel::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLabel::focusOutEvent(event);
        update();
    }

private:
    int m_index;
    QString m_shownPicture;
    bool m_lastMove = false;
};
