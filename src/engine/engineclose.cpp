#include "engineprocess.h"

#include "processgroup.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <csignal>

// How an engine is ended: told to quit, then its process group ended after bounded waits. Several
// engines are ended side by side, so that the waits do not add up.

void EngineProcess::close()
{
    closeAll({this});
}

bool EngineProcess::tellQuit()
{
    m_timer.stop();
    const State was = m_state;
    m_state = State::None;
    if (m_process.state() == QProcess::NotRunning || was == State::Starting || was == State::Failed)
        return false;
    if (was == State::Searching || was == State::Analysing)
        send("stop");
    send("quit");
    return true;
}

void EngineProcess::closeAll(const std::vector<EngineProcess *> &engines)
{
    // All are told first and waited for together, so that closing several engines costs one
    // bound, not one each.
    std::vector<EngineProcess *> told;
    int quitMs = 0;
    for (EngineProcess *engine : engines) {
        quitMs = std::max(quitMs, engine->m_timeouts.quitMs);
        if (engine->tellQuit())
            told.push_back(engine);
    }
    const QDeadlineTimer quitting(quitMs);
    for (EngineProcess *engine : told)
        engine->m_process.waitForFinished(int(quitting.remainingTime()));
    endGroups(engines);
}

void EngineProcess::quitLater()
{
    if (!tellQuit()) {
        endGroup();
        deleteLater();
        return;
    }
    connect(&m_process, &QProcess::finished, this, [this] {
        endGroup(); // what it started, if anything
        deleteLater();
    });
    QTimer::singleShot(m_timeouts.quitMs, this, [this] {
        if (m_process.state() != QProcess::NotRunning)
            endGroup();
        deleteLater();
    });
}

void closeEngines(std::vector<std::unique_ptr<EngineProcess>> &engines, QObject *owner, bool now)
{
    std::vector<EngineProcess *> closing;
    for (auto &engine : engines) {
        engine->disconnect(owner);
        closing.push_back(engine.get());
    }
    EngineProcess::closeAll(closing);
    for (auto &engine : engines)
        if (!now)
            engine.release()->deleteLater();
    engines.clear();
}

void EngineProcess::endGroup()
{
    endGroups({this});
}

void EngineProcess::endGroups(const std::vector<EngineProcess *> &engines)
{
    int quitMs = 0;
    for (EngineProcess *engine : engines) {
        quitMs = std::max(quitMs, engine->m_timeouts.quitMs);
        if (engine->m_process.state() == QProcess::NotRunning)
            continue;
        // One still starting has not told us it runs, but its process id is known and not yet
        // waited for, so it names no other process; its group may not be made yet, hence the
        // signal to the process as well.
        if (engine->m_group <= 0)
            engine->m_group = static_cast<pid_t>(engine->m_process.processId());
        processgroup::signal(engine->m_group, SIGTERM);
        if (engine->m_group > 0)
            ::kill(engine->m_group, SIGTERM);
    }
    const QDeadlineTimer terminating(quitMs);
    for (EngineProcess *engine : engines) {
        if (engine->m_process.state() == QProcess::NotRunning ||
            engine->m_process.waitForFinished(int(terminating.remainingTime())))
            continue;
        processgroup::signal(engine->m_group, SIGKILL);
        engine->m_process.kill();
        engine->m_process.waitForFinished(1000);
    }
    // The engines are gone, but what they started may live on in their groups: asked to end,
    // then killed after the same bounded wait. A group's number cannot be given to another group
    // while one of its processes is left, so this reaches nothing else.
    std::vector<pid_t> left;
    for (EngineProcess *engine : engines) {
        if (processgroup::signal(engine->m_group, SIGTERM))
            left.push_back(engine->m_group);
        engine->m_group = 0;
    }
    processgroup::awaitEnd(left, QDeadlineTimer(quitMs));
    for (pid_t group : left)
        processgroup::signal(group, SIGKILL);
}
