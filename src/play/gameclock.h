#pragma once

#include "chess/position.h"

#include <QtGlobal>

#include <functional>

// Two chess clocks: minutes for the game and seconds added after each move (Fischer), one side's
// running at a time. It reads a monotonic clock only when asked, so nothing ticks while the
// player thinks: the window asks when it draws. Without a time control it keeps no time.
class GameClock {
public:
    using Now = std::function<qint64()>; // milliseconds, never going back
    GameClock(qint64 baseMs, qint64 incrementMs, Now now);

    bool timed() const { return m_base > 0; }
    qint64 baseMs() const { return m_base; }
    qint64 incrementMs() const { return m_increment; }

    // Starts `side`'s clock; the other stops.
    void start(chess::Color side);
    // `side` is to move, but no clock runs: a game's clocks start with its first move.
    void waitFor(chess::Color side);
    // The side that was running has moved: its increment is added and the other side's starts.
    void moved();
    void stop();
    bool running() const { return m_running; }
    chess::Color side() const { return m_side; }

    // What a side has left now, never below 0.
    qint64 remaining(chess::Color side) const;
    // The running side's time is up.
    bool flagFell() const { return m_running && timed() && remaining(m_side) <= 0; }
    // How long until the running side's time, as "m:ss" (or "s.t" under ten seconds) shows it,
    // next changes: what the window waits before it draws the clock again.
    qint64 untilShownChange() const;

    // Both sides' times, as an engine is told them.
    struct Times {
        qint64 white = 0;
        qint64 black = 0;
    };
    Times times() const;

    // "4:59", "0:09.8": what a clock of `ms` shows.
    static QString shown(qint64 ms);
    // The PGN TimeControl tag: "300+3", "-" without one.
    QString timeControlTag() const;

private:
    void settle();

    qint64 m_base;
    qint64 m_increment;
    Now m_now;
    qint64 m_left[2];
    bool m_running = false;
    chess::Color m_side = chess::White;
    qint64 m_since = 0; // when the running side's clock last settled
};
