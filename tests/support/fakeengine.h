#pragma once

#include <QFile>
#include <QTemporaryDir>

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
