/*
 * Drives one UCI engine as a child process through a state machine whose current state decides how
 * a line of output is read. Commands leave through send(); output comes back through readOutput(),
 * which cuts it into lines for handleLine(). A request is only stored at first: the state goes
 * from Idle to Preparing, and begin() sends the position and the go command once the engine has
 * answered. One timer bounds the waiting steps, and a failed start, an unexpected exit and a
 * timeout all end in fail(). start() must come first, and requests are taken only once the state
 * is Idle.
 */
#include "engineprocess.h"

#include "chess/plaintext.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A line longer than this is no UCI line: it is dropped, so that no engine can make us hold
// more than this of its output.
constexpr qsizetype maxLineBytes = 64 * 1024;

// Three significant digits without trailing zeros: 10000 gives "10", 1500 gives "1.5".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

} // namespace

EngineProcess::EngineProcess(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &EngineProcess::timedOut);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // The engine leads a process group of its own, so that whatever it starts can be ended with
    // it; and it dies with the program, also when the program is killed and cannot quit it.
    m_process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    // After setsid() the child's process id is also its group's id, so the id known here names the
    // whole group.
    connect(&m_process, &QProcess::started, this, [this] { m_group = static_cast<pid_t>(m_process.processId()); });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &EngineProcess::readOutput);
    // Only a failed start is handled here, as QProcess emits no finished() for it; a crash is
    // reported through finished() below.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("The chess engine %1 could not be started (%2). Install Stockfish with: sudo apt "
                                "install stockfish")
                     .arg(m_program, m_process.errorString()));
    });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_state == State::None || m_state == State::Failed)
            return;
        fail(status == QProcess::CrashExit
                 ? QStringLiteral("The chess engine %1 stopped unexpectedly (it crashed).").arg(m_program)
                 : QStringLiteral("The chess engine %1 stopped unexpectedly (exit status %2).")
                       .arg(m_program)
                       .arg(code));
    });
}

EngineProcess::~EngineProcess()
{
    close();
}

