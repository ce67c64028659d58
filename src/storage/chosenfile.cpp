/*
 * Opens standard input or a named file as a QFile, checking the descriptor itself rather than the
 * path, so the file checked is the file read. On failure it returns null and fills *error, which
 * must not be null.
 */
#include "chosenfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<QFile> openChosenFile(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>();
    if (path == QLatin1String("-")) {
        if (!file->open(stdin, QIODevice::ReadOnly)) {
            *error = file->errorString();
            return nullptr;
        }
        return file;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Saved before close(), which may overwrite it.
        const int why = errno;
        const bool opened = fd >= 0;
        if (opened)
            ::close(fd);
        *error = !opened ? QString::fromLocal8Bit(std::strerror(why)) : QStringLiteral("it is not an ordinary file");
        return nullptr;
    }
    // From here the QFile closes the descriptor; until this succeeds it must be closed by hand.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file->errorString();
        return nullptr;
    }
    return file;
}
