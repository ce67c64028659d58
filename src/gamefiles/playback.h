#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QFile;
namespace MoveRecords {
class Reader;
}
struct AppContext;

// Plays a recorded game back move by move, on the one user-interface thread: its waits let every
// other command run to its end in between, and pausing and stopping work through the shared
// values those waits read.
class Playback : public QObject {
    Q_OBJECT
public:
    explicit Playback(AppContext &context);
    ~Playback() override;

    // Seconds on a monotonic clock; tests replace it.
    std::function<double()> clock;
    // Lets events run for at most the given milliseconds, waking at once for any event; returns
    // false when the application is quitting. Tests replace it.
    std::function<bool(int)> pump;

    // Waits until `delay` seconds (read afresh at every check) have passed since the call.
    // A delay of 0 or less returns at once without letting any event run. Returns false when the
    // application is quitting.
    bool waitSeconds(const double &delay);

    bool running() const { return m_running; }

    // The delay box's text as a number of seconds: its leading number, 0 when there is none,
    // and never less than 0.
    static double delayFromText(const QString &text);

    // "Play ": the game list's text and position, and the delay box's text.
    void play(const QString &comboText, int position, const QString &delayText);
    // "Pause/Continue".
    void pauseOrContinue();
    // "Stop Play".
    void stop();

private:
    void finish();

    AppContext &m_context;
    std::unique_ptr<QFile> m_file;                 // the file being played, open from start to end
    std::unique_ptr<MoveRecords::Reader> m_reader; // its records, a block at a time
    bool m_running = false;
};
