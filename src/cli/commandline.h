#pragma once

// The program without a window, for scripts and tests: "knightquill export-pgn", "import-pgn",
// "check", "pgn-check" and "opening", with --help and --version. Messages go to standard error;
// the exit status is 0 for success, 1 for a usage error and 2 for a file or game that could not
// be handled.
namespace CommandLine {

// True when the arguments ask for a command rather than the window.
bool wanted(int argc, char *argv[]);
// True for a command that draws (board-image, animate, review): those run with the windows'
// part of the program, which holds the pictures.
bool drawing(int argc, char *argv[]);
// Runs a command that does not draw, with Qt Core alone.
int run(int argc, char *argv[]);
// Gives the application its name and version, for --help and --version.
void name();

} // namespace CommandLine
