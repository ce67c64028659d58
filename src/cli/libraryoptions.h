#pragma once

#include "cli.h"
#include "library/library.h"
#include "library/librarysearch.h"

#include <QCommandLineOption>

#include <functional>
#include <memory>
#include <optional>

// What the library commands share: their options, the filter and the position read from them,
// and the library opened as they name it.
namespace Cli {

// The options the commands share, and what they read from them.
struct LibraryOptions {
    // The longest name or event searched for, as the Library window's fields allow, and the
    // longest --moves (some 500 moves).
    static constexpr int maxText = 200;
    static constexpr int maxMovesText = 4000;

    QCommandLineOption library{
        QStringLiteral("library"),
        QStringLiteral("The library file (by default $XDG_DATA_HOME/knightquill/library/library.sqlite)."),
        QStringLiteral("FILE")};
    QCommandLineOption player{QStringLiteral("player"), QStringLiteral("Games of a player: part of a name, any case."),
                              QStringLiteral("NAME")};
    QCommandLineOption colour{QStringLiteral("colour"), QStringLiteral("The player's colour: white or black."),
                              QStringLiteral("COLOUR")};
    QCommandLineOption result{QStringLiteral("result"), QStringLiteral("1-0, 0-1, 1/2-1/2 or *."), QStringLiteral("R")};
    QCommandLineOption eco{QStringLiteral("eco"), QStringLiteral("An ECO code or range: B20 or B20-B99."),
                           QStringLiteral("RANGE")};
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("Games from this date on (1999, 1999.06)."),
                            QStringLiteral("DATE")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Games up to this date (2005, 2005.12.31)."),
                          QStringLiteral("DATE")};
    QCommandLineOption event{QStringLiteral("event"), QStringLiteral("Part of the event's name."),
                             QStringLiteral("TEXT")};
    QCommandLineOption minElo{QStringLiteral("min-elo"), QStringLiteral("Both players rated at least N."),
                              QStringLiteral("N")};
    QCommandLineOption fen{QStringLiteral("fen"), QStringLiteral("Games through this position (FEN)."),
                           QStringLiteral("FEN")};
    QCommandLineOption moves{
        QStringLiteral("moves"),
        QStringLiteral("Games through the position after these moves from the start (\"e4 e5 Nf3\")."),
        QStringLiteral("MOVES")};
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("One JSON document on standard output.")};

    void addFilters(QCommandLineParser &parser, bool position)
    {
        parser.addOptions({library, player, colour, result, eco, from, to, event, minElo});
        if (position)
            parser.addOptions({fen, moves});
    }
};

// Every filter the player gave; nothing, with the usage said, when one is wrong (*status Usage).
std::optional<LibrarySearch::Filter> filterOf(Parser &p, LibraryOptions &o, int *status);
// The position of --fen or --moves; nothing when neither is given (*status is set when one is wrong).
std::optional<chess::Position> positionOf(Parser &p, LibraryOptions &o, int *status);
// The library of --library or the default one; nothing, with the reason said, when it cannot be used.
std::unique_ptr<Library> openLibrary(Parser &p, LibraryOptions &o, bool write);

// Runs a command's work on the library: Success, or NotHandled with the library's failure said
// (and `after`, a sentence more, when given).
int guarded(Library &library, const std::function<void()> &work, const QString &after = QString());

} // namespace Cli
