#include "cli/commandline.h"
#include "clidraw/drawcommands.h"
#include "gamefiles/appcontext.h"
#include "mdiform1.h"
#include "storage/userfolder.h"
#include "widgets/qtmessageboxes.h"
#include "widgets/twips.h"

#include <QApplication>

// The part of the program that draws: the windows and the drawing commands. The launcher loads
// it only for them, so that a command that needs neither starts with Qt Core alone.
extern "C" __attribute__((visibility("default"))) int knightquillWindowsMain(int argc, char *argv[])
{
    if (CommandLine::drawing(argc, argv))
        return DrawCommands::run(argc, argv);
    QApplication app(argc, argv);
    installDesignFonts();
    QtMessageBoxes::keepNoSettings();

    QtMessageBoxes boxes;
    // Beside the executable when the player can write there; else in the player's own folder.
    const FolderChoice choice = chooseFolder(QCoreApplication::applicationDirPath(), userDataFolder());
    AppContext context(folderFor(choice), boxes);
    MDIForm1 frame(context);
    boxes.setParent(&frame);
    if (!choice.problem.isEmpty())
        boxes.inform(choice.problem);
    // The desktop's window manager maximises the frame; nothing here second-guesses it.
    frame.showMaximized();
    return app.exec();
}
