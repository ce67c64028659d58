#include "shell/appcontext.h"
#include "shell/mdiform1.h"
#include "shell/qtmessageboxes.h"
#include "shell/twips.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installDesignFonts();

    QtMessageBoxes boxes;
    AppContext context(QCoreApplication::applicationDirPath(), boxes);
    MDIForm1 frame(context);
    boxes.setParent(&frame);
    // The desktop's window manager maximises the frame; nothing here second-guesses it.
    frame.showMaximized();
    return app.exec();
}
