/*
 * Keeps chess time by arithmetic on clock readings. The time stored for each side is right as of
 * the last settling, which charges what has passed since then to the running side; queries
 * subtract that span without storing it. Starting, moving, waiting and stopping therefore settle
 * before they change the side or the running state, or the elapsed time would be charged to the
 * wrong side or lost.
 */
#include "gameclock.h"

#include <QString>

#include <algorithm>

GameClock::GameClock(qint64 baseMs, qint64 incrementMs, Now now)
    : m_base(std::max<qint64>(0, baseMs)), m_increment(std::max<qint64>(0, incrementMs)),
      m_now(std::move(now)), m_left{m_base, m_base}
{
}

void GameClock::settle()
{
    if (!m_running)
        return;
    const qint64 now = m_now();
    m_left[m_side] -= now - m_since;
    m_since = now;
}

void GameClock::start(chess::Color side)
{
    settle();
    m_side = side;
    m_running = true;
    m_since = m_now();
}

void GameClock::moved()
{
    settle();
    if (timed())
        m_left[m_side] += m_increment;
    start(chess::opposite(m_side));
}

void GameClock::stop()
{
    settle();
    m_running = false;
}

qint64 GameClock::remaining(chess::Color side) const
{
    qint64 left = m_left[side];
    if (m_running && side == m_side)
        left -= m_now() - m_since;
    // Settling can leave a stored time below zero; the floor is applied here.
    return std::max<qint64>(0, left);
}

qint64 GameClock::untilShownChange() const
{
    if (!m_running || !timed())
        return -1;
    const qint64 left = remaining(m_side);
    if (left <= 0)
        return 0;
    const qint64 step = left <= 10000 ? 100 : 1000;
    // With 12,340 ms left the step is 1,000 and the answer 340. An exact multiple gives a whole
    // step, so 0 is kept for a time that is up.
    const qint64 into = left % step;
    return into == 0 ? step : into;
}

GameClock::Times GameClock::times() const
{
    return {remaining(chess::White), remaining(chess::Black)};
}

void GameClock::waitFor(chess::Color side)
{
    settle();
    m_running = false;
    m_side = side;
}

QString GameClock::shown(qint64 ms)
{
    ms = std::max<qint64>(0, ms);
    if (ms < 10000) // tenths, rounded down: 0.0 only when the time is up
        return QStringLiteral("0:0%1.%2").arg(ms / 1000).arg(ms / 100 % 10);
    const qint64 seconds = ms / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString GameClock::timeControlTag() const
{
    if (!timed())
        return QStringLiteral("-");
    return QStringLiteral("%1+%2").arg(m_base / 1000).arg(m_increment / 1000);
}
