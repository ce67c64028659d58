#include "cli/commandline.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The windows and the drawing commands, in a library beside the executable, loaded only when
// wanted: a command that neither draws nor opens a window then never loads Qt Gui or Widgets.
int runWindows(int argc, char *argv[])
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "Knightquill cannot find its own program file.\n");
        return 2;
    }
    std::string path(self, static_cast<std::size_t>(length));
    path = path.substr(0, path.rfind('/') + 1) + "lib/knightquill-windows.so";
    void *windows = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto main =
        windows ? reinterpret_cast<int (*)(int, char **)>(::dlsym(windows, "knightquillWindowsMain")) : nullptr;
    if (!main) {
        std::fprintf(stderr, "Knightquill's windows could not be loaded: %s\n", ::dlerror());
        return 2;
    }
    // Not unloaded: Qt's own exit handlers may still run code of it.
    return main(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    // Usage and help name the program as a player types it, not by the launcher's path to it
    // ("/usr/bin/../lib/knightquill/knightquill"); the program finds its folder through
    // /proc/self/exe, never through this name.
    static char name[] = "knightquill";
    if (argc > 0)
        argv[0] = name;
    if (CommandLine::wanted(argc, argv) && !CommandLine::drawing(argc, argv))
        return CommandLine::run(argc, argv);
    return runWindows(argc, argv);
}
