#include "userfolder.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString indexName = QStringLiteral("GIndex.dat");
// The default index has sixty short lines; anything far larger is not a default to copy.
constexpr qint64 maxDefaultIndexBytes = 1 << 20;

bool writable(const QString &dir)
{
    // The effective user's right, which also reports a folder on a read-only mount.
    return ::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

QString userDataFolder()
{
    // The generic location with our own name: AppDataLocation would follow whatever organisation
    // name a library sets.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/knightquill");
}

FolderChoice chooseFolder(const QString &programDir, const QString &userDir)
{
    if (writable(programDir) || userDir.isEmpty())
        return {programDir, {}, {}};
    return readyUserFolder(programDir, userDir);
}

FolderChoice readyUserFolder(const QString &programDir, const QString &userDir)
{
    if (!QDir().mkpath(userDir) || !writable(userDir))
        return {programDir, {}, QStringLiteral("The folder %1 could not be made.").arg(userDir)};

    FolderChoice choice{userDir, programDir, {}};
    // The first start gives the player the default index; a later one leaves theirs alone, and
    // so does anything but a missing file (a link or a folder under the name is not replaced).
    const ProgramFolder own(userDir);
    if (own.inspect(indexName) == ProgramFolder::Problem::Missing) {
        const QByteArray index = ProgramFolder(programDir).readAll(indexName, maxDefaultIndexBytes);
        QString error;
        if (!index.isEmpty() && !own.replace(indexName, index, &error))
            choice.problem = QStringLiteral("The game index could not be copied to %1 (%2).").arg(userDir, error);
    }
    return choice;
}

ProgramFolder folderFor(const FolderChoice &choice)
{
    ProgramFolder folder(choice.dir);
    folder.setPictureFallback(choice.pictureDir);
    return folder;
}
