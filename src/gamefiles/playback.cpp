/*
 * Plays a record file on the shared board: play() waits, reads one record, applies it, shows the
 * two squares it touched and starts over. The waits run a nested event loop, so stop() and
 * pauseOrContinue() are called from inside play()'s own wait, on the same thread. They reach it
 * through stopRequested, the delays and m_file, which is why play() tests these again after each
 * wait.
 */
#include "playback.h"

#include "appcontext.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/recording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The wait never spins: between two checks it sleeps until an event comes or this many
// milliseconds pass.
constexpr int checkIntervalMs = 20;

bool pumpEvents(int maxMs)
{
    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    timer.start(maxMs);
    loop.exec();
    // Nothing else quits this loop: ending early means the application is quitting.
    return timedOut;
}

} // namespace

Playback::Playback(AppContext &context) : m_context(context)
{
    // The clock function owns its timer, so the timer lives as long as any copy of the function
    // does.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock = [timer] { return timer->nsecsElapsed() / 1e9; };
    pump = pumpEvents;
}

// Defined here because the header only declares QFile and MoveRecords::Reader, and deleting them
// needs their full types.
Playback::~Playback() = default;

bool Playback::waitSeconds(const double &delay)
{
    const double start = clock();
    for (;;) {
        // The start stays fixed while `delay` is a reference read on each pass, so a delay set to
        // 0 by an event ends the wait at the next check.
        const double remaining = start + delay - clock();
        if (remaining <= 0)
            return true;
        // A delay of 0.05 s is slept in steps of about 20, 20 and 10 ms. The smaller value is
        // picked before the cast, so a huge delay cannot overflow the int.
        const int ms = static_cast<int>(std::min<double>(checkIntervalMs, std::ceil(remaining * 1000)));
        if (!pump(std::max(ms, 1)))
            return false;
    }
}

double Playback::delayFromText(const QString &text)
{
    // Only the leading number counts: "1.5 sec" gives 1.5, "1e3" gives 1, and "-2" or "abc" gives
    // 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch match = leading.match(text);
    const double value = match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    return value > 0 ? value : 0.0;
}

void Playback::play(const QString &comboText, int position, const QString &delayText)
{
    Module1 &state = m_context.state;
    // This comes before anything is set, because the shared values below belong to the playback
    // that is running.
    if (m_running)
        return; // one playback at a time; the running one keeps its file and its place
    state.stopRequested = false;
    state.playbackFileName = Recording::recordFileNameFor(position);
    if (comboText == QLatin1String("Select Game")) {
        m_context.boxes.inform(QStringLiteral("You must select s Game to Continue"));
        return;
    }
    if (!m_context.boxes.ask(QStringLiteral("This will play the content of \r\n\r\n") + QString(15, u' ') + comboText +
                             QStringLiteral("\r\n\r\nDo you really want to continue?"))) {
        m_context.boxes.inform(QStringLiteral("The Play Mode has been cancelled."));
        return;
    }
    state.playbackDelay = delayFromText(delayText);

    ProgramFolder::Problem problem;
    m_file = m_context.folder.openForReading(state.playbackFileName, &problem);
    // A missing file is no refusal: it falls through to the message for a slot without a game.
    if (!m_file && problem != ProgramFolder::Problem::Missing) {
        m_context.reportRefused(state.playbackFileName, problem);
        return;
    }
    if (!m_file || m_file->size() < 5) {
        m_context.boxes.inform(QStringLiteral("There is no game to play"));
        m_file.reset();
        return;
    }

    m_running = true;
    m_reader = std::make_unique<MoveRecords::Reader>(*m_file);
    int move = 0;
    while (m_file && !m_reader->atEnd()) {
        // The wait has to come first in this test: stop() may have freed the file and the reader
        // during it, and m_reader->next would then use a null pointer.
        if (!waitSeconds(state.playbackDelay) || state.stopRequested || !m_file)
            break;
        MoveRecord record;
        ++move;
        const MoveRecords::ReadResult read = m_reader->next(record);
        if (read == MoveRecords::ReadResult::End)
            break;
        if (read == MoveRecords::ReadResult::Damaged) {
            const QString name = state.playbackFileName;
            // The file is closed and the playback ended before the box opens. `move` was counted
            // up before the read, so damage after 12 good records is reported at move 13.
            finish();
            m_context.boxes.inform(QStringLiteral("The game file %1 is damaged at move %2. The moves before it have "
                                                  "been played.")
                                       .arg(name)
                                       .arg(move));
            return;
        }
        MoveRecords::apply(record, state);
        state.lastMover = state.board[record.toSquare].side;
        // The board window may have been closed, or opened anew, during the wait.
        if (m_context.view) {
            m_context.view->showSquare(record.fromSquare, state.board[record.fromSquare].imageName);
            m_context.view->showSquare(record.toSquare, state.board[record.toSquare].imageName);
            m_context.view->playbackAt(move);
        }
    }
    finish();
}

void Playback::finish()
{
    // The reader works on the file by reference, so it goes first.
    m_reader.reset();
    m_file.reset();
    m_running = false;
}

void Playback::pauseOrContinue()
{
    Module1 &state = m_context.state;
    state.pauseDelay = 180;
    state.pauseCount += 1;
    // The first press waits here for up to 180 seconds, which holds up the play() beneath it. The
    // second press arrives inside that wait and sets pauseDelay to 0, so the first one returns and
    // play goes on.
    if (state.pauseCount < 2) {
        waitSeconds(state.pauseDelay);
        return;
    }
    state.pauseCount = 0;
    state.pauseDelay = 0;
}

void Playback::stop()
{
    // m_running is left set, so a new play() is refused until the stopped one has left its loop
    // and called finish().
    m_context.state.stopRequested = true;
    // The playback itself ends after its wait; its reader goes with the file it reads.
    m_reader.reset();
    m_file.reset();
    m_context.boxes.inform(QStringLiteral("The Game has been stopped"));
}
