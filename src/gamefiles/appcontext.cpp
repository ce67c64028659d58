/*
 * Opens program-folder files and writes files the player chose, reporting refusals and failed
 * writes in message boxes, so that callers have only a null pointer or false to check.
 */
#include "appcontext.h"

#include "gamefiles/pgntransfer.h"

#include <QFile>

std::unique_ptr<QFile> AppContext::openForReading(const QString &name)
{
    ProgramFolder::Problem problem;
    std::unique_ptr<QFile> file = folder.openForReading(name, &problem);
    // A missing file gives null without a box; the problem is looked at only when the open gave
    // null.
    if (!file && problem != ProgramFolder::Problem::Missing)
        reportRefused(name, problem);
    return file;
}

void AppContext::reportRefused(const QString &name, ProgramFolder::Problem problem)
{
    boxes.inform(QStringLiteral("The file %1 in the program folder was left alone: %2.")
                     .arg(name, ProgramFolder::describe(problem)));
}

bool AppContext::writeChosenFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!PgnTransfer::writeUserFile(path, bytes, &error)) {
        boxes.inform(QStringLiteral("The file %1 could not be written (%2).").arg(path, error));
        return false;
    }
    return true;
}
