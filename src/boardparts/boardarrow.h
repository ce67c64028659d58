#pragma once

#include <QWidget>

// An arrow over the board from one square to another: the engine's best move in the position
// shown. It lets every click through to the squares beneath it.
class BoardArrow : public QWidget {
    Q_OBJECT
public:
    explicit BoardArrow(QWidget *parent);

    // Points from the centre of one square's rectangle to another's (in the parent's
    // coordinates); hidden by clear().
    void point(const QRect &from, const QRect &to);
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF m_from, m_to;
};
