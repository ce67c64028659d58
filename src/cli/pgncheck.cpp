/*
 * Reads a PGN file one game at a time, plays each through, and keeps only three running counts. A
 * failing game is printed as soon as it is met and reading goes on, so one bad game does not hide
 * the later ones. The summary comes after the last game, and then the exit status is settled:
 * Success needs a file read to its end, at least one game, and no refusals.
 */
#include "cli.h"

#include "gamefiles/pgntransfer.h"

#include <cstdio>

// pgn-check: every move of every game of a PGN file, checked; a line for each game that fails,
// then a summary.
namespace Cli {

namespace {

// A tag's value as one line: print() filters what the terminal is shown.
QString printable(const std::string &value)
{
    QString text = PgnTransfer::tagText(value);
    // A line break in a tag or an error would spread one game's report over several lines, so each
    // becomes a question mark.
    text.replace(u'\n', u'?').replace(u'\r', u'?');
    return text;
}

} // namespace

int pgnCheck(const QStringList &arguments)
{
    Parser p(QStringLiteral("pgn-check"),
             QStringLiteral("Reads every game of a PGN file and checks every move. Prints each game that fails, with "
                            "its tags and its first illegal move, then how many games, plies and refusals there were. "
                            "FILE may be - for standard input."));
    p.parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The PGN file."));
    if (!p.parse(arguments))
        return Usage;
    PgnTransfer::PgnFile pgn;
    int status = Success;
    // An empty name means there is no file to read, and the status set by the call is passed on as
    // it stands.
    const QString file = openPgnFile(p, pgn, &status);
    if (file.isEmpty())
        return status;
    static const char *const roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
    qint64 games = 0, plies = 0, refused = 0;
    while (const std::optional<chess::pgn::Game> game = pgn.next()) {
        ++games;
        const chess::pgn::Played played = chess::pgn::play(*game);
        // Added before the error is looked at, so the moves a failing game did yield count in the
        // total too.
        plies += static_cast<qint64>(played.moves.size());
        if (played.error.empty())
            continue;
        ++refused;
        QString line = QStringLiteral("game %1 (line %2)").arg(games).arg(game->line);
        // Goes through the seven tags in the fixed order of the PGN standard and skips the empty
        // ones, so a game without tags still gets its number and line.
        for (const char *name : roster) {
            const std::string value = game->tag(name);
            if (!value.empty())
                line += QStringLiteral(" [%1 \"%2\"]").arg(QLatin1String(name), printable(value));
        }
        print(line + QStringLiteral(": ") + printable(played.error));
    }
    print(QStringLiteral("%1 %2, %3 %4, %5 refused.")
              .arg(games)
              .arg(games == 1 ? QStringLiteral("game") : QStringLiteral("games"))
              .arg(plies)
              .arg(plies == 1 ? QStringLiteral("ply") : QStringLiteral("plies"))
              .arg(refused));
    // Comes after the summary, so the counts reached so far are still shown, and before the test
    // for no games, so a file that failed at once is not called empty.
    if (const QString failed = pgn.readError(); !failed.isEmpty()) {
        say(QStringLiteral("%1 could not be read to its end (%2).").arg(file, failed));
        return NotHandled;
    }
    if (games == 0) {
        say(QStringLiteral("%1 holds no PGN game.").arg(file));
        return NotHandled;
    }
    // One refused game is enough for NotHandled, which lets a script rely on the status without
    // reading the lines.
    return refused == 0 ? Success : NotHandled;
}

} // namespace Cli