// Trims before it cuts, so leading blanks use up none of the allowed length. A name of blanks
// alone comes out empty, which handleLine() replaces with the program's file name.
QString EngineProcess::plainName(const QByteArray &name)
{
    const std::string text =
        chess::plainText(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    QString plain = QString::fromStdString(text).trimmed();
    if (plain.size() > maxNameChars)
        plain.truncate(maxNameChars);
    return plain;
}

// A slash makes the request a path, taken as it is and never looked up; a relative one is resolved
// against the current directory. A bare name is tried on the PATH first, so an engine there wins
// over one in /usr/games.
QString EngineProcess::find(const QString &requested)
{
    if (requested.contains(u'/')) {
        const QFileInfo file(requested);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    QString found = QStandardPaths::findExecutable(requested);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(requested, {QStringLiteral("/usr/games")});
    return found;
}

QString EngineProcess::missingMessage(const QString &requested)
{
    // A path that names something, just not a program, is said as what it is.
    if (requested.contains(u'/')) {
        const QFileInfo file(requested);
        // Tested before the next case, which a folder would match too. A path where nothing exists
        // passes all three tests and gets the general message at the end.
        if (file.isDir())
            return QStringLiteral("The chess engine \"%1\" is a folder, not a program.").arg(requested);
        if (file.exists() && !file.isFile())
            return QStringLiteral("The chess engine \"%1\" is not an ordinary file (a pipe, socket or device).")
                .arg(requested);
        if (file.isFile() && !file.isExecutable())
            return QStringLiteral("The chess engine \"%1\" is not a program that may be run (it lacks the execute "
                                  "permission: chmod +x it).")
                .arg(requested);
    }
    return QStringLiteral("No chess engine \"%1\" was found (on the PATH or in /usr/games). Install Stockfish with: "
                          "sudo apt install stockfish")
        .arg(requested);
}

void EngineProcess::start(const QString &program, int hashMb)
{
    m_program = program;
    m_hashMb = hashMb;
    m_name.clear();
    m_buffer.clear();
    m_options.clear();
    // Set before the process starts: fail() ignores the state None, so an error reported from
    // within start() would otherwise be lost.
    expect(State::Starting, m_timeouts.startMs);
    m_process.start(program, {});
    if (m_state == State::Starting)
        send("uci");
}

void EngineProcess::search(const QString &fen, qint64 nodes, int lines)
{
    if (m_state != State::Idle)
        return;
    m_latest.clear();
    // 0 lines become 1, and 20 become maxLines, 8.
    m_lines = std::clamp(lines, 1, maxLines);
    m_position = "position fen " + fen.toLatin1();
    m_go = "go nodes " + QByteArray::number(nodes);
    m_searchMs = m_timeouts.searchMs;
    send("setoption name MultiPV value " + QByteArray::number(m_lines));
    // Sent before "isready", so that the readyok also says the engine is done with clearing what
    // it learnt.
    send("ucinewgame");
    send("isready");
    // Left true from an earlier request, it would let the next line of any kind start the search
    // before the new readyok.
    m_readySeen = false;
    expect(State::Preparing, m_timeouts.readyMs);
}

void EngineProcess::analyse(const QString &fen, int lines)
{
    // stop() leaves the state Idle at once, so the new position can be prepared while the old
    // analysis's bestmove is still on its way.
    if (m_state == State::Analysing)
        stop();
    if (m_state != State::Idle)
        return;
    m_latest.clear();
    m_lines = std::clamp(lines, 1, maxLines);
    m_position = "position fen " + fen.toLatin1();
    m_go = "go infinite";
    send("setoption name MultiPV value " + QByteArray::number(m_lines));
    send("isready");
    m_readySeen = false;
    expect(State::Preparing, m_timeouts.readyMs);
}

void EngineProcess::think(const QByteArray &position, const QByteArray &go, int searchMs)
{
    if (m_state != State::Idle)
        return;
    m_latest.clear();
    // Info lines with a multipv above 1 are then left out of the result.
    m_lines = 1;
    m_position = "position " + position;
    m_go = "go " + go;
    m_searchMs = searchMs;
    send("isready");
    m_readySeen = false;
    expect(State::Preparing, m_timeouts.readyMs);
}

// The state and the timer stay as they are, so the bestmove must still come within the search's
// original time.
void EngineProcess::hurry()
{
    if (m_state == State::Searching)
        send("stop");
}

void EngineProcess::newGame()
{
    if (m_state == State::Idle)
        send("ucinewgame");
}

// The pointer leads into m_options and holds until the next start(), which clears the map.
const EngineProcess::Option *EngineProcess::option(const QByteArray &name) const
{
    const auto it = m_options.find(name);
    return it == m_options.end() ? nullptr : &it->second;
}

// The value is sent as given; keeping it within the range option() reports is up to the caller.
void EngineProcess::setOption(const QByteArray &name, const QByteArray &value)
{
    if (m_state == State::Idle && m_options.count(name))
        send("setoption name " + name + " value " + value);
}

void EngineProcess::readOption(const QByteArray &line)
{
    // "option name Skill Level type spin default 20 min 0 max 20": a name may hold blanks.
    const qsizetype typeAt = line.indexOf(" type ");
    // 12 is the length of "option name ". The test catches both a missing type (-1) and an empty
    // name, as in "option name type spin", where the match is at 11.
    if (typeAt < 12 || m_options.size() >= maxOptions)
        return;
    Option option;
    const QList<QByteArray> words = line.mid(typeAt + 6).split(' ');
    option.type = words.value(0);
    // Looks at each word with the one after it. For "spin default 20 min 0 max 20" the pairs "min
    // 0" and "max 20" set the range, and "default 20" is passed over.
    for (qsizetype i = 1; i + 1 < words.size(); ++i) {
        bool ok = false;
        const int value = words[i + 1].toInt(&ok);
        if (ok && words[i] == "min")
            option.min = value;
        else if (ok && words[i] == "max")
            option.max = value;
    }
    // A check is offered without min and max, so its range is set here.
    if (option.type == "check")
        option.max = 1;
    m_options[line.mid(12, typeAt - 12)] = option;
}

void EngineProcess::stop()
{
    if (m_state == State::Preparing) {
        // Nothing was started yet; a readyok still to come finds the engine idle and is dropped.
        m_state = State::Idle;
        m_timer.stop();
        return;
    }
    if (m_state != State::Analysing && m_state != State::Searching)
        return;
    // The bestmove that ends the stopped search is read and dropped on arrival; the engine takes
    // the next command after it, as UCI asks.
    send("stop");
    // Until that bestmove is read, Preparing does not begin the next search, which would otherwise
    // take the old move for its own answer.
    m_discardBestMove = true;
    m_state = State::Idle;
    m_timer.stop();
}

void EngineProcess::send(const QByteArray &line)
{
    // While the process starts, QProcess keeps what is written and sends it once it runs.
    if (m_process.state() != QProcess::NotRunning)
        m_process.write(line + '\n');
}

// Starting the timer again replaces the deadline of the step before, so only the current state's
// deadline runs.
void EngineProcess::expect(State state, int ms)
{
    m_state = state;
    m_timer.start(ms);
}

// Output arrives in pieces that may end inside a line. From "readyok\nbest" the first line is
// handled, and "best" stays in m_buffer until its end arrives.
void EngineProcess::readOutput()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype end; (end = m_buffer.indexOf('\n', start)) >= 0; start = end + 1) {
        handleLine(m_buffer.mid(start, end - start));
        // A handled line may have led to a failure, after which the remaining lines no longer
        // count.
        if (m_state == State::None || m_state == State::Failed)
            return;
    }
    m_buffer.remove(0, start);
    if (m_buffer.size() > maxLineBytes)
        m_buffer.clear();
}

