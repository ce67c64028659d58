/*
 * Opens files of the program folder for reading and reports a refusal in a message box. A missing
 * file yields null without a message, so callers can treat it as ordinary.
 */
#include "appcontext.h"

#include <QFile>

std::unique_ptr<QFile> AppContext::openForReading(const QString &name)
{
    ProgramFolder::Problem problem;
    std::unique_ptr<QFile> file = folder.openForReading(name, &problem);
    if (!file && problem != ProgramFolder::Problem::Missing)
        reportRefused(name, problem);
    return file;
}

void AppContext::reportRefused(const QString &name, ProgramFolder::Problem problem)
{
    boxes.inform(QStringLiteral("The file %1 in the program folder was left alone: %2.")
                     .arg(name, ProgramFolder::describe(problem)));
}
