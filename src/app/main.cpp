#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/mdiform1.h"
#include "shell/qtmessageboxes.h"
#include "shell/twips.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // A command runs without a display.
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv);
    QApplication app(argc, argv);
    // The board's view settings (flipped, coordinates) live in ~/.config/Knightquill/.
    QCoreApplication::setOrganizationName(QStringLiteral("Knightquill"));
    installDesignFonts();

    QtMessageBoxes boxes;
    AppContext context(QCoreApplication::applicationDirPath(), boxes);
    MDIForm1 frame(context);
    boxes.setParent(&frame);
    // The desktop's window manager maximises the frame; nothing here second-guesses it.
    frame.showMaximized();
    return app.exec();
}
