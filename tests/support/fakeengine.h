#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <unistd.h>

// The scripted UCI engine of the tests (tests/review/fakeuci.py) in one of its modes, as a
// program of its own in `dir`: what a real engine does rarely, on demand.
inline QString fakeEngine(const QTemporaryDir &dir, const QString &mode)
{
    const QString path = dir.filePath(QStringLiteral("fake-") + mode);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the fake engine");
    file.write("#!/bin/sh\nFAKEUCI_MOVES='" KNIGHTQUILL_LEGAL_MOVES "' exec python3 '" KNIGHTQUILL_FAKE_UCI "' " +
               mode.toLatin1() + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The processes the fake engines started, from the file they write their ids to.
inline QList<qint64> startedEngines(const QString &pids)
{
    QFile file(pids);
    QList<qint64> out;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                out.append(line.toLongLong());
    return out;
}

inline bool gone(qint64 pid)
{
    // A process that ended and was waited for is no more; one still running answers signal 0.
    // An engine's orphaned child is waited for by whoever adopted it, perhaps not at once: a
    // zombie has ended too.
    for (int i = 0; i < 300; ++i) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            if (close > 0 && text.mid(close + 2, 1) == "Z")
                return true;
        }
        QTest::qWait(10);
    }
    return false;
}
