// Puts its argument on the X clipboard, as a chat or a browser would, and serves it until another
// program takes the clipboard or a minute has passed: the end-to-end run pastes from it.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kq_setclipboard TEXT\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    const QString text = QString::fromLocal8Bit(argv[1]);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [&] {
        if (!clipboard->ownsClipboard())
            app.quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
