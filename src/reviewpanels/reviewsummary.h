#pragma once

#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
struct Review;

// Above the evaluation graph: each side's accuracy and its counts of inaccuracies, mistakes and
// blunders, each count a button that steps to the side's first such move, and the engine and
// node limit the review used. Hidden while no review is shown.
class ReviewSummary : public QWidget {
    Q_OBJECT
public:
    explicit ReviewSummary(QWidget *parent = nullptr);

    // The review to sum up (null: none); it belongs to the caller.
    void setReview(const Review *review);
    // The review judged more: the figures are made again soon, not for every move.
    void changed();
    // Made again now.
    void refresh();

signals:
    // A count was chosen: step to this move.
    void stepRequested(int ply);

private:
    const Review *m_review = nullptr;
    std::array<QLabel *, 2> m_accuracy{};
    std::array<std::array<QPushButton *, 3>, 2> m_counts{}; // by side, then inaccuracy, mistake, blunder
    QLabel *m_engine = nullptr;
    QTimer m_later;
};
