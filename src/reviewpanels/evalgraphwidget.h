#pragma once

#include <QWidget>

struct Review;

// The evaluation graph under the moves list. A click steps to the move it points at; with the
// keyboard focus, Left and Right step a move, Home and End to the start and the end. Its
// accessible description says the evaluation where the board stands.
class EvalGraphWidget : public QWidget {
    Q_OBJECT
public:
    explicit EvalGraphWidget(QWidget *parent = nullptr);

    // The review to draw (null: none); it belongs to the caller.
    void setReview(const Review *review);
    // The position shown on the board, marked by a line; -1 for none.
    void setCurrent(int position);
    // The review knows more: drawn and described anew.
    void changed();

signals:
    // A click or a key on the graph: the position after this many moves.
    void positionClicked(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void describe();

    const Review *m_review = nullptr;
    int m_current = -1;
};