void EngineProcess::handleLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line.size() > maxLineBytes || line.isEmpty())
        return;
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    switch (m_state) {
    case State::Starting:
        if (line.startsWith("id name "))
            m_name = plainName(line.mid(8));
        else if (line.startsWith("option name "))
            readOption(line);
        if (line == "uciok") {
            if (m_name.isEmpty())
                m_name = QFileInfo(m_program).fileName();
            send("setoption name Threads value 1");
            send("setoption name Hash value " + QByteArray::number(m_hashMb));
            // Its readyok comes after both options were read, so ready() is not emitted before the
            // engine has dealt with them.
            send("isready");
            expect(State::Configuring, m_timeouts.readyMs);
        }
        break;
    case State::Configuring:
        if (line == "readyok") {
            // Idle before the signal, so that a receiver may ask for a search from within ready().
            m_state = State::Idle;
            m_timer.stop();
            emit ready();
        }
        break;
    case State::Preparing:
        // A stopped analysis ends in a bestmove that may come before or after the readyok.
        if (line == "readyok")
            m_readySeen = true;
        else if (m_discardBestMove && chess::uci::parseBestMove(text))
            m_discardBestMove = false;
        if (m_readySeen && !m_discardBestMove)
            begin();
        break;
    case State::Searching:
        if (const auto info = chess::uci::parseInfo(text)) {
            // A line past those asked for is no answer to this search.
            if (info->multipv >= 1 && info->multipv <= m_lines)
                m_latest[info->multipv] = *info;
        } else if (const auto best = chess::uci::parseBestMove(text)) {
            m_timer.stop();
            // Idle before searched() is emitted, so that a receiver can ask for the next search at
            // once. That clears m_latest, but the result is a copy of its own.
            m_state = State::Idle;
            Result result;
            if (const auto it = m_latest.find(1); it != m_latest.end()) {
                result.score = it->second.score;
                result.pv = it->second.pv;
                result.depth = it->second.depth;
            }
            result.bestMove = *best;
            for (int line = 2; line <= m_lines; ++line)
                if (const auto it = m_latest.find(line); it != m_latest.end())
                    result.others.push_back(it->second);
            emit searched(result);
        }
        break;
    case State::Analysing:
        if (const auto info = chess::uci::parseInfo(text); info && info->multipv <= m_lines)
            emit analysed(*info);
        break;
    case State::Idle:
        if (m_discardBestMove && chess::uci::parseBestMove(text))
            m_discardBestMove = false;
        break;
    default:
        break;
    }
}

void EngineProcess::begin()
{
    send(m_position);
    send(m_go);
    // An analysis has no end of its own and so no deadline; the one still running from Preparing
    // is stopped.
    if (m_go == "go infinite") {
        m_state = State::Analysing;
        m_timer.stop();
    } else {
        expect(State::Searching, m_searchMs);
    }
}

void EngineProcess::timedOut()
{
    QString step;
    int ms = 0;
    switch (m_state) {
    case State::Starting:
        step = QStringLiteral("did not answer \"uci\"");
        ms = m_timeouts.startMs;
        break;
    case State::Configuring:
    case State::Preparing:
        step = QStringLiteral("did not answer \"isready\"");
        ms = m_timeouts.readyMs;
        break;
    case State::Searching:
        // Asked to stop first; the search's result is not used, since a search cut short by time
        // would not be the same the next time.
        send("stop");
        step = QStringLiteral("did not finish a search");
        ms = m_searchMs;
        break;
    default:
        return;
    }
    // The three texts are put in by one arg() call, so a "%2" within the program's path is not
    // taken for a placeholder.
    fail(QStringLiteral("The chess engine %1 %2 within %3 seconds and was stopped.").arg(m_program, step, seconds(ms)));
}

// Only the first failure is reported. The state is Failed before the group is ended, so the exit
// this causes is not announced as a second one.
void EngineProcess::fail(const QString &message)
{
    if (m_state == State::Failed || m_state == State::None)
        return;
    m_timer.stop();
    m_state = State::Failed;
    endGroup();
    emit failed(message);
}
