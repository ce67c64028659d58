/*
 * Turns a recorded game into a PNG of one board or an animated GIF. Both commands take the same
 * path: they register their options with the Parser, let PictureOptions::read check the shared
 * ones, check their own number, and then ask for the program folder, so a usage mistake is told
 * before any game is read. BoardImage plays the game and makes the bytes, and writeOutput stores
 * them. A damaged game still yields a file of what could be played, but the command then says so
 * and returns NotHandled, so the status alone does not tell whether a file was written.
 */
#include "cli/cli.h"
#include "drawcommands.h"

#include "gamefiles/pgntransfer.h"
#include "pictures/boardimage.h"

#include <optional>

// The picture commands: board-image and animate.
namespace Cli {

namespace {

// The options the two picture commands share, and their reading.
struct PictureOptions {
    // The options are members because they are needed twice: the constructor registers them, and
    // later the parser is asked for their values by the same objects. As members they are complete
    // before the constructor's body runs.
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The file to write."), QStringLiteral("FILE")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("The board's width in pixels, %1 to %2 (%3).")
                                .arg(BoardImage::minSize)
                                .arg(BoardImage::maxSize)
                                .arg(BoardImage::screenSize(1)),
                            QStringLiteral("PX"), QString::number(BoardImage::screenSize(1))};
    QCommandLineOption flip{QStringLiteral("flip"), QStringLiteral("White at the bottom.")};
    QCommandLineOption noCoordinates{QStringLiteral("no-coordinates"),
                                     QStringLiteral("Leave out the files and ranks along the edges.")};
    QCommandLineOption border{QStringLiteral("border"), QStringLiteral("A thin border around the picture.")};

    explicit PictureOptions(Parser &p)
    {
        p.parser.addOptions({output, size, flip, noCoordinates, border});
        p.parser.addPositionalArgument(QStringLiteral("GAME"),
                                       QStringLiteral("A list position (0 to 59) or a record file name (RF007.dat)."));
    }
    // Parses the arguments, then gives the record file and the drawing options; an empty file name
    // when the usage was said (or the help shown).
    QString read(Parser &p, const QStringList &arguments, BoardImage::Options *options, int *status)
    {
        if (!p.parse(arguments)) {
            *status = Usage;
            return {};
        }
        // The first positional argument is the command's own name, so "board-image 7 -o a.png"
        // leaves just "7" here.
        const QStringList games = p.parser.positionalArguments().mid(1);
        bool sizeOk = false;
        // A size that is no number is not reported yet; sizeOk carries that to the chain below,
        // where mistakes in the game's name come first.
        options->size = p.parser.value(size).toInt(&sizeOk);
        options->flipped = p.parser.isSet(flip);
        options->coordinates = !p.parser.isSet(noCoordinates);
        options->border = p.parser.isSet(border);
        const QString file = games.size() == 1 ? PgnTransfer::recordFileNamed(games.first()) : QString();
        // One mistake is said per run, the first in this order: number of games, game name, size,
        // output file. Each failing branch sets *status and falls through to the empty return; on
        // success *status is left alone, so the caller must have set it beforehand.
        if (games.size() != 1)
            *status = p.usage(QStringLiteral("Name one game."));
        else if (file.isEmpty())
            *status = p.usage(
                QStringLiteral("%1 names no game: give a list position or a record file name.").arg(games.first()));
        else if (!sizeOk || options->size < BoardImage::minSize || options->size > BoardImage::maxSize)
            *status = p.usage(QStringLiteral("Give the size as --size PX, PX from %1 to %2.")
                                  .arg(BoardImage::minSize)
                                  .arg(BoardImage::maxSize));
        else if (!p.parser.isSet(output))
            *status = p.usage(QStringLiteral("Give the file to write as -o FILE."));
        else
            return file;
        return {};
    }
};

} // namespace

