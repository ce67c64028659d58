#include "descriptor.h"
#include "programfolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder that only the player's own program writes, held open so that no later swap of its
// path for a link reaches anything else.
using namespace Storage;

std::optional<ProgramFolder> ProgramFolder::openPrivate(const QString &dir, bool make, QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<ProgramFolder> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (why)
        why->clear();
    const QByteArray path = QFile::encodeName(dir);
    bool made = false;
    if (make) {
        if (::mkdir(path.constData(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            return refuse(systemText(errno));
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat named;
        if (error == ENOENT)
            return make ? refuse(systemText(error)) : std::nullopt;
        if (error == ELOOP || (::lstat(path.constData(), &named) == 0 && S_ISLNK(named.st_mode)))
            return refuse(describe(Problem::Link));
        return refuse(error == ENOTDIR ? QStringLiteral("it is not a folder") : systemText(error));
    }
    auto held = std::shared_ptr<const int>(new int(fd), [](const int *descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return refuse(systemText(errno));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("it belongs to another user"));
    // Only a folder made here has its permissions set, and through its descriptor, so that no
    // name swapped in meanwhile has them changed; one the player already had is taken as it is,
    // or not at all when others may write in it.
    if (made && ::fchmod(fd, 0700) != 0)
        return refuse(systemText(errno));
    if (!made && (info.st_mode & (S_IWGRP | S_IWOTH)))
        return refuse(QStringLiteral("others may write in it"));
    ProgramFolder folder(dir);
    folder.m_folderFd = std::move(held);
    return folder;
}
