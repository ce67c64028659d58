#include "commandline.h"

#include "pictures/boardimage.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"
#include "storage/userfolder.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

enum Status { Success = 0, Usage = 1, NotHandled = 2 };

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

const QStringList commands{QStringLiteral("export-pgn"), QStringLiteral("import-pgn"), QStringLiteral("check"),
                           QStringLiteral("board-image"), QStringLiteral("animate")};
// The commands that draw, and so need fonts and image formats: a display-less Qt for them.
const QStringList pictureCommands{QStringLiteral("board-image"), QStringLiteral("animate")};

// The parts every command shares: --folder, --help, --version, and a usage error's message.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption folder{QStringLiteral("folder"),
                              QStringLiteral("The program folder to use (by default the one the program itself uses)."),
                              QStringLiteral("DIR")};

    Parser(const QString &command, const QString &description)
    {
        parser.setApplicationDescription(description);
        parser.addHelpOption();
        parser.addVersionOption();
        if (!command.isEmpty()) {
            parser.addPositionalArgument(command, QStringLiteral("The command."));
            parser.addOption(folder);
        }
    }
    // False with the message said when the arguments are wrong.
    bool parse(const QStringList &arguments)
    {
        if (!parser.parse(arguments)) {
            say(parser.errorText());
            return false;
        }
        if (parser.isSet(QStringLiteral("help")))
            parser.showHelp(Success);
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        return true;
    }
    // The folder of --folder, or the one the board window uses: the player's own one under a
    // system-wide install. Nothing when the player's folder cannot be used, which is said: the
    // installation's own folder is never worked on in its place.
    std::optional<ProgramFolder> programFolder() const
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
    int usage(const QString &why)
    {
        say(why);
        say(parser.helpText().trimmed());
        return Usage;
    }
};

bool writeOutput(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!PgnTransfer::writeUserFile(path, bytes, &error)) {
        say(QStringLiteral("%1 could not be written (%2).").arg(path, error));
        return false;
    }
    return true;
}

int exportPgn(const QStringList &arguments)
{
    Parser p(QStringLiteral("export-pgn"),
             QStringLiteral("Writes recorded games as PGN. GAME is a list position (0 to 59) or a record file name "
                            "(RF007.dat)."));
    QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("FILE"));
    QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Every game of the index that holds a move."));
    p.parser.addOption(output);
    p.parser.addOption(all);
    p.parser.addPositionalArgument(QStringLiteral("GAME"), QStringLiteral("The games to export."),
                                   QStringLiteral("GAME..."));
    if (!p.parse(arguments))
        return Usage;
    QStringList games = p.parser.positionalArguments().mid(1);
    if (p.parser.isSet(all)) {
        if (!games.isEmpty())
            return p.usage(QStringLiteral("Name games or give --all, not both."));
        for (int i = 0; i < 60; ++i)
            games.append(QString::number(i));
    }
    if (games.isEmpty())
        return p.usage(QStringLiteral("Name at least one game."));
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    QByteArray text;
    int status = Success;
    for (const QString &game : std::as_const(games)) {
        const QString file = PgnTransfer::recordFileNamed(game);
        if (file.isEmpty())
            return p.usage(QStringLiteral("%1 names no game: give a list position or a record file name.").arg(game));
        const int position = file.mid(2, 3).toInt();
        const PgnTransfer::Export exported =
            PgnTransfer::exportGame(*folder, file, PgnTransfer::gameTitle(*folder, position));
        if (exported.fileProblem != ProgramFolder::Problem::None) {
            if (!p.parser.isSet(all) || exported.fileProblem != ProgramFolder::Problem::Missing) {
                say(QStringLiteral("%1: %2.").arg(file, ProgramFolder::describe(exported.fileProblem)));
                status = NotHandled;
            }
            continue;
        }
        if (exported.pgn.empty()) {
            if (!p.parser.isSet(all)) {
                say(QStringLiteral("%1 holds no move.").arg(file));
                status = NotHandled;
            }
            continue;
        }
        if (!exported.problem.isEmpty()) {
            say(QStringLiteral("%1: %2. The moves before it are exported.").arg(file, exported.problem));
            status = NotHandled;
        }
        text += QByteArray::fromStdString(exported.pgn);
    }
    if (p.parser.isSet(output)) {
        if (!writeOutput(p.parser.value(output), text))
            return NotHandled;
    } else {
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fflush(stdout);
    }
    return status;
}

