// Runs a command and writes its wall time (s) and peak resident memory (kB) to a file. The
// command is started from this small process, not from the benchmark's Python: Linux keeps the
// peak of the process that forked across exec, so a child of a large parent would report the
// parent's memory as its own. Usage: peakrun <out-file> <command> [args...]
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: peakrun <out-file> <command> [args...]\n");
        return 127;
    }
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 127;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (std::FILE *out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%.6f %ld\n", seconds, usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
