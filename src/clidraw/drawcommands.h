#pragma once

#include <QStringList>

// The commands that draw: board-image, animate and review (its graph). They need fonts and
// image formats, so they run with Qt Gui, offscreen, and live beside the windows.
namespace DrawCommands {

int run(int argc, char *argv[]);

} // namespace DrawCommands

namespace Cli {

int boardImage(const QStringList &arguments);
int animate(const QStringList &arguments);
int review(const QStringList &arguments);

} // namespace Cli
