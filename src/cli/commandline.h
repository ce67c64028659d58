#pragma once

// The program without a window, for scripts and tests: "knightquill export-pgn", "import-pgn"
// and "check", with --help and --version. Messages go to standard error; the exit status is 0
// for success, 1 for a usage error and 2 for a file or game that could not be handled.
namespace CommandLine {

// True when the arguments ask for a command rather than the window.
bool wanted(int argc, char *argv[]);
int run(int argc, char *argv[]);

} // namespace CommandLine
