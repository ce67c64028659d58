/*
 * Gives the tests real files to work on: a temporary folder, fixture bytes, odd directory entries
 * and parsed move records. A setup step that fails stops the whole run through qFatal, while
 * reading from the folder and making an entry report failure to the caller.
 */
#include "testfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TestFolder::TestFolder(bool withPictures)
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    if (!withPictures)
        return;
    const QDir pictures(QStringLiteral(KNIGHTQUILL_PICTURE_DIR));
    const QStringList names = pictures.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp")}, QDir::Files);
    // 78 files must match, so a half-filled picture folder stops here rather than as a puzzling
    // failure in some later test.
    if (names.size() != 3 * 26)
        qFatal("expected the 26 board pictures in three sizes in %s", KNIGHTQUILL_PICTURE_DIR);
    for (const QString &name : names)
        QFile::copy(pictures.filePath(name), m_dir.filePath(name));
}

void TestFolder::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_dir.filePath(name));
    // WriteOnly empties an old file first; a short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile file(m_dir.filePath(name));
    // A missing file and an empty one both come back empty; exists() tells them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestFolder::exists(const QString &name) const
{
    return QFile::exists(m_dir.filePath(name));
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KNIGHTQUILL_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

bool makeEntry(Entry kind, const QString &path, const QString &outside)
{
    const QByteArray target = QFile::encodeName(outside);
    const QByteArray where = QFile::encodeName(path);
    switch (kind) {
    case Entry::LinkToOutside:
        return ::symlink(target.constData(), where.constData()) == 0;
    case Entry::DanglingLink:
        return ::symlink((target + ".none").constData(), where.constData()) == 0;
    case Entry::Fifo:
        return ::mkfifo(where.constData(), 0666) == 0;
    case Entry::Folder:
        return QDir().mkdir(path);
    case Entry::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path that exactly fills sun_path is refused as well: the zeroed address must keep one
        // byte for the ending NUL.
        if (size_t(where.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() is what creates the entry; it stays in the folder after the descriptor is closed.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
        ::close(fd);
        return bound;
    }
    }
    return false;
}

QList<MoveRecord> recordsIn(QByteArray bytes)
{
    // The buffer works on the by-value parameter, which outlives the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<MoveRecord> records;
    MoveRecords::Reader reader(buffer);
    MoveRecord record;
    while (reader.next(record) == MoveRecords::ReadResult::Record)
        records.append(record);
    return records;
}
