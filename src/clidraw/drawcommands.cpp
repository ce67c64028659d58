#include "drawcommands.h"

#include "cli/cli.h"
#include "cli/commandline.h"

#include <QGuiApplication>

int DrawCommands::run(int argc, char *argv[])
{
    // Fonts and image formats need a GUI application, which needs no display when offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its one complaint, of a runtime folder it does not use, would only hide our messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtWarningMsg || !text.startsWith(QLatin1String("QStandardPaths:")))
            Cli::say(text);
    });
    QGuiApplication app(argc, argv);
    CommandLine::name();
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (command == QLatin1String("board-image"))
        return Cli::boardImage(arguments);
    if (command == QLatin1String("animate"))
        return Cli::animate(arguments);
    return Cli::review(arguments);
}
