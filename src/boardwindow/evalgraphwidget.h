#pragma once

#include <QWidget>

struct Review;

// The evaluation graph under the moves list; a click steps to the move it points at.
class EvalGraphWidget : public QWidget {
    Q_OBJECT
public:
    explicit EvalGraphWidget(QWidget *parent = nullptr);

    // The review to draw (null: none); it belongs to the caller.
    void setReview(const Review *review);
    // The position shown on the board, marked by a line; -1 for none.
    void setCurrent(int position);

signals:
    // A click on the graph: the position after this many moves.
    void positionClicked(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    const Review *m_review = nullptr;
    int m_current = -1;
};
