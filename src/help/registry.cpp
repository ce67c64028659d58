/*
 * Finds and starts a system information program. StartSysInfo asks a Registry for a direct program
 * path first, then for a folder holding the tool, and shows a message when neither leads to a
 * started program. The starter and the message boxes are passed in, so the lookup order does not
 * depend on how either works.
 */
#include "registry.h"

#include "session/messageboxes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool DesktopRegistry::GetKeyValue(quint32 keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal)
{
    // Cleared before any test, so each failing return leaves the value empty as the interface
    // promises.
    keyVal.clear();
    if (keyRoot != localMachine || keyName != QLatin1String(SystemInfo::infoKey) || subKeyRef != QLatin1String("PATH"))
        return false;
    // The order is the preference: the first name found wins, and the rest are not looked up.
    for (const char *tool : {"kinfocenter", "gnome-system-monitor", "hardinfo", "hardinfo2", "xfce4-taskmanager"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (!path.isEmpty()) {
            keyVal = path;
            return true;
        }
    }
    return false;
}

namespace SystemInfo {

bool startDetached(const QString &program)
{
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

// A path from the first lookup settles the matter: if it fails to start, the user is told and the
// folder lookup is not tried. The starter must hold a callable, since calling an empty
// std::function throws.
void StartSysInfo(Registry &registry, const Starter &start, MessageBoxes &boxes)
{
    QString value;
    if (registry.GetKeyValue(Registry::localMachine, QString::fromLatin1(infoKey), QStringLiteral("PATH"), value)) {
        // Started without a test first: a path that names no program fails to start.
        if (!start(value))
            boxes.inform(QString::fromLatin1(unavailable));
        return;
    }
    if (registry.GetKeyValue(Registry::localMachine, QString::fromLatin1(locationKey), QStringLiteral("MSINFO"),
                             value)) {
        const QFileInfo tool(QDir(value).filePath(QStringLiteral("MSINFO32.EXE")));
        // Only an ordinary file counts: not a folder, not a hidden file.
        if (tool.isFile() && !tool.isHidden()) {
            if (!start(tool.filePath()))
                boxes.inform(QString::fromLatin1(unavailable));
            return;
        }
    }
    boxes.inform(QString::fromLatin1(unavailable));
}

} // namespace SystemInfo
