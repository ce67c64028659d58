/*
 * Carries text and bytes between the commands and the outside world. Messages and report lines
 * pass through terminalText to the standard streams, while a command's result goes out byte for
 * byte through writeResult. Parser wraps Qt's parser and settles which program folder a command
 * works on. The file helpers say their own failure before they return false or nothing, so a
 * caller only picks the exit status.
 */
#include "cli.h"

#include "chess/plaintext.h"
#include "gamefiles/pgntransfer.h"
#include "storage/userfolder.h"

#include <QCoreApplication>

#include <cstdio>

namespace Cli {

// The split comes first so that the filter is given one line at a time and the line feeds between
// lines survive it.
QByteArray terminalText(const QString &text)
{
    QByteArray out;
    const QList<QByteArray> lines = text.toUtf8().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += QByteArray::fromStdString(chess::plainText(std::string_view(lines[i].constData(), lines[i].size())));
    }
    return out;
}

void say(const QString &text)
{
    const QByteArray bytes = terminalText(text) + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void print(const QString &text)
{
    const QByteArray bytes = terminalText(text) + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

Parser::Parser(const QString &command, const QString &description)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    if (!command.isEmpty()) {
        // The name is declared for the help text, but it also stays the first of
        // positionalArguments(), so file names are read from index 1 on.
        parser.addPositionalArgument(command, QStringLiteral("The command."));
        parser.addOption(folder);
    }
}

bool Parser::parse(const QStringList &arguments)
{
    if (!parser.parse(arguments)) {
        say(parser.errorText());
        return false;
    }
    // showHelp and showVersion end the process, so true is returned only when neither was asked
    // for.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Success);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    return true;
}

std::optional<ProgramFolder> Parser::programFolder() const
{
    if (parser.isSet(folder))
        return ProgramFolder(parser.value(folder));
    const FolderChoice choice = chooseFolder(QCoreApplication::applicationDirPath(), userDataFolder());
    if (!choice.problem.isEmpty()) {
        say(choice.problem);
        return std::nullopt;
    }
    return folderFor(choice);
}

std::optional<qint64> Parser::number(const QCommandLineOption &option, qint64 low, qint64 high) const
{
    bool ok = false;
    // Empty text, "12x" and a number too big for 64 bits all clear ok. Both bounds are allowed
    // values. Nothing is said here, so the caller has to report the bad number.
    const qint64 value = parser.value(option).toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

int Parser::usage(const QString &why)
{
    say(why);
    say(parser.helpText().trimmed());
    return Usage;
}

bool writeOutput(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!PgnTransfer::writeUserFile(path, bytes, &error)) {
        say(QStringLiteral("%1 could not be written (%2).").arg(path, error));
        return false;
    }
    return true;
}

bool writeResult(const Parser &p, const QCommandLineOption &output, const QByteArray &bytes)
{
    if (p.parser.isSet(output))
        return writeOutput(p.parser.value(output), bytes);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    return true;
}

bool fileUsable(const QString &file, ProgramFolder::Problem problem)
{
    if (problem == ProgramFolder::Problem::None)
        return true;
    say(QStringLiteral("%1: %2.").arg(file, ProgramFolder::describe(problem)));
    return false;
}

QString openPgnFile(Parser &p, PgnTransfer::PgnFile &pgn, int *status)
{
    const QStringList files = p.parser.positionalArguments().mid(1);
    if (files.size() != 1) {
        *status = p.usage(QStringLiteral("Name one PGN file."));
        return {};
    }
    QString error;
    if (!pgn.open(files[0], &error)) {
        say(QStringLiteral("%1 could not be read (%2).").arg(files[0], error));
        *status = NotHandled;
        return {};
    }
    return files[0];
}

std::optional<chess::pgn::Game> gameOf(PgnTransfer::PgnFile &pgn, const QString &file, int number)
{
    // The games before the one asked for are read past, neither kept nor checked.
    int read = 0;
    // For game 3 this skips two games, then next() reads the third. In a file of one game the
    // second skip fails with read at 1, which is not 2, so no game is read and the message says it
    // holds 1.
    while (read < number - 1 && pgn.skip())
        ++read;
    std::optional<chess::pgn::Game> wanted = read == number - 1 ? pgn.next() : std::nullopt;
    if (wanted)
        ++read;
    // Asked before the count is used: a read error also stops the loop early, and the number of
    // games read would then pass for the number in the file.
    if (const QString failed = pgn.readError(); !failed.isEmpty()) {
        say(QStringLiteral("%1 could not be read (%2).").arg(file, failed));
        return std::nullopt;
    }
    if (!wanted)
        say(QStringLiteral("%1 holds %2 games; there is no game %3.").arg(file).arg(read).arg(number));
    return wanted;
}

} // namespace Cli
