#include "programfolder.h"

#include "descriptor.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A whole file replaced: a copy beside it, every write, the flush and the sync checked, then the
// rename; a crash leaves the old file or the new one, never a mix.
using namespace Storage;

void ProgramFolder::removeStaleCopies(const QString &name) const
{
    // `.NAME.<letters>.new` whose writer is gone: a live writer holds a lock on its copy.
    const QString prefix = QStringLiteral(".") + name + u'.';
    for (const QString &entry : entries()) {
        if (!entry.startsWith(prefix) || !entry.endsWith(QLatin1String(".new")))
            continue;
        const QString middle = entry.mid(prefix.size(), entry.size() - prefix.size() - 4);
        if (middle.isEmpty() || middle.size() > 16 ||
            !std::all_of(middle.begin(), middle.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'z'); }))
            continue;
        const QByteArray path = atName(entry);
        Descriptor copy(::openat(atFolder(), path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened, named;
        if (copy.get() < 0 || ::fstat(copy.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(copy.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(atFolder(), path.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlinkat(atFolder(), path.constData(), 0);
    }
}

bool ProgramFolder::replace(const QString &name, const QList<Piece> &pieces, QString *error,
                            const Identity *expected) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const Problem found = inspect(name);
    if (found != Problem::None && found != Problem::Missing)
        return fail(describe(found));
    if (expected && identify(name) != *expected)
        return fail(describe(Problem::Changed));
    // The permissions the player gave the file stay with its new copy.
    struct stat oldInfo;
    const bool hadOld =
        found == Problem::None && ::fstatat(atFolder(), atName(name).constData(), &oldInfo, AT_SYMLINK_NOFOLLOW) == 0;

    // The old file, when a piece is taken from it.
    Descriptor old;
    for (const Piece &piece : pieces) {
        if (piece.oldFrom >= 0 && old.get() < 0) {
            Problem problem;
            int systemError;
            old.reset(openNoFollow(name, O_RDONLY, &problem, &systemError));
            if (old.get() < 0)
                return fail(describe(problem, systemError));
        }
    }

    removeStaleCopies(name);
    // The new file is made beside the old one, so that the rename stays on one file system. It is
    // locked while it is written, so that no other writer takes it for one left by a crash.
    QByteArray tempName;
    Descriptor temp;
    for (int attempt = 0; attempt < 16 && temp.get() < 0; ++attempt) {
        tempName = atName(QStringLiteral(".") + name + u'.' +
                          QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".new"));
        if (const int injected = fault(Step::Create))
            return fail(systemText(injected));
        temp.reset(
            ::openat(atFolder(), tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (temp.get() < 0 && errno != EEXIST)
            return fail(systemText(errno));
        struct stat opened, named;
        if (temp.get() >= 0 && (::flock(temp.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(temp.get(), &opened) != 0 ||
                                ::fstatat(atFolder(), tempName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                                named.st_ino != opened.st_ino))
            temp.reset(-1); // taken for a stale copy meanwhile: another name
    }
    if (temp.get() < 0)
        return fail(systemText(EEXIST));

    const auto discard = [&](int systemError) {
        if (temp.get() >= 0)
            ::close(temp.release());
        ::unlinkat(atFolder(), tempName.constData(), 0);
        return fail(systemText(systemError));
    };
    if (hadOld && ::fchmod(temp.get(), oldInfo.st_mode & 07777) != 0)
        return discard(errno);
    const std::function<int()> writeFault = [this] { return fault(Step::Write); };
    int systemError = 0;
    for (const Piece &piece : pieces) {
        if (piece.oldFrom < 0) {
            if (!writeAll(temp.get(), piece.bytes.constData(), piece.bytes.size(), writeFault, &systemError))
                return discard(systemError);
            continue;
        }
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        const bool toEnd = piece.oldTo < 0;
        for (qint64 at = piece.oldFrom; toEnd || at < piece.oldTo;) {
            const qint64 want = toEnd ? buffer.size() : std::min<qint64>(buffer.size(), piece.oldTo - at);
            const ssize_t got = ::pread(old.get(), buffer.data(), static_cast<size_t>(want), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0 && toEnd)
                break;
            if (got <= 0)
                return discard(got < 0 ? errno : EIO); // the old file shrank meanwhile
            if (!writeAll(temp.get(), buffer.constData(), got, writeFault, &systemError))
                return discard(systemError);
            at += got;
        }
    }
    if (const int injected = fault(Step::Sync))
        return discard(injected);
    if (::fsync(temp.get()) != 0)
        return discard(errno);
    if (const int injected = fault(Step::Close))
        return discard(injected);
    if (::close(temp.release()) != 0)
        return discard(errno);
    if (const int injected = fault(Step::Rename))
        return discard(injected);
    if (::renameat(atFolder(), tempName.constData(), atFolder(), atName(name).constData()) != 0)
        return discard(errno);
    // The rename itself reaches the disk with the folder's own sync.
    syncFolder();
    return true;
}
