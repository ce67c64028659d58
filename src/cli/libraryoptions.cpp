/*
 * Turns the options shared by the library commands into a search filter and a position, opens the
 * database and catches its errors. filterOf() comes first because it also checks the length of
 * values that positionOf() and openLibrary() use later. Both parsing functions report a mistake
 * through the parser's usage() and leave its status with the caller. openLibrary() and guarded()
 * say their own errors, so a caller only has to pass the status on.
 */
#include "libraryoptions.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace Cli {

// Returns the filter, or nothing after a usage error, with the exit status in *status. On success
// *status is not written, so the caller sets it beforehand. An option that was not given leaves
// its field without effect.
std::optional<LibrarySearch::Filter> filterOf(Parser &p, LibraryOptions &o, int *status)
{
    LibrarySearch::Filter filter;
    const QCommandLineParser &parser = p.parser;
    // Lets each check end in a single return: it prints the reason, stores the status and gives
    // the empty optional.
    const auto wrong = [&](const QString &why) {
        *status = p.usage(why);
        return std::nullopt;
    };
    // An empty value is never "no filter": a script with an unset variable would otherwise find,
    // export or remove every game. And every value has a bound, said before any work.
    const std::pair<const QCommandLineOption *, int> bounded[] = {{&o.library, 4096},
                                                                  {&o.player, LibraryOptions::maxText},
                                                                  {&o.colour, 10},
                                                                  {&o.result, 10},
                                                                  {&o.eco, 10},
                                                                  {&o.from, 10},
                                                                  {&o.to, 10},
                                                                  {&o.event, LibraryOptions::maxText},
                                                                  {&o.minElo, 10},
                                                                  {&o.fen, 128},
                                                                  {&o.moves, LibraryOptions::maxMovesText}};
    // Goes through the given options only. Trimming serves the test for emptiness: "  " is
    // refused, but a value with text in it is used as it was typed. The library path, --fen and
    // --moves are checked here although this function does not use them.
    for (const auto &[option, most] : bounded) {
        if (!parser.isSet(*option))
            continue;
        const QString name = option->names().first();
        const QString value = parser.value(*option);
        if (value.trimmed().isEmpty())
            return wrong(QStringLiteral("--%1 was given an empty value: give one, or leave the option out.").arg(name));
        if (value.size() > most)
            return wrong(QStringLiteral("--%1 takes at most %2 characters (%3 were given).")
                             .arg(name)
                             .arg(most)
                             .arg(value.size()));
    }
    filter.player = parser.value(o.player);
    if (parser.isSet(o.colour)) {
        const QString colour = parser.value(o.colour).toLower();
        if (colour != QLatin1String("white") && colour != QLatin1String("black"))
            return wrong(QStringLiteral("Give --colour white or --colour black."));
        // A colour says which side the named player had, so without a name it would select nothing
        // meaningful.
        if (filter.player.isEmpty())
            return wrong(QStringLiteral("--colour is the colour of --player NAME: give both."));
        filter.colour = colour == QLatin1String("white") ? LibrarySearch::Filter::Colour::White
                                                         : LibrarySearch::Filter::Colour::Black;
    }
    if (parser.isSet(o.result)) {
        filter.result = LibrarySearch::resultCode(parser.value(o.result));
        if (!filter.result)
            return wrong(QStringLiteral("Give --result as 1-0, 0-1, 1/2-1/2 or *."));
    }
    if (parser.isSet(o.eco)) {
        // A single code is a range of one: "b20" splits into one part, which is both first and
        // last, and gives B20 to B20. "a00-b99" gives A00 to B99, and a third part is refused.
        const QStringList range = parser.value(o.eco).toUpper().split(u'-');
        static const QRegularExpression code(QStringLiteral("^[A-E][0-9][0-9]$"));
        if (range.size() > 2 || !code.match(range.first()).hasMatch() || !code.match(range.last()).hasMatch())
            return wrong(QStringLiteral("Give --eco as a code (B20) or a range (A00-E99)."));
        filter.ecoFrom = range.first();
        filter.ecoTo = range.last();
    }
    static const QRegularExpression date(QStringLiteral("^[0-9]{4}(\\.[0-9]{2}(\\.[0-9]{2})?)?$"));
    // Pairs each option with the field it fills, so both dates pass through the same check. The
    // field is written before it is checked, which does no harm because a bad value returns
    // without the filter.
    for (const auto &[option, field] : {std::pair{&o.from, &filter.from}, std::pair{&o.to, &filter.to}}) {
        if (!parser.isSet(*option))
            continue;
        *field = parser.value(*option);
        if (!date.match(*field).hasMatch())
            return wrong(QStringLiteral("Give --%1 as YYYY, YYYY.MM or YYYY.MM.DD.").arg(option->names().first()));
    }
    filter.event = parser.value(o.event);
    if (parser.isSet(o.minElo)) {
        bool ok = false;
        // The lower bound of 1 keeps 0 free to mean that no Elo was asked for, which
        // removeCommand() relies on.
        filter.minElo = parser.value(o.minElo).toInt(&ok);
        if (!ok || filter.minElo < 1 || filter.minElo > 4000)
            return wrong(QStringLiteral("Give --min-elo N with N from 1 to 4000."));
    }
    return filter;
}

