// "knightquill puzzles make": puzzles made from the library's games on a chess engine, a game at a
// time, each game's puzzles kept whole as it is finished; a run stopped (Ctrl+C, a kill, a
// failure) goes on from where it stopped when it is started again with the same settings.
#include "cli.h"
#include "libraryoptions.h"

#include "puzzles/puzzlemaker.h"
#include "puzzles/puzzlewords.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace Cli {

// Options are checked first, then the engine is looked up, and only then is the library opened, so
// a mistyped option or a missing engine ends the command before any game is touched. The work runs
// in a local event loop that the maker's signals end. A failed parse returns Usage; a missing
// engine, a library that does not open or a stopped run returns NotHandled.
int makePuzzles(const QStringList &arguments)
{
    Parser p(QStringLiteral("puzzles make"),
             QStringLiteral(
                 "Makes puzzles from the library's games: a quick review of each game on a UCI engine (a game "
                 "reviewed before at the same settings is not searched again) finds the player's mistakes and "
                 "blunders and the chances the opponent gave and the player missed; a deeper search of two lines "
                 "then keeps each only when every move of the player's in its answer is the only good one (the "
                 "second best at least 0.35 behind in winning chances) and the line ends in mate or some +2.5 "
                 "pawns (or, for the player's own mistake, clearly ahead of the move played). Each game's puzzles "
                 "are kept as it is finished; a run stopped goes on from there."));
    LibraryOptions o;
    QCommandLineOption engine(QStringLiteral("engine"),
                              QStringLiteral("The UCI engine to use, a path or a name on the PATH (stockfish)."),
                              QStringLiteral("ENGINE"), QStringLiteral("stockfish"));
    QCommandLineOption nodes(QStringLiteral("nodes"),
                             QStringLiteral("Nodes of the quick review of each position (1 to %1; %2).")
                                 .arg(PuzzleMaker::maxNodes)
                                 .arg(PuzzleMaker::defaultReviewNodes),
                             QStringLiteral("N"), QString::number(PuzzleMaker::defaultReviewNodes));
    QCommandLineOption proofNodes(QStringLiteral("proof-nodes"),
                                  QStringLiteral("Nodes of each search that proves an answer (1 to %1; %2).")
                                      .arg(PuzzleMaker::maxNodes)
                                      .arg(PuzzleMaker::defaultProofNodes),
                                  QStringLiteral("N"), QString::number(PuzzleMaker::defaultProofNodes));
    QCommandLineOption confirmNodes(
        QStringLiteral("confirm-nodes"),
        QStringLiteral("A second, deeper search of each puzzle's first move, at N nodes: a puzzle it does not "
                       "confirm is left out (0, the default: none)."),
        QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption jobs(QStringLiteral("jobs"),
                            QStringLiteral("Engine processes at once (1 to %1; %2).")
                                .arg(GameReview::maxJobs)
                                .arg(GameReview::defaultJobs()),
                            QStringLiteral("N"), QString::number(GameReview::defaultJobs()));
    QCommandLineOption games(QStringLiteral("games"), QStringLiteral("At most N games this run (all by default)."),
                             QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption inaccuracies(QStringLiteral("inaccuracies"),
                                    QStringLiteral("The player's inaccuracies make puzzles too."));
    QCommandLineOption player(QStringLiteral("player"),
                              QStringLiteral("The player's games, the player's side only: part of a name, any "
                                             "case (every game and both sides by default)."),
                              QStringLiteral("NAME"));
    QCommandLineOption timeout(QStringLiteral("timeout"),
                               QStringLiteral("The longest wait for one search, in seconds (1 to 3600; 60): an engine "
                                              "that takes longer is taken to hang, and the run stops."),
                               QStringLiteral("SECONDS"), QStringLiteral("60"));
    QCommandLineOption explain(QStringLiteral("explain"),
                               QStringLiteral("Say of each candidate whether it made a puzzle, and if not, why."));
    p.parser.addOptions({o.library, player, engine, nodes, proofNodes, confirmNodes, jobs, games, inaccuracies, timeout,
                         explain, o.json});
    if (!p.parse(arguments))
        return Usage;
    // The count includes the two command words, "puzzles" and "make", so a third argument is one
    // too many.
    if (p.parser.positionalArguments().size() > 2)
        return p.usage(QStringLiteral("puzzles make takes no file."));
    PuzzleMaker::Settings settings;
    // Each result can be empty, so the tests below ask whether a value was accepted, not whether
    // it is nonzero: the default --confirm-nodes 0 passes, while --nodes 0 falls below its lower
    // bound of 1 and is refused.
    const auto reviewNodes = p.number(nodes, 1, PuzzleMaker::maxNodes);
    const auto proof = p.number(proofNodes, 1, PuzzleMaker::maxNodes);
    const auto confirm = p.number(confirmNodes, 0, PuzzleMaker::maxNodes);
    const auto processes = p.number(jobs, 1, GameReview::maxJobs);
    const auto most = p.number(games, 0, std::numeric_limits<int>::max());
    if (!reviewNodes || !proof || !confirm)
        return p.usage(QStringLiteral("Give --nodes and --proof-nodes from 1 to %1, --confirm-nodes from 0.")
                           .arg(PuzzleMaker::maxNodes));
    if (!processes)
        return p.usage(QStringLiteral("Give --jobs N with N from 1 to %1.").arg(GameReview::maxJobs));
    if (!most)
        return p.usage(QStringLiteral("Give --games N with N from 0."));
    const auto seconds = p.number(timeout, 1, 3600);
    if (!seconds)
        return p.usage(QStringLiteral("Give --timeout SECONDS from 1 to 3600."));
    // The bound of 3600 seconds keeps the product at 3,600,000 at most, well inside an int; the
    // default of 60 becomes 60000 ms.
    settings.timeouts.searchMs = static_cast<int>(*seconds * 1000);
    // Spaces are trimmed before the cut, so leading blanks do not use up the length allowed.
    settings.player = p.parser.value(player).trimmed().left(LibraryOptions::maxText);
    // An empty name is also what an unset option leaves, and that means every game and both sides.
    // Without this test, --player " " would quietly run over the whole library.
    if (p.parser.isSet(player) && settings.player.isEmpty())
        return p.usage(QStringLiteral("Give --player a name."));
    settings.reviewNodes = *reviewNodes;
    settings.proofNodes = *proof;
    settings.confirmNodes = *confirm;
    settings.jobs = static_cast<int>(*processes);
    settings.maxGames = *most;
    settings.inaccuracies = p.parser.isSet(inaccuracies);
    settings.engine = EngineProcess::find(p.parser.value(engine));
    if (settings.engine.isEmpty()) {
        say(EngineProcess::missingMessage(p.parser.value(engine)));
        return NotHandled;
    }
    std::unique_ptr<Library> library = openLibrary(p, o, true);
    if (!library)
        return NotHandled;

    // The maker works on a reference to the library. Locals are destroyed in reverse order, so
    // declaring the library first keeps it alive until the maker is gone.
    PuzzleMaker maker(*library);
    QEventLoop loop;
    QString failure;
    // The progress line rewrites itself with a carriage return, which suits a terminal but would
    // fill a redirected log with fragments, so it is left out there.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QObject::connect(&maker, &PuzzleMaker::progress, &loop, [&](qint64 done, qint64 total, qint64 made) {
        if (terminal)
            std::fprintf(stderr, "\rMaking puzzles: %lld of %lld games, %lld puzzles", static_cast<long long>(done),
                         static_cast<long long>(total), static_cast<long long>(made));
    });
    // Connected only on request. The reason is shown just for a candidate that was not kept; a
    // kept one reads "a puzzle".
    if (p.parser.isSet(explain))
        QObject::connect(&maker, &PuzzleMaker::judged, &loop, [](qint64 game, int ply, bool kept, const QString &why) {
            say(QStringLiteral("Game %1, ply %2: %3").arg(game).arg(ply).arg(kept ? QStringLiteral("a puzzle") : why));
        });
    QObject::connect(&maker, &PuzzleMaker::finished, &loop, &QEventLoop::quit);
    // The message is kept because the loop ends the same way after success and after failure:
    // whether this string is empty is what tells the two apart below.
    QObject::connect(&maker, &PuzzleMaker::failed, &loop, [&](const QString &message) {
        failure = message;
        loop.quit();
    });
    // The connections come before the start, so a signal sent while start is still running is not
    // lost. Such a signal calls quit on a loop that has not begun, which has no effect, and exec
    // would then wait for a second one; hence the check that the maker is still running.
    maker.start(settings);
    if (maker.running())
        loop.exec();
    // Leaves the progress line, which has no line end of its own, so that the next message does
    // not run on from it.
    if (terminal)
        std::fputs("\n", stderr);
    const PuzzleMaker::Counts &counts = maker.counts();
    const QString done = QStringLiteral("%1 worked, %2, %3 made")
                             .arg(counted(counts.games, "game"), counted(counts.candidates, "candidate"),
                                  counted(counts.made, "puzzle"));
    // The counts still tell what was done before the stop. Returning here also means that a failed
    // run prints no JSON.
    if (!failure.isEmpty()) {
        say(QStringLiteral("%1 The run stopped: %2 before it; the game under way was left as it was.")
                .arg(failure, done));
        return NotHandled;
    }
    if (p.parser.isSet(o.json)) {
        // The time is divided as a double to keep the fraction: 2500 ms gives 2.5, where whole
        // numbers would give 2.
        QJsonObject out{{QStringLiteral("games"), counts.games},
                        {QStringLiteral("candidates"), counts.candidates},
                        {QStringLiteral("made"), counts.made},
                        {QStringLiteral("seconds"), double(counts.engineMs) / 1000.0}};
        // Without a confirming search these two keys are absent rather than zero, so a reader of
        // the JSON must allow for that.
        if (settings.confirmNodes > 0) {
            out[QStringLiteral("confirmed")] = counts.confirmed;
            out[QStringLiteral("unconfirmed")] = counts.unconfirmed;
        }
        print(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    }
    // Said with --json as well. With a confirming search the sentence ends like "(2 confirmed by
    // the deeper search, 1 not)."; without one it ends in a plain full stop.
    say(done + (settings.confirmNodes > 0 ? QStringLiteral(" (%1 confirmed by the deeper search, %2 not).")
                                                .arg(counts.confirmed)
                                                .arg(counts.unconfirmed)
                                          : QStringLiteral(".")));
    return Success;
}

} // namespace Cli
