/*
 * Reaches files by bare name in one folder. Names go through isBareName() before a path is built,
 * and an empty path then makes the calls fail before they touch the disk. Appending adds a whole
 * record or tries to take back the part that was written, while replacing goes through a temporary
 * file. Pictures are looked up in a case-folded listing that is read at the first lookup and kept
 * until rescan().
 */
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

ProgramFolder::ProgramFolder(QString dir) : m_dir(std::move(dir))
{
}

bool ProgramFolder::isBareName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Backslash and colon are refused on every platform, so a name such as "C:x" or "a\b" is
    // rejected on Unix too.
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0))
            return false;
    }
    return true;
}

QString ProgramFolder::pathOf(const QString &name) const
{
    if (!isBareName(name))
        return {};
    return m_dir + u'/' + name;
}

bool ProgramFolder::exists(const QString &name) const
{
    const QString path = pathOf(name);
    return !path.isEmpty() && QFile::exists(path);
}

QString ProgramFolder::picturePath(const QString &name) const
{
    if (!isBareName(name))
        return {};
    // The listing is filled on first use. An empty folder also sets m_listed, so it is not read
    // again at each lookup.
    if (!m_listed) {
        m_byFoldedName.clear();
        const QStringList files = QDir(m_dir).entryList(QDir::Files | QDir::Hidden);
        // A file on disk as "King.bmp" is stored under "king.bmp", so a request for "KING.BMP"
        // finds it and gets the spelling on disk. Of two names differing only in case, the one
        // inserted last stays.
        for (const QString &file : files)
            m_byFoldedName.insert(file.toCaseFolded(), file);
        m_listed = true;
    }
    const auto it = m_byFoldedName.constFind(name.toCaseFolded());
    return it == m_byFoldedName.constEnd() ? QString() : m_dir + u'/' + *it;
}

bool ProgramFolder::ensureExists(const QString &name) const
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return false;
    if (QFile::exists(path))
        return true;
    // Append keeps the contents of a file that appears between the check and this open; WriteOnly
    // alone would truncate it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool ProgramFolder::append(const QString &name, const QByteArray &bytes, QString *error) const
{
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("not a plain file name");
        return false;
    }
#ifdef Q_OS_UNIX
    // Every accepted move appends twice: one open, one write, one close, and nothing more.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ssize_t written;
    do {
        written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (written < 0 && errno == EINTR);
    // Saved at once, because the calls below may change errno before the message is made.
    const int writeError = errno;
    // With 10 bytes asked for and 6 written to a file of 100, the end is at 106 and the file is
    // cut back to 100.
    if (written >= 0 && written != bytes.size()) {
        // A short write would leave half a record: take it back so the file stays whole records.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end >= written) [[maybe_unused]]
            int ignored = ::ftruncate(fd, end - written);
    }
    ::close(fd);
    if (written != bytes.size()) {
        if (error)
            *error = written < 0 ? QString::fromLocal8Bit(std::strerror(writeError)) : QStringLiteral("disk full");
        return false;
    }
    return true;
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        if (written > 0)
            file.resize(file.size() - written);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool ProgramFolder::replace(const QString &name, const QByteArray &bytes, QString *error) const
{
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("not a plain file name");
        return false;
    }
    QSaveFile file(path);
    // The target keeps its old contents until commit() renames the finished file over it. A failed
    // open or a short write skips the commit, and the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<QFile> ProgramFolder::openForReading(const QString &name) const
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}