// Has three outcomes: a position; nothing with *status untouched, when neither option was given;
// and nothing with a usage status, when the value was wrong. The caller must therefore set *status
// to Success first and test it afterwards.
std::optional<chess::Position> positionOf(Parser &p, LibraryOptions &o, int *status)
{
    const QCommandLineParser &parser = p.parser;
    if (parser.isSet(o.fen) && parser.isSet(o.moves)) {
        *status = p.usage(QStringLiteral("Give --fen or --moves, not both."));
        return std::nullopt;
    }
    if (parser.isSet(o.fen)) {
        std::string error;
        const std::optional<chess::Position> at = chess::Position::fromFen(parser.value(o.fen).toStdString(), &error);
        if (!at)
            *status = p.usage(QStringLiteral("--fen is no position: %1.").arg(QString::fromStdString(error)));
        return at;
    }
    if (!parser.isSet(o.moves))
        return std::nullopt;
    // Begins at the start of a game and plays the moves one after another, since a move in short
    // notation has a meaning only in the position before it. For "1. e4 e5 2. Nf3 *" the tokens
    // "1.", "2." and "*" are skipped and three moves are played.
    chess::Position at;
    for (const QString &token : parser.value(o.moves).split(u' ', Qt::SkipEmptyParts)) {
        if (token.endsWith(u'.') || token.contains(QLatin1String("...")) || LibrarySearch::resultCode(token))
            continue; // move numbers and a result, as a pasted game has them
        // Read against the position reached so far, so the message names the first move that does
        // not fit there.
        const std::optional<chess::Move> move = at.parseSan(token.toStdString());
        if (!move) {
            *status = p.usage(QStringLiteral("--moves: %1 is not a legal move there.").arg(token));
            return std::nullopt;
        }
        at.play(*move);
    }
    return at;
}

// Returns null after saying why, so callers need no message of their own. The write flag is passed
// on to Library::open(), and the path is the default one unless --library names another.
std::unique_ptr<Library> openLibrary(Parser &p, LibraryOptions &o, bool write)
{
    const QString path = p.parser.isSet(o.library) ? p.parser.value(o.library) : Library::defaultPath();
    QString why;
    // Said once, however long the wait: the library outlives this function, so the flag is its own.
    auto said = std::make_shared<bool>(false);
    // Bringing a large library up to this version's layout takes a while: said as it starts, then
    // about every two seconds, and when done.
    QElapsedTimer sinceSaid;
    // The first call speaks because the timer has not been started, and the last because done has
    // reached total; those between are dropped until 2000 ms have passed since the last message.
    // The timer is a local held by reference, so this callback may run only while open() does,
    // unlike the waiting one, which shares ownership of its flag.
    const auto bringingUp = [&sinceSaid, path](qint64 done, qint64 total) {
        if (sinceSaid.isValid() && done < total && sinceSaid.elapsed() < 2000)
            return;
        sinceSaid.start();
        say(QStringLiteral("Bringing the library %1 up to this version's layout: %2 of %3 games.")
                .arg(path)
                .arg(done)
                .arg(total));
    };
    std::unique_ptr<Library> library = Library::open(
        path, write, &why,
        [said, path](int) {
            if (!*said)
                say(QStringLiteral("The library %1 is in use by another Knightquill; waiting for it.").arg(path));
            *said = true;
        },
        bringingUp);
    if (!library)
        say(why);
    return library;
}

// Runs the work at once, in the caller's thread, and returns Success unless it throws Sql::Error;
// other exceptions pass through. Success means only that no SQL error came up, so work that can
// fail otherwise must keep its own status, as removeCommand() does.
int guarded(Library &library, const std::function<void()> &work, const QString &after)
{
    try {
        work();
    } catch (const Sql::Error &error) {
        // The library words the failure, and the caller's closing sentence, if there is one,
        // follows after a space.
        say(library.failure(error) + (after.isEmpty() ? QString() : u' ' + after));
        return NotHandled;
    }
    return Success;
}

} // namespace Cli
