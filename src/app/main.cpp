#include "gamefiles/appcontext.h"
#include "cli/commandline.h"
#include "mdiform1.h"
#include "widgets/qtmessageboxes.h"
#include "widgets/twips.h"
#include "storage/userfolder.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // A command runs without a display.
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv);
    QApplication app(argc, argv);
    installDesignFonts();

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
