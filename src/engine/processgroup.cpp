#include "processgroup.h"

#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace processgroup {

bool signal(pid_t group, int signal)
{
    return group > 0 && ::kill(-group, signal) == 0;
}

namespace {

// From /proc/PID/stat: "pid (name) state ppid pgrp ...". The name may hold blanks and
// parentheses, so the fields are read after the last ')'.
bool runsIn(const char *pid, pid_t group)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    std::FILE *file = std::fopen(path, "re");
    if (!file)
        return false; // ended meanwhile
    char text[1024];
    const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[read] = '\0';
    const char *close = std::strrchr(text, ')');
    if (!close)
        return false;
    char state = 0;
    long parent = 0, pgrp = 0;
    if (std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3)
        return false;
    return pgrp == group && state != 'Z' && state != 'X';
}

} // namespace

bool running(pid_t group)
{
    if (group <= 0 || (::kill(-group, 0) != 0 && errno == ESRCH))
        return false;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return true; // no way to tell an ended process from a running one: it runs
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        if (runsIn(entry->d_name, group)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

void awaitEnd(const std::vector<pid_t> &groups, QDeadlineTimer deadline)
{
    for (pid_t group : groups)
        while (running(group) && !deadline.hasExpired())
            QThread::msleep(10);
}

} // namespace processgroup
