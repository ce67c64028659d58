/*
 * Finds one opening by either of two routes and prints it as a single line. A FEN is parsed and
 * looked up directly, while a recorded game is run through the PGN export, which reports the
 * opening along with the text. Both routes end in the same optional, so the printing and the exit
 * status are decided in one place. Wrong arguments give Usage; a file that cannot be used or an
 * opening not found gives NotHandled.
 */
#include "cli.h"

#include "chess/openings.h"
#include "gamefiles/pgntransfer.h"

#include <cstdio>

// The opening command: the ECO code and name of a position, or of the deepest opening a
// recorded game reached.
namespace Cli {

int opening(const QStringList &arguments)
{
    Parser p(QStringLiteral("opening"),
             QStringLiteral("Names the opening of a position given as FEN, or with --game the deepest opening a "
                            "recorded game reached: its ECO code, name and variation, from Debian's eco.pgn."));
    QCommandLineOption game(QStringLiteral("game"),
                            QStringLiteral("A recorded game: a list position (0 to 59) or a record file name."),
                            QStringLiteral("GAME"));
    p.parser.addOption(game);
    p.parser.addPositionalArgument(QStringLiteral("FEN"), QStringLiteral("A position, in quotes."));
    if (!p.parse(arguments))
        return Usage;
    // The first positional argument is the command's own name, so it is dropped before the rest
    // are counted.
    const QStringList rest = p.parser.positionalArguments().mid(1);
    std::optional<chess::openings::Opening> found;
    if (p.parser.isSet(game)) {
        if (!rest.isEmpty())
            return p.usage(QStringLiteral("Give a FEN or --game, not both."));
        const QString file = PgnTransfer::recordFileNamed(p.parser.value(game));
        if (file.isEmpty())
            return p.usage(QStringLiteral("%1 names no game: give a list position or a record file name.")
                               .arg(p.parser.value(game)));
        const std::optional<ProgramFolder> folder = p.programFolder();
        if (!folder)
            return NotHandled;
        // The export is made only for the opening it finds; its PGN text is not used, so the title
        // is left empty.
        const PgnTransfer::Export exported = PgnTransfer::exportGame(*folder, file, QString());
        // Checked before the opening is read, so that a file problem is not reported as a game
        // without an opening.
        if (!fileUsable(file, exported.fileProblem))
            return NotHandled;
        found = exported.opening.opening;
    } else {
        // A FEN contains spaces. Without quotes its six fields arrive as six arguments, and this
        // count turns them away.
        if (rest.size() != 1)
            return p.usage(QStringLiteral("Give one position as FEN, in quotes, or --game GAME."));
        std::string error;
        const std::optional<chess::Position> position = chess::Position::fromFen(rest.first().toStdString(), &error);
        if (!position)
            return p.usage(QStringLiteral("%1 is no position: %2.").arg(rest.first(), QString::fromStdString(error)));
        found = chess::openings::find(*position);
    }
    // Both routes meet here, and a position or game outside the table counts as NotHandled, not as
    // an error in usage.
    if (!found) {
        say(QStringLiteral("No opening of the table reaches it."));
        return NotHandled;
    }
    print(QString::fromStdString(found->text()));
    return Success;
}

} // namespace Cli
