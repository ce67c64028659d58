/*
 * Decides from the first argument whether the program runs as a command, and runs those that need
 * no drawing. wanted() and drawing() read argv alone, so they work before an application object
 * exists. run() creates that object and hands the whole argument list to one command, whose return
 * value becomes the exit status. It does not run the drawing commands: given one, it ends at
 * "Unknown command.", so drawing() has to be asked first.
 */
#include "commandline.h"

#include "cli.h"
#include "version.h"

#include <QCoreApplication>

#include <csignal>
#include <cstring>

using namespace Cli;

namespace {

// The commands that need no picture: Qt Core alone serves them.
const char *const textCommands[] = {"export-pgn", "import-pgn", "check", "pgn-check", "opening", "library", "puzzles"};
// The commands that draw, and so need fonts and image formats: they run where the windows are.
const char *const drawingCommands[] = {"board-image", "animate", "review"};

// The match is exact and case-sensitive. `auto` lets it take the arrays above as well as an
// initializer_list, whose type a caller must write out because bare braces cannot be deduced.
bool oneOf(const char *argument, const auto &names)
{
    for (const char *name : names) {
        if (std::strcmp(argument, name) == 0)
            return true;
    }
    return false;
}

} // namespace

bool CommandLine::wanted(int argc, char *argv[])
{
    // With no argument argv[1] is a null pointer, which strcmp must not be given.
    if (argc < 2)
        return false;
    // Only the first argument counts: "check --folder X" is a command, "--folder X check" is not.
    return oneOf(argv[1], textCommands) || oneOf(argv[1], drawingCommands) ||
           oneOf(argv[1], std::initializer_list<const char *>{"--help", "-h", "--version", "-v"});
}

bool CommandLine::drawing(int argc, char *argv[])
{
    return argc >= 2 && oneOf(argv[1], drawingCommands);
}

void CommandLine::name()
{
    QCoreApplication::setApplicationName(QStringLiteral("knightquill"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KNIGHTQUILL_VERSION));
}

int CommandLine::run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    name();
    // Past a file-size limit (ulimit -f) a write must fail with an error the command can say,
    // keeping what was whole, instead of the signal killing it without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // Needs the application object made above; value(1) gives an empty string when there is no
    // argument, where indexing would fail.
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (command == QLatin1String("export-pgn"))
        return exportPgn(arguments);
    if (command == QLatin1String("import-pgn"))
        return importPgn(arguments);
    if (command == QLatin1String("check"))
        return check(arguments);
    if (command == QLatin1String("pgn-check"))
        return pgnCheck(arguments);
    if (command == QLatin1String("opening"))
        return opening(arguments);
    if (command == QLatin1String("library"))
        return library(arguments);
    if (command == QLatin1String("puzzles"))
        return puzzles(arguments);
    // Reached for --help and --version too. The empty command name leaves out --folder, since no
    // command has been chosen for it to serve.
    Parser p(QString(), QStringLiteral("Knightquill records and replays chess games. Without a command it opens "
                                       "its window. Commands (each with --help):\n"
                                       "  export-pgn   write recorded games as PGN\n"
                                       "  import-pgn   put a game of a PGN file into a slot of the index\n"
                                       "  check        report on the game files of the program folder\n"
                                       "  pgn-check    check every move of every game of a PGN file\n"
                                       "  board-image  draw the board of a recorded game as a PNG picture\n"
                                       "  animate      write a recorded game as an animated GIF\n"
                                       "  review       judge a recorded game with a chess engine, as annotated PGN\n"
                                       "  opening      name the opening of a position or of a recorded game\n"
                                       "  library      a database of a player's games: import, find, tree, export\n"
                                       "  puzzles      the library's puzzles: make, import, export, list, stats"));
    // Help and version end the process in here. The result can be ignored because every other case
    // is a usage error anyway.
    p.parse(arguments);
    return p.usage(QStringLiteral("Unknown command."));
}
