/*
 * Works on the files of one folder, either through a descriptor held open or through its path;
 * atFolder() and atName() supply the matching pair for each system call. Reading, appending and
 * cutting share openNoFollow(), which refuses links and anything but regular files and reports a
 * Problem that describe() can word. An Identity taken when a file is read can be handed to
 * append() to detect a change since then. Pictures are sought in a remembered, case-folded
 * listing, first here and then in the fallback folder.
 */
#include "programfolder.h"

#include "descriptor.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Storage;

ProgramFolder::ProgramFolder(QString dir) : m_dir(std::move(dir))
{
}

bool ProgramFolder::isBareName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0))
            return false;
    }
    return true;
}

QString ProgramFolder::describe(Problem problem, int systemError)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NotBare:
        return QStringLiteral("not a plain file name");
    case Problem::Missing:
        return QStringLiteral("there is no such file");
    case Problem::Link:
        return QStringLiteral("it is a symbolic link, which Knightquill does not follow");
    case Problem::NotRegular:
        return QStringLiteral("it is not an ordinary file (a folder, a pipe or a device)");
    case Problem::Changed:
        return QStringLiteral("another program changed it since it was read");
    case Problem::Failed:
        break;
    }
    // Only Failed gets here. An error number of 0 means the system gave no reason, so a general
    // text is used.
    return systemError ? systemText(systemError) : QStringLiteral("the system refused it");
}

// Must be used together with atName(). For folder "games" and file "a.txt", a held folder gives
// its descriptor and "a.txt"; otherwise the pair is AT_FDCWD and "games/a.txt".
int ProgramFolder::atFolder() const
{
    return m_folderFd ? *m_folderFd : AT_FDCWD;
}

QByteArray ProgramFolder::atName(const QString &name) const
{
    return QFile::encodeName(m_folderFd ? name : m_dir + u'/' + name);
}

// Lists names of every kind, links and folders included, so callers must inspect them. A folder
// that cannot be opened gives an empty list, just as an empty one does.
QStringList ProgramFolder::entries() const
{
    QStringList names;
    // closedir() closes the descriptor it was given, so a held folder is read through a duplicate
    // and stays open.
    const int fd = m_folderFd ? ::dup(*m_folderFd)
                              : ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return names;
    }
    // A held folder's descriptor shares its reading position with the copy: start at the top.
    ::rewinddir(folder);
    while (const dirent *entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(folder);
    return names;
}

