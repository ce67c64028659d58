#include "commandline.h"

#include "cli.h"
#include "version.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

using namespace Cli;

namespace {

const QStringList commands{QStringLiteral("export-pgn"), QStringLiteral("import-pgn"),  QStringLiteral("check"),
                           QStringLiteral("pgn-check"),  QStringLiteral("board-image"), QStringLiteral("animate"),
                           QStringLiteral("review"),     QStringLiteral("opening")};
// The commands that draw, and so need fonts and image formats: a display-less Qt for them.
const QStringList pictureCommands{QStringLiteral("board-image"), QStringLiteral("animate"), QStringLiteral("review"),
                                  QStringLiteral("opening")};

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
    if (command == QLatin1String("pgn-check"))
        return pgnCheck(arguments);
    if (command == QLatin1String("board-image"))
        return boardImage(arguments);
    if (command == QLatin1String("animate"))
        return animate(arguments);
    if (command == QLatin1String("review"))
        return review(arguments);
    if (command == QLatin1String("opening"))
        return opening(arguments);
    Parser p(QString(), QStringLiteral("Knightquill records and replays chess games. Without a command it opens "
                                       "its window. Commands (each with --help):\n"
                                       "  export-pgn   write recorded games as PGN\n"
                                       "  import-pgn   put a game of a PGN file into a slot of the index\n"
                                       "  check        report on the game files of the program folder\n"
                                       "  pgn-check    check every move of every game of a PGN file\n"
                                       "  board-image  draw the board of a recorded game as a PNG picture\n"
                                       "  animate      write a recorded game as an animated GIF\n"
                                       "  review       judge a recorded game with a chess engine, as annotated PGN\n"
                                       "  opening      name the opening of a position or of a recorded game"));
    p.parse(arguments);
    return p.usage(QStringLiteral("Unknown command."));
}
