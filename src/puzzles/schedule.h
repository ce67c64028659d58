#pragma once

#include <QDateTime>

// When a puzzle comes back: SuperMemo's SM-2 (Wozniak, 1990), as the algorithm was published.
// Each answer is graded 0 to 5; a grade under 3 starts the puzzle's repetitions over, a day
// later, its ease factor unchanged; a grade of 3 or more brings it back after 1 day, then 6, then
// the last interval times the ease factor, which starts at 2.5, moves by
// 0.1 - (5 - q) * (0.08 + (5 - q) * 0.02) and never falls under 1.3.
namespace Schedule {

inline constexpr double startEase = 2.5;
inline constexpr double minEase = 1.3;
// Far past any human's practice; keeps the dates in range whatever the grades.
inline constexpr int maxIntervalDays = 36500;

struct State {
    int repetitions = 0; // answers of 3 or more in a row
    int intervalDays = 0;
    double ease = startEase;
    QDateTime due; // invalid: a new puzzle, due at once
};

// A grade from how the puzzle was solved: 5 solved at once with no hint, 4 solved slowly (past
// `slowSeconds`), 3 solved with a hint; 1 failed after a hint, 0 failed outright.
int gradeOf(bool solved, int hints, int seconds, int slowSeconds = 60);

// The state after an answer graded `grade` (0 to 5) at `when`.
State next(const State &state, int grade, const QDateTime &when);

} // namespace Schedule