// Flushes the folder's own entries, which syncing a file's contents does not necessarily do. It is
// best effort: the result is not reported.
void ProgramFolder::syncFolder() const
{
    if (m_folderFd) {
        ::fsync(*m_folderFd);
        return;
    }
    Descriptor folder(::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

QString ProgramFolder::pathOf(const QString &name) const
{
    if (!isBareName(name))
        return {};
    return m_dir + u'/' + name;
}

// Looks at the name itself without following a link. The answer holds only for this moment, so
// code that opens a file checks again on the descriptor.
ProgramFolder::Problem ProgramFolder::inspect(const QString &name) const
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return Problem::NotBare;
    struct stat info;
    // ENOTDIR means that part of the folder's path is not a folder, so the file counts as missing.
    if (::fstatat(atFolder(), atName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Problem::Missing : Problem::Failed;
    if (S_ISLNK(info.st_mode))
        return Problem::Link;
    return S_ISREG(info.st_mode) ? Problem::None : Problem::NotRegular;
}

QStringList ProgramFolder::names(const QString &suffix) const
{
    QStringList found;
    // A Unix file name may hold a colon or a backslash; such entries are left out because the
    // other calls would refuse them. The order is the folder's own, not sorted.
    for (const QString &entry : entries())
        if (entry.endsWith(suffix) && isBareName(entry) && inspect(entry) == Problem::None)
            found.append(entry);
    return found;
}

bool ProgramFolder::remove(const QString &name) const
{
    // Links, folders and missing files all give false, and nothing is removed.
    if (inspect(name) != Problem::None)
        return false;
    return ::unlinkat(atFolder(), atName(name).constData(), 0) == 0;
}

// Returns a descriptor the caller must close, or -1 with *problem set. problem and systemError
// must not be null; opened may be, and is filled only on success.
int ProgramFolder::openNoFollow(const QString &name, int flags, Problem *problem, int *systemError,
                                struct stat *opened) const
{
    *problem = Problem::None;
    *systemError = 0;
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        *problem = Problem::NotBare;
        return -1;
    }
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a pipe or device from holding the open; the
    // descriptor is then checked to be a regular file before anything is read or written. On a
    // regular file O_NONBLOCK changes nothing, so it stays set.
    const int fd = ::openat(atFolder(), atName(name).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *systemError = errno;
        switch (errno) {
        case ELOOP:
            *problem = Problem::Link;
            break;
        case ENOENT:
            *problem = Problem::Missing;
            break;
        // ENXIO comes from opening a pipe for writing when nobody reads it, EISDIR from opening a
        // folder for writing. A folder opened for reading does open, and is caught by the check
        // below.
        case ENXIO:
        case EISDIR:
            *problem = Problem::NotRegular;
            break;
        default:
            *problem = Problem::Failed;
        }
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *problem = Problem::NotRegular;
        return -1;
    }
    // Taken from the open descriptor, so it describes this very file even if the name is replaced
    // later.
    if (opened)
        *opened = info;
    return fd;
}

// Returns the name as spelled on disk, or an empty text. The listing is filled at the first call,
// and files added later are not found until rescan().
QString ProgramFolder::pictureFile(const QString &name) const
{
    if (!isBareName(name))
        return {};
    if (!m_listed) {
        m_byFoldedName.clear();
        for (const QString &file : entries())
            if (inspect(file) == Problem::None)
                m_byFoldedName.insert(file.toCaseFolded(), file);
        m_listed = true;
    }
    return m_byFoldedName.value(name.toCaseFolded());
}

QString ProgramFolder::picturePath(const QString &name) const
{
    QString file;
    const ProgramFolder *source = pictureSource(name, &file);
    // The path is built from the folder that had the picture, which may be the fallback.
    return source ? source->m_dir + u'/' + file : QString();
}

void ProgramFolder::rescan() const
{
    // The fallback keeps a listing of its own, so it must be forgotten as well.
    m_listed = false;
    if (m_pictureFallback)
        m_pictureFallback->rescan();
}

void ProgramFolder::setPictureFallback(const QString &dir)
{
    // Falling back to the same folder would only repeat a search that had just failed. The
    // comparison is of the texts, not of what the paths lead to.
    if (dir.isEmpty() || dir == m_dir)
        m_pictureFallback.reset();
    else
        m_pictureFallback = std::make_shared<const ProgramFolder>(dir);
}

// The returned pointer is this folder or its fallback; the latter is valid only while the fallback
// stays set. A picture here hides one of the same name there.
const ProgramFolder *ProgramFolder::pictureSource(const QString &name, QString *file) const
{
    for (const ProgramFolder *folder : {this, m_pictureFallback.get()}) {
        if (!folder)
            continue;
        const QString found = folder->pictureFile(name);
        if (!found.isEmpty()) {
            if (file)
                *file = found;
            return folder;
        }
    }
    return nullptr;
}

bool ProgramFolder::ensureExists(const QString &name) const
{
    const Problem found = inspect(name);
    // Something other than a regular file under this name gives false and is left untouched.
    if (found != Problem::Missing)
        return found == Problem::None;
    Problem problem;
    int error;
    // O_EXCL makes the open create the file or fail, so nothing that turned up since the check is
    // opened.
    Descriptor fd(openNoFollow(name, O_WRONLY | O_CREAT | O_EXCL, &problem, &error));
    return fd.get() >= 0;
}

bool ProgramFolder::append(const QString &name, const QByteArray &bytes, QString *error, Identity *guard,
                           Problem *problem) const
{
    // Every accepted move appends twice: one open, one write, one close, and little more.
    Problem opening;
    int systemError;
    struct stat info;
    Descriptor fd(openNoFollow(name, O_WRONLY | O_APPEND | O_CREAT, &opening, &systemError, &info));
    if (problem)
        *problem = opening;
    if (fd.get() < 0) {
        if (error)
            *error = describe(opening, systemError);
        return false;
    }
    // A guard of negative size has nothing to compare yet and lets the append through. Otherwise
    // any difference stops it before a byte is written.
    if (guard && guard->size >= 0 && identityOf(info) != *guard) {
        if (problem)
            *problem = Problem::Changed;
        if (error)
            *error = describe(Problem::Changed);
        return false;
    }
    ssize_t written;
    do {
        written = ::write(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (written < 0 && errno == EINTR);
    // Kept because lseek() and ftruncate() may change errno before the message is made.
    const int writeError = errno;
    if (written >= 0 && written != bytes.size()) {
        // A short write would leave half a record: take it back so the file stays whole records.
        const off_t end = ::lseek(fd.get(), 0, SEEK_END);
        // If 4 of 10 bytes reached a file of 50, the end is 54 and the cut restores 50.
        if (end >= written) [[maybe_unused]]
            int ignored = ::ftruncate(fd.get(), end - written);
    }
    if (written != bytes.size()) {
        if (problem)
            *problem = Problem::Failed;
        if (error)
            *error = written < 0 ? systemText(writeError) : QStringLiteral("disk full");
        return false;
    }
    // The append changed size and time itself, so the guard is renewed; with the old one the
    // caller's next append would be refused as a change by another program.
    if (guard)
        *guard = ::fstat(fd.get(), &info) == 0 ? identityOf(info) : Identity{};
    return true;
}

bool ProgramFolder::truncate(const QString &name, qint64 size, QString *error) const
{
    Problem problem;
    int systemError;
    Descriptor fd(openNoFollow(name, O_WRONLY, &problem, &systemError));
    // A size beyond the end lengthens the file with zero bytes instead of cutting it.
    if (fd.get() < 0 || ::ftruncate(fd.get(), size) != 0) {
        if (error)
            *error = fd.get() < 0 ? describe(problem, systemError) : systemText(errno);
        return false;
    }
    return true;
}

bool ProgramFolder::replace(const QString &name, const QByteArray &bytes, QString *error) const
{
    // The whole content goes as a single piece to the overload that takes a list.
    return replace(name, QList<Piece>{Piece{bytes}}, error);
}

// Describes the file actually open, even when its name now leads to another. A file that is not
// open gives a default Identity.
ProgramFolder::Identity ProgramFolder::identify(const QFile &file)
{
    struct stat info;
    if (file.handle() < 0 || ::fstat(file.handle(), &info) != 0)
        return {};
    return identityOf(info);
}

// Describes whatever the name leads to now; a link or other non-regular file gives a default
// Identity.
ProgramFolder::Identity ProgramFolder::identify(const QString &name) const
{
    struct stat info;
    if (!isBareName(name) || ::fstatat(atFolder(), atName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return {};
    return identityOf(info);
}

std::unique_ptr<QFile> ProgramFolder::openForReading(const QString &name, Problem *problem) const
{
    Problem found;
    int systemError;
    const int fd = openNoFollow(name, O_RDONLY, &found, &systemError);
    if (problem)
        *problem = found;
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (problem)
            *problem = Problem::Failed;
        return nullptr;
    }
    return file;
}

QByteArray ProgramFolder::readAll(const QString &name, qint64 maxBytes, Problem *problem) const
{
    std::unique_ptr<QFile> file = openForReading(name, problem);
    if (!file)
        return {};
    // A file of exactly maxBytes is accepted; one byte more gives null bytes and Failed, not a
    // shortened text.
    if (file->size() > maxBytes) {
        if (problem)
            *problem = Problem::Failed;
        return {};
    }
    // The limit applies again here, since the file may have grown after its size was checked.
    QByteArray bytes = file->read(maxBytes);
    // Null bytes mean failure, so an empty file is returned as empty but not null.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}
