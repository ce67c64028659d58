#include "gameindex.h"

#include "shell/programfolder.h"

#include <QFile>

namespace GameIndex {

QStringList parseLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype len = end - start;
        if (len > 0 && bytes.at(start + len - 1) == '\r')
            --len;
        lines.append(QString::fromLatin1(bytes.constData() + start, len));
        start = next;
    }
    return lines;
}

QStringList readLines(const ProgramFolder &folder)
{
    const auto file = folder.openForReading(QString::fromLatin1(fileName));
    if (!file)
        return {};
    return parseLines(file->readAll());
}

QString listEntry(const QString &line)
{
    return line.left(3) + u' ' + line.mid(3);
}

QByteArray fileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

} // namespace GameIndex
