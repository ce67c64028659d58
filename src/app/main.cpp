#include "shell/appcontext.h"
#include "shell/mdiform1.h"
#include "shell/qtmessageboxes.h"
#include "shell/twips.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installDesignFonts();

    QtMessageBoxes boxes;
    AppContext context(QCoreApplication::applicationDirPath(), boxes);
    MDIForm1 frame(context);
    boxes.setParent(&frame);
    frame.showMaximized();
    // Without a window manager (a bare X server) nobody honours the maximise request: fill the
    // screen ourselves, leaving the normal size alone wherever a desktop does the job.
    const QSize normalSize = frame.size();
    QTimer::singleShot(0, &frame, [&frame, normalSize] {
        if (frame.size() == normalSize && frame.screen())
            frame.setGeometry(frame.screen()->availableGeometry());
    });
    return app.exec();
}
