#pragma once

#include "gamefiles/pgntransfer.h"
#include "storage/programfolder.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// What the commands share: their exit statuses, their messages on standard error and the
// options every one of them takes.
namespace Cli {

enum Status { Success = 0, Usage = 1, NotHandled = 2 };

// Text as a terminal may be shown it: every line filtered of controls and malformed UTF-8, so
// that nothing read from a file, a PGN game or an engine can drive the terminal.
QByteArray terminalText(const QString &text);
// A message on standard error, a line of its own, filtered as above.
void say(const QString &text);
// A line of a command's report on standard output, filtered as above.
void print(const QString &text);

// The parts every command shares: --folder, --help, --version, and a usage error's message.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption folder{QStringLiteral("folder"),
                              QStringLiteral("The program folder to use (by default the one the program itself uses)."),
                              QStringLiteral("DIR")};

    Parser(const QString &command, const QString &description);
    // False with the message said when the arguments are wrong.
    bool parse(const QStringList &arguments);
    // The folder of --folder, or the one the board window uses: the player's own one under a
    // system-wide install. Nothing when the player's folder cannot be used, which is said: the
    // installation's own folder is never worked on in its place.
    std::optional<ProgramFolder> programFolder() const;
    // Says why, then the command's help; returns Usage.
    int usage(const QString &why);
    // The whole number of an option, from `low` to `high`; nothing when it is not one.
    std::optional<qint64> number(const QCommandLineOption &option, qint64 low, qint64 high) const;
};

// Writes a file the player named, whole; a failure is said.
bool writeOutput(const QString &path, const QByteArray &bytes);
// Writes a command's result to the file of its -o option, or else to standard output.
bool writeResult(const Parser &p, const QCommandLineOption &output, const QByteArray &bytes);
// The one PGN file named after the options, opened: its name, or an empty one when there is none
// to read (the usage said, or why it cannot be read; *status is then Usage or NotHandled).
QString openPgnFile(Parser &p, PgnTransfer::PgnFile &pgn, int *status);
// Game `number` (from 1) of an open PGN file; nothing when the file holds fewer games or cannot
// be read, which is said.
std::optional<chess::pgn::Game> gameOf(PgnTransfer::PgnFile &pgn, const QString &file, int number);
// A file's problem, said; false when there is one.
bool fileUsable(const QString &file, ProgramFolder::Problem problem);

// The commands, each given the whole argument list.
int exportPgn(const QStringList &arguments);
int importPgn(const QStringList &arguments);
int check(const QStringList &arguments);
int pgnCheck(const QStringList &arguments);
int opening(const QStringList &arguments);
int library(const QStringList &arguments);
int puzzles(const QStringList &arguments);
int makePuzzles(const QStringList &arguments);

} // namespace Cli
