/*
 * Lays out one column for each side, with the accuracy in row 0 and three count buttons in rows 1
 * to 3, and the engine line across row 4. The widgets are made once, and refresh() rewrites their
 * texts from the review given to setReview(). That call refreshes at once, while changed() goes
 * through a timer. The review is held by pointer and read again at later refreshes and clicks, so
 * the caller must set null or another review before destroying it.
 */
#include "reviewsummary.h"

#include "review/review.h"
#include "review/reviewwords.h"
#include "widgets/twips.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// This order is shared by the button rows, the second index of m_counts and the numbers in
// refresh(); changed here alone, it would put counts beside the wrong words.
constexpr Judgement::Mark marks[] = {Judgement::Mark::Inaccuracy, Judgement::Mark::Mistake, Judgement::Mark::Blunder};
constexpr chess::Color sides[] = {chess::White, chess::Black};

// Black is called Yellow in what the player reads. In lower case the name also begins the object
// names, such as yellowAccuracy.
QString sideName(int side)
{
    return side == 0 ? QStringLiteral("White") : QStringLiteral("Yellow");
}

} // namespace

ReviewSummary::ReviewSummary(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewSummary"));
    setAccessibleName(QStringLiteral("Review summary"));
    setFont(plainFont());
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    for (int side = 0; side < 2; ++side) {
        QLabel *accuracy = m_accuracy[static_cast<std::size_t>(side)] = new QLabel(this);
        accuracy->setObjectName(sideName(side).toLower() + QStringLiteral("Accuracy"));
        accuracy->setTextFormat(Qt::PlainText);
        QFont bold = accuracy->font();
        bold.setBold(true);
        accuracy->setFont(bold);
        grid->addWidget(accuracy, 0, side);
        for (int m = 0; m < 3; ++m) {
            auto *button = new QPushButton(this);
            button->setObjectName(sideName(side).toLower() + QString::fromLatin1(Judgement::word(marks[m])));
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left; padding: 1px 4px;"));
            button->setCursor(Qt::PointingHandCursor);
            m_counts[static_cast<std::size_t>(side)][static_cast<std::size_t>(m)] = button;
            grid->addWidget(button, 1 + m, side);
            // The review is looked up at the click, not captured, so buttons made once serve
            // whichever review is shown by then.
            connect(button, &QPushButton::clicked, this, [this, side, m] {
                if (!m_review)
                    return;
                const int ply = m_review->firstMarked(sides[side], marks[m]);
                if (ply >= 0)
                    emit stepRequested(ply);
            });
        }
    }
    m_engine = new QLabel(this);
    m_engine->setObjectName(QStringLiteral("reviewEngine"));
    m_engine->setTextFormat(Qt::PlainText);
    grid->addWidget(m_engine, 4, 0, 1, 2);
    // Row 5 is empty and takes the spare height, which keeps the rows above together.
    grid->setRowStretch(5, 1);
    // A long review judges many moves a second: the figures, counted over the whole game, are
    // made again a few times a second at most.
    m_later.setSingleShot(true);
    m_later.setInterval(250);
    connect(&m_later, &QTimer::timeout, this, &ReviewSummary::refresh);
    hide();
}

void ReviewSummary::setReview(const Review *review)
{
    m_review = review;
    // A refresh still waiting would only repeat the one made next.
    m_later.stop();
    refresh();
}

void ReviewSummary::changed()
{
    // A running timer is not started again, for then moves judged faster than every 250 ms would
    // put the refresh off without end. Calls at 0, 100 and 200 ms give one refresh at about 250
    // ms, which covers all three.
    if (!m_later.isActive())
        m_later.start();
}

void ReviewSummary::refresh()
{
    setVisible(m_review != nullptr);
    if (!m_review)
        return;
    for (int side = 0; side < 2; ++side) {
        const std::optional<double> accuracy = m_review->accuracy(sides[side]);
        // An accuracy of 87.6 shows as "White: 88 %"; without a value the line reads "White: not
        // judged", with no percent sign.
        const QString figure = accuracy ? QString::number(std::lround(*accuracy)) : QStringLiteral("not judged");
        QLabel *label = m_accuracy[static_cast<std::size_t>(side)];
        label->setText(sideName(side) + QStringLiteral(": ") + figure + (accuracy ? QStringLiteral(" %") : QString()));
        // Heard as the summary says it.
        label->setAccessibleName(sideName(side) + QStringLiteral(": accuracy ") + figure);
        const Review::Counts counts = m_review->counts(sides[side]);
        const int numbers[] = {counts.inaccuracies, counts.mistakes, counts.blunders};
        for (int m = 0; m < 3; ++m) {
            QPushButton *button = m_counts[static_cast<std::size_t>(side)][static_cast<std::size_t>(m)];
            const QString text = ReviewWords::counted(numbers[m], marks[m]);
            button->setText(text);
            // With a count of zero there is no first move to step to. The description and the tool
            // tip are cleared too, as the button may still carry those of an earlier count.
            button->setEnabled(numbers[m] > 0);
            button->setAccessibleName(sideName(side) + QStringLiteral(": ") + text);
            button->setAccessibleDescription(numbers[m] > 0 ? QStringLiteral("Steps to the first") : QString());
            button->setToolTip(numbers[m] > 0 ? QStringLiteral("Step to %1's first %2")
                                                    .arg(sideName(side), QLatin1String(Judgement::word(marks[m])))
                                              : QString());
        }
    }
    m_engine->setText(ReviewWords::engineLine(*m_review));
    setAccessibleDescription(ReviewWords::summary(*m_review) + QStringLiteral(". ") +
                             ReviewWords::engineLine(*m_review));
}