int importPgn(const QStringList &arguments)
{
    Parser p(QStringLiteral("import-pgn"),
             QStringLiteral("Puts a game of a PGN file into a slot of the game index: its record file and its title."));
    QCommandLineOption game(QStringLiteral("game"), QStringLiteral("The game of the file, counted from 1 (1)."),
                            QStringLiteral("K"), QStringLiteral("1"));
    QCommandLineOption slot(QStringLiteral("slot"), QStringLiteral("The slot, 0 to 59."), QStringLiteral("N"));
    QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Replace a game the slot holds."));
    p.parser.addOption(game);
    p.parser.addOption(slot);
    p.parser.addOption(replace);
    p.parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The PGN file."));
    if (!p.parse(arguments))
        return Usage;
    const QStringList files = p.parser.positionalArguments().mid(1);
    if (files.size() != 1)
        return p.usage(QStringLiteral("Name one PGN file."));
    bool numberOk = false, slotOk = false;
    const int number = p.parser.value(game).toInt(&numberOk);
    const int target = p.parser.value(slot).toInt(&slotOk);
    if (!p.parser.isSet(slot) || !slotOk || target < 0 || target > 59)
        return p.usage(QStringLiteral("Give the slot as --slot N, N from 0 to 59."));
    if (!numberOk || number < 1)
        return p.usage(QStringLiteral("Give the game as --game K, K from 1."));

    QByteArray bytes;
    QString error;
    if (!PgnTransfer::readUserFile(files[0], &bytes, &error)) {
        say(QStringLiteral("%1 could not be read (%2).").arg(files[0], error));
        return NotHandled;
    }
    const std::vector<chess::pgn::Game> games =
        chess::pgn::readGames(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (number > static_cast<int>(games.size())) {
        say(QStringLiteral("%1 holds %2 games; there is no game %3.").arg(files[0]).arg(games.size()).arg(number));
        return NotHandled;
    }
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    if (PgnTransfer::slotHoldsAGame(*folder, target) && !p.parser.isSet(replace)) {
        say(QStringLiteral("%1 already holds a game; give --replace to replace it.")
                .arg(Recording::recordFileNameFor(target)));
        return NotHandled;
    }
    const chess::pgn::Game &chosen = games[size_t(number - 1)];
    const PgnTransfer::Imported imported = PgnTransfer::importGame(*folder, chosen, number, target, &error);
    if (imported == PgnTransfer::Imported::Nothing) {
        say(QStringLiteral("Nothing was imported: %1.").arg(error));
        return NotHandled;
    }
    if (imported == PgnTransfer::Imported::RecordOnly) {
        say(QStringLiteral("Game %1 of %2 was written to %3, but its title was not filed: %4.")
                .arg(number)
                .arg(files[0], Recording::recordFileNameFor(target), error));
        return NotHandled;
    }
    QString done = QStringLiteral("Game %1 of %2 is game %3 (%4): %5.")
                       .arg(number)
                       .arg(files[0])
                       .arg(target, 3, 10, QLatin1Char('0'))
                       .arg(Recording::recordFileNameFor(target), PgnTransfer::titleFromTags(chosen));
    if (chosen.skippedVariations > 0)
        done +=
            QStringLiteral(" Its main line was imported; %1 variations were left out.").arg(chosen.skippedVariations);
    say(done);
    return Success;
}

int check(const QStringList &arguments)
{
    Parser p(QStringLiteral("check"),
             QStringLiteral("Reports on the journal and every record file of the program folder: whole records, "
                            "damage, and whether each is a legal chess game."));
    if (!p.parse(arguments))
        return Usage;
    if (p.parser.positionalArguments().size() > 1)
        return p.usage(QStringLiteral("check takes no file names."));
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    if (!QDir(folder->dir()).exists()) {
        say(QStringLiteral("There is no folder %1.").arg(folder->dir()));
        return NotHandled;
    }
    static const QRegularExpression recordFile(QStringLiteral("^RF\\d{3}\\.dat$"));
    QStringList names{QStringLiteral("LastMove.dat")};
    for (const QString &name :
         QDir(folder->dir()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name)) {
        if (recordFile.match(name).hasMatch())
            names.append(name);
    }
    int status = Success;
    QByteArray report;
    for (const QString &name : std::as_const(names)) {
        const QString line = PgnTransfer::checkFile(*folder, name, name != QLatin1String("LastMove.dat"));
        if (line.contains(QLatin1String("damaged at")) || line.contains(QLatin1String("left alone")))
            status = NotHandled;
        report += line.toUtf8() + '\n';
    }
    std::fwrite(report.constData(), 1, static_cast<size_t>(report.size()), stdout);
    return status;
}

// The options the two picture commands share, and their reading.
struct PictureOptions {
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
    // The record file and the drawing options; an empty file name when the usage was said.
    QString read(Parser &p, BoardImage::Options *options, int *status)
    {
        const QStringList games = p.parser.positionalArguments().mid(1);
        bool sizeOk = false;
        options->size = p.parser.value(size).toInt(&sizeOk);
        options->flipped = p.parser.isSet(flip);
        options->coordinates = !p.parser.isSet(noCoordinates);
        options->border = p.parser.isSet(border);
        const QString file = games.size() == 1 ? PgnTransfer::recordFileNamed(games.first()) : QString();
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

// A file's problem, said; false when there is one.
bool fileUsable(const QString &file, ProgramFolder::Problem problem)
{
    if (problem == ProgramFolder::Problem::None)
        return true;
    say(QStringLiteral("%1: %2.").arg(file, ProgramFolder::describe(problem)));
    return false;
}

int boardImage(const QStringList &arguments)
{
    Parser p(QStringLiteral("board-image"),
             QStringLiteral("Draws the board of a recorded game as a PNG picture: after its last record, or after "
                            "the first N with --move."));
    PictureOptions picture(p);
    QCommandLineOption move(QStringLiteral("move"), QStringLiteral("The board after the game's first N records."),
                            QStringLiteral("N"));
    p.parser.addOption(move);
    if (!p.parse(arguments))
        return Usage;
    BoardImage::Options options;
    int status = Success;
    const QString file = picture.read(p, &options, &status);
    if (file.isEmpty())
        return status;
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
    const QImage image = BoardImage::Painter(*folder).draw(game.positions.last(), options);
    const QByteArray bytes = BoardImage::png(image);
    if (bytes.isEmpty()) {
        say(QStringLiteral("The picture could not be made."));
        return NotHandled;
    }
    if (!writeOutput(p.parser.value(picture.output), bytes))
        return NotHandled;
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
    if (!p.parse(arguments))
        return Usage;
    BoardImage::Options options;
    int status = Success;
    const QString file = picture.read(p, &options, &status);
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
        return NotHandled;
    }
    return Success;
}

} // namespace

bool CommandLine::wanted(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    const QString first = QString::fromLocal8Bit(argv[1]);
    return commands.contains(first) || first == QLatin1String("--help") || first == QLatin1String("-h") ||
           first == QLatin1String("--version") || first == QLatin1String("-v");
}

int CommandLine::run(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> app;
    if (pictureCommands.contains(QString::fromLocal8Bit(argv[1]))) {
        // Fonts and image formats need a GUI application, which needs no display when offscreen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Its one complaint, of a runtime folder it does not use, would only hide our messages.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtWarningMsg || !text.startsWith(QLatin1String("QStandardPaths:")))
                say(text);
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("knightquill"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KNIGHTQUILL_VERSION));
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (command == QLatin1String("export-pgn"))
        return exportPgn(arguments);
    if (command == QLatin1String("import-pgn"))
        return importPgn(arguments);
    if (command == QLatin1String("check"))
        return check(arguments);
    if (command == QLatin1String("board-image"))
        return boardImage(arguments);
    if (command == QLatin1String("animate"))
        return animate(arguments);
    Parser p(QString(), QStringLiteral("Knightquill records and replays chess games. Without a command it opens "
                                       "its window. Commands (each with --help):\n"
                                       "  export-pgn   write recorded games as PGN\n"
                                       "  import-pgn   put a game of a PGN file into a slot of the index\n"
                                       "  check        report on the game files of the program folder\n"
                                       "  board-image  draw the board of a recorded game as a PNG picture\n"
                                       "  animate      write a recorded game as an animated GIF"));
    p.parse(arguments);
    return p.usage(QStringLiteral("Unknown command."));
}