int boardImage(const QStringList &arguments)
{
    Parser p(QStringLiteral("board-image"),
             QStringLiteral("Draws the board of a recorded game as a PNG picture: after its last record, or after "
                            "the first N with --move."));
    PictureOptions picture(p);
    QCommandLineOption move(QStringLiteral("move"), QStringLiteral("The board after the game's first N records."),
                            QStringLiteral("N"));
    p.parser.addOption(move);
    BoardImage::Options options;
    int status = Success;
    const QString file = picture.read(p, arguments, &options, &status);
    if (file.isEmpty())
        return status;
    // Starts as true because the number is parsed only when --move is given. Without it, INT_MAX
    // stands for "to the end" and is tested for again below.
    bool moveOk = true;
    const int records = p.parser.isSet(move) ? p.parser.value(move).toInt(&moveOk) : INT_MAX;
    if (!moveOk || records < 0)
        return p.usage(QStringLiteral("Give --move N with N from 0 on."));
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    const BoardImage::Game game = BoardImage::playGame(*folder, file, records);
    if (!fileUsable(file, game.problem))
        return NotHandled;
    const int played = game.records;
    // Fewer records were played than asked for, so the wanted board does not exist. With --move 40
    // and a game of 32 records, played is 32 and nothing is written; the message depends on
    // whether the game ended there or is damaged.
    if (records != INT_MAX && played < records) {
        say(game.damagedAtMove ? QStringLiteral("%1 is damaged at move %2: there is no board after move %3.")
                                     .arg(file)
                                     .arg(game.damagedAtMove)
                                     .arg(records)
                               : QStringLiteral("%1 has %2 moves: there is no board after move %3.")
                                     .arg(file)
                                     .arg(played)
                                     .arg(records));
        return NotHandled;
    }
    // The last position is the board after the records played; with --move 0 it is the starting
    // position.
    const QImage image = BoardImage::Painter(*folder).draw(game.positions.last(), options);
    const QByteArray bytes = BoardImage::png(image);
    if (bytes.isEmpty()) {
        say(QStringLiteral("The picture could not be made."));
        return NotHandled;
    }
    if (!writeOutput(p.parser.value(picture.output), bytes))
        return NotHandled;
    // Reached after the picture is written. Damage matters here just when the whole game was
    // wanted: with --move N the N records were all played, so the picture is what was asked for.
    if (records == INT_MAX && game.damagedAtMove) {
        say(QStringLiteral("%1 is damaged at move %2: the picture shows the board before it.")
                .arg(file)
                .arg(game.damagedAtMove));
        return NotHandled;
    }
    return Success;
}

int animate(const QStringList &arguments)
{
    Parser p(QStringLiteral("animate"),
             QStringLiteral("Writes a recorded game as an animated GIF: the starting position, then one picture per "
                            "chess move, looping."));
    PictureOptions picture(p);
    QCommandLineOption delay(
        QStringLiteral("delay"),
        QStringLiteral("Seconds between moves, %1 to %2 (1).").arg(BoardImage::minDelay).arg(BoardImage::maxDelay),
        QStringLiteral("S"), QStringLiteral("1"));
    p.parser.addOption(delay);
    BoardImage::Options options;
    int status = Success;
    const QString file = picture.read(p, arguments, &options, &status);
    if (file.isEmpty())
        return status;
    bool delayOk = false;
    const double seconds = p.parser.value(delay).toDouble(&delayOk);
    if (!delayOk || !(seconds >= BoardImage::minDelay && seconds <= BoardImage::maxDelay))
        return p.usage(QStringLiteral("Give --delay S with S from %1 to %2 seconds.")
                           .arg(BoardImage::minDelay)
                           .arg(BoardImage::maxDelay));
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    const BoardImage::Animation animation = BoardImage::animate(*folder, file, options, seconds);
    if (!fileUsable(file, animation.game.problem))
        return NotHandled;
    // The positions include the starting one, so a single position means no move was played. A
    // game damaged at its first move is let past this test, to be reported as damaged and not as
    // empty.
    if (animation.game.positions.size() < 2 && !animation.game.damagedAtMove) {
        say(QStringLiteral("%1 holds no move.").arg(file));
        return NotHandled;
    }
    if (animation.gif.isEmpty()) {
        say(QStringLiteral("The animation could not be made (%1).").arg(animation.error));
        return NotHandled;
    }
    if (!writeOutput(p.parser.value(picture.output), animation.gif))
        return NotHandled;
    // This and the next message come after the file is written. Damage is told first and returns,
    // so a game that is both damaged and cut gets just the damage message.
    if (animation.game.damagedAtMove) {
        say(QStringLiteral("%1 is damaged at move %2: the animation shows the moves before it.")
                .arg(file)
                .arg(animation.game.damagedAtMove));
        return NotHandled;
    }
    if (animation.game.cut) {
        say(QStringLiteral("%1 holds more records than an animation takes: only its first %2 moves are shown.")
                .arg(file)
                .arg(animation.game.positions.size() - 1));
        // The number of moves is one less than that of positions: 301 positions show 300 moves.
        return NotHandled;
    }
    return Success;
}

} // namespace Cli
