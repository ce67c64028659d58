#pragma once

// The PGN judges nobody here wrote: pgn-extract, which checks every move of every variation and
// logs what it cannot read, and chess.js, which loads a game strictly. The paths come from the
// build (KNIGHTQUILL_PGN_EXTRACT, KNIGHTQUILL_NODE, KNIGHTQUILL_JUDGE_DIR).

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace PgnJudges {

struct Extracted {
    bool ran = false;
    QString log;  // what pgn-extract could not read: empty for sound PGN
    QString kept; // the games as it writes them again
};

inline Extracted pgnExtract(const QString &path)
{
    Extracted out;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    QProcess extract;
    extract.start(QStringLiteral(KNIGHTQUILL_PGN_EXTRACT), {QStringLiteral("-s"), QStringLiteral("-l"), log, path});
    out.ran = extract.waitForFinished(30000) && extract.exitCode() == 0;
    QFile logFile(log);
    if (logFile.open(QIODevice::ReadOnly))
        out.log = QString::fromUtf8(logFile.readAll()).trimmed();
    out.kept = QString::fromLatin1(extract.readAllStandardOutput());
    return out;
}

// chess.js's reading of the first game: {"plies": n, "fen": ...} or {"error": ...}.
inline QJsonObject chessJs(const QString &path)
{
    QProcess node;
    node.setWorkingDirectory(QStringLiteral(KNIGHTQUILL_JUDGE_DIR));
    node.start(QStringLiteral(KNIGHTQUILL_NODE), {QStringLiteral("judge.js"), path});
    if (!node.waitForFinished(30000))
        return {{QStringLiteral("error"), QStringLiteral("chess.js did not finish")}};
    const QByteArray first = node.readAllStandardOutput().split('\n').value(0);
    return QJsonDocument::fromJson(first).object();
}

} // namespace PgnJudges
