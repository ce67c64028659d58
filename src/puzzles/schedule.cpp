#include "schedule.h"

#include <algorithm>
#include <cmath>

namespace Schedule {

int gradeOf(bool solved, int hints, int seconds, int slowSeconds)
{
    if (!solved)
        return hints > 0 ? 1 : 0;
    if (hints > 0)
        return 3;
    return seconds > slowSeconds ? 4 : 5;
}

State next(const State &state, int grade, const QDateTime &when)
{
    const int q = std::clamp(grade, 0, 5);
    State out = state;
    if (q < 3) {
        // "Start repetitions for the item from the beginning without changing the E-Factor."
        out.repetitions = 0;
        out.intervalDays = 1;
        out.due = when.addDays(out.intervalDays);
        return out;
    }
    // Step 5, then step 3: the grade moves the ease factor, and the next interval is the last
    // one times the ease factor as it now stands.
    out.ease = std::max(minEase, state.ease + (0.1 - (5 - q) * (0.08 + (5 - q) * 0.02)));
    out.intervalDays =
        state.repetitions == 0 ? 1
        : state.repetitions == 1
            ? 6
            : static_cast<int>(std::lround(std::min<double>(state.intervalDays * out.ease, maxIntervalDays)));
    out.intervalDays = std::clamp(out.intervalDays, 1, maxIntervalDays);
    ++out.repetitions;
    out.due = when.addDays(out.intervalDays);
    return out;
}

} // namespace Schedule
