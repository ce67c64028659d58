/*
 * Turns the choices for recording a game into the file name and file identity held in the
 * AppContext. Starting and continuing share one gate: an entry must be picked and a question
 * answered with yes before anything changes. Starting then sets the name from the list position
 * and empties that file, while continuing keeps the name already held and identifies its file
 * afresh.
 */
#include "recording.h"

#include "appcontext.h"
#include "gamefiles/moverecord.h"

namespace Recording {

namespace {

bool chosen(AppContext &context, const QString &comboText)
{
    if (comboText == QLatin1String(noChoiceText)) {
        context.boxes.inform(QStringLiteral("You must select a File to Continue."));
        return false;
    }
    return true;
}

bool confirmed(AppContext &context, const QString &comboText)
{
    if (context.boxes.ask(QStringLiteral("This will delete the present content of \r\n\r\n") + QString(20, u' ') +
                          comboText + QStringLiteral("\r\n\r\nDo you really want to continue?")))
        return true;
    context.boxes.inform(QStringLiteral("The recording has been cancelled."));
    return false;
}

void makeMarker(AppContext &context)
{
    const QString marker = QString::fromLatin1(markerFile);
    if (!context.folder.ensureExists(marker))
        MoveRecords::appendReporting(context, marker, QByteArray());
}

} // namespace

QString recordFileNameFor(int position)
{
    const QString digits = QString::number(position);
    QString number;
    // A negative position gives only its last digit, so -12 becomes RF002.dat; others are padded
    // to three digits but never shortened, so 7 gives RF007.dat and 1234 gives RF1234.dat.
    if (position < 0)
        number = QStringLiteral("00") + digits.right(1);
    else
        number = digits.rightJustified(3, u'0');
    return QStringLiteral("RF") + number + QStringLiteral(".dat");
}

void startNewGame(AppContext &context, const QString &comboText, int position)
{
    if (!chosen(context, comboText))
        return;
    const QString fileName = recordFileNameFor(position);
    if (!confirmed(context, comboText))
        return;
    // Set only after the yes, so a cancelled start leaves the earlier name in place.
    context.state.recordFileName = fileName;
    makeMarker(context);
    // The question announced it: the new game starts from an empty file, so playback plays it
    // alone.
    QString error;
    context.checkedTails.insert(fileName);
    const bool emptied = context.folder.replace(fileName, QByteArray(), &error);
    // Identified after the replace, even when that failed, so the identity belongs to the file as
    // it now stands.
    context.recordingFile = context.folder.identify(fileName);
    if (!emptied)
        context.boxes.inform(QStringLiteral("The file %1 could not be emptied (%2).").arg(fileName, error));
    else if (context.view)
        context.view->recordsChanged();
}

void continueLastGame(AppContext &context, const QString &comboText)
{
    if (!chosen(context, comboText) || !confirmed(context, comboText))
        return;
    makeMarker(context);
    // The game goes on in the file as it is now.
    context.recordingFile.reset();
    // The file comes from the held name, not from comboText; with no name held, recordingFile
    // stays reset.
    if (!context.state.recordFileName.isEmpty())
        context.recordingFile = context.folder.identify(context.state.recordFileName);
    context.boxes.inform(context.state.recordFileName);
}

void stop(AppContext &context, const QString &comboText)
{
    context.boxes.inform(QStringLiteral("The game has been recorded in file:\r\n\r\n") + QString(7, u' ') + comboText);
}

} // namespace Recording
