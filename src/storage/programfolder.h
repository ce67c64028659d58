#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFile;
struct stat;

// The one place that reaches the disk. Every file is found by its bare name in the program
// folder; a name with a separator, "..", a drive or an absolute path names no file at all, so
// nothing read from a file can lead outside the folder. A name that is a symbolic link is never
// followed, and only regular files are opened, without blocking: a pipe, a socket, a device or a
// folder under a file's name is refused, so nothing in the folder can freeze the program.
class ProgramFolder {
public:
    explicit ProgramFolder(QString dir);

    // A folder private to the player (the review cache), held open: made with mode 0700 when
    // `make` and missing, opened without following a link, and refused when it is a link, not a
    // folder, another user's, or writable by group or others; *why then says which. Every file
    // is then reached relative to the held folder, so swapping a path for a link reaches
    // nothing else. Nothing when it is missing (and not to be made) or refused.
    static std::optional<ProgramFolder> openPrivate(const QString &dir, bool make, QString *why = nullptr);

    const QString &dir() const { return m_dir; }

    static bool isBareName(const QString &name);

    // Why a file could not be used.
    enum class Problem {
        None,
        NotBare,    // the name is not a bare file name
        Missing,    // no such file
        Link,       // a symbolic link, never followed
        NotRegular, // a pipe, socket, device or folder
        Failed,     // the system refused (permissions, disk full, ...)
        Changed,    // another program replaced or changed it since it was read
    };
    // A short reason for a message box, such as "it is a symbolic link, which is not followed".
    static QString describe(Problem problem, int systemError = 0);

    // Which file a name held when it was read, to notice another writer: a replace makes a new
    // file (another inode), an append or an edit in place changes its size or time.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const Identity &) const = default;
    };
    // The identity of an open file; a default one when it cannot be examined.
    static Identity identify(const QFile &file);
    // The identity of the regular file under a name; a default one when there is none.
    Identity identify(const QString &name) const;

    // The regular files whose names end in `suffix`, links and anything else left out.
    QStringList names(const QString &suffix) const;
    // Removes the regular file under a bare name; a link or anything else is left.
    bool remove(const QString &name) const;

    // The path of a bare name in the folder, or an empty text for a name that is not bare.
    QString pathOf(const QString &name) const;
    // What stands under a name, without following a link: None for a regular file.
    Problem inspect(const QString &name) const;
    bool exists(const QString &name) const { return inspect(name) == Problem::None; }

    // The path of a picture, found without regard to letter case; empty when there is none.
    // The folder is listed once and remembered, not on every load; links are not listed.
    QString picturePath(const QString &name) const;
    // The same picture's name as the folder spells it; empty when there is none.
    QString pictureFile(const QString &name) const;
    // Forgets the remembered listing (after pictures were added or removed).
    void rescan() const;

    // A second folder whose pictures serve where this one has none: the executable's folder,
    // when the game files are kept in the user's own folder. Only pictures are read from it.
    void setPictureFallback(const QString &dir);
    // The folder that holds a picture, this one first, and the picture's name as that folder
    // spells it in *file; null when neither has it.
    const ProgramFolder *pictureSource(const QString &name, QString *file = nullptr) const;

    // Creates an empty file when there is none; true when a regular file exists afterwards.
    bool ensureExists(const QString &name) const;
    // Appends the bytes in one write, creating the file when missing. A short write is taken
    // back, so the file keeps whole records. On failure the reason is put in *error.
    // With `guard`, a file that is no longer *guard (when *guard names a file) is left alone and
    // Problem::Changed put in *problem; after the write *guard is the file as the append left it.
    bool append(const QString &name, const QByteArray &bytes, QString *error = nullptr, Identity *guard = nullptr,
                Problem *problem = nullptr) const;
    // Cuts a file back to its first `size` bytes.
    bool truncate(const QString &name, qint64 size, QString *error = nullptr) const;

    // One piece of a new file: literal bytes, or a byte range of the file being replaced.
    struct Piece {
        QByteArray bytes;
        qint64 oldFrom = -1; // from 0 on: copy [oldFrom, oldTo) of the old file
        qint64 oldTo = -1;   // -1: to the old file's end
    };
    // Replaces the whole file: a new file beside it, every write checked, then the sync and the
    // close, then a rename over the old one. On any failure the new file is removed and the old
    // one stays byte for byte as it was. A link or special file under the name is refused. The
    // new file keeps the old one's permissions. With `expected`, a file that is no longer the one
    // read (or is gone) is left alone and Problem::Changed given as the reason.
    bool replace(const QString &name, const QByteArray &bytes, QString *error = nullptr) const;
    bool replace(const QString &name, const QList<Piece> &pieces, QString *error = nullptr,
                 const Identity *expected = nullptr) const;

    // Opens a regular file for reading; null when it cannot, with the reason in *problem.
    std::unique_ptr<QFile> openForReading(const QString &name, Problem *problem = nullptr) const;
    // The whole content of a regular file of at most maxBytes bytes; null when there is none.
    QByteArray readAll(const QString &name, qint64 maxBytes, Problem *problem = nullptr) const;

    // The steps of a whole-file replace, so that a test can make any one of them fail.
    enum class Step { Create, Write, Sync, Close, Rename };
    // When set, called before each step; returning an errno value makes the step fail with it.
    std::function<int(Step)> faultInjector;

private:
    // Removes the copies that writes to `name` interrupted by a crash left behind.
    void removeStaleCopies(const QString &name) const;
    int openNoFollow(const QString &name, int flags, Problem *problem, int *systemError,
                     struct stat *opened = nullptr) const;
    int fault(Step step) const { return faultInjector ? faultInjector(step) : 0; }
    // Where the system calls find a name: relative to the held folder when there is one (its
    // descriptor and the bare name), else the folder's path joined with the name (AT_FDCWD).
    int atFolder() const;
    QByteArray atName(const QString &name) const;
    // Every name in the folder but "." and "..", whatever it is.
    QStringList entries() const;
    // Syncs the folder itself, so that a rename in it reaches the disk.
    void syncFolder() const;

    QString m_dir;
    std::shared_ptr<const int> m_folderFd; // the held folder, closed with the last copy
    std::shared_ptr<const ProgramFolder> m_pictureFallback;
    mutable bool m_listed = false;
    mutable QHash<QString, QString> m_byFoldedName;
};
