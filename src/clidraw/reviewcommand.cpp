/*
 * Turns one game, from a record slot or a PGN file, into annotated PGN with engine evaluations,
 * and on request a graph. Both kinds of game are first brought into the same Source, so everything
 * after that is shared. Evaluations kept under the Source's key are loaded before the engine
 * starts and saved after it succeeds. The engine work runs in a local event loop ended by the
 * reviewer's signals, and output is written only once the whole review is done. A game that breaks
 * off early is still reviewed up to that point, but the command then returns NotHandled.
 */
#include "cli/cli.h"
#include "drawcommands.h"

#include "engine/engineprocess.h"
#include "gamefiles/pgntransfer.h"
#include "pictures/boardimage.h"
#include "pictures/evalgraph.h"
#include "review/annotatedpgn.h"
#include "review/gamereview.h"
#include "review/reviewcache.h"

#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>

#include <cstdio>
#include <unistd.h>

// The review command: a recorded game judged by a chess engine, written as annotated PGN.
namespace Cli {

namespace {

// Each side's accuracy and its counts of marks, a short table for standard error.
QString summaryTable(const Review &review)
{
    // The widths used below are those of this heading: the name's 6 and the accuracy's 11 make 17,
    // where "accuracy" ends, and 14, 10 and 10 end under the other three words. Changing a word
    // here means changing its width there.
    QString table = QStringLiteral("         accuracy  inaccuracies  mistakes  blunders");
    for (const chess::Color side : {chess::White, chess::Black}) {
        const std::optional<double> accuracy = review.accuracy(side);
        const Review::Counts counts = review.counts(side);
        // The negative width aligns the name to the left, the others to the right. An accuracy is
        // rounded to a whole number, 87.5 to 88, and a side without one gets a dash.
        table += QStringLiteral("\n%1%2%3%4%5")
                     .arg(side == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow"), -6)
                     .arg(accuracy ? QString::number(std::lround(*accuracy)) : QStringLiteral("-"), 11)
                     .arg(counts.inaccuracies, 14)
                     .arg(counts.mistakes, 10)
                     .arg(counts.blunders, 10);
    }
    return table;
}

// What is reviewed: a slot's game, or a game of a PGN file.
struct Source {
    QString name; // "RF001.dat", or "game 2 of games.pgn"
    ChessGame::Exported game;
    chess::pgn::Tags tags; // as the annotated PGN carries them
    QByteArray key;        // keys the kept reviews
    QString problem;       // why the game stops before its end
};

// Empty when the game cannot be used at all. A game that merely stops early is returned, with the
// reason in its problem field.
std::optional<Source> slotGame(const Parser &p, const QString &file)
{
    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return std::nullopt;
    // Takes the three digits after "RF": "RF007.dat" gives "007", so position 7.
    const int position = file.mid(2, 3).toInt();
    PgnTransfer::ForReview read = PgnTransfer::readForReview(*folder, file, PgnTransfer::gameTitle(*folder, position));
    if (!read.tooLong.isEmpty()) {
        say(read.tooLong);
        return std::nullopt;
    }
    if (!fileUsable(file, read.exported.fileProblem))
        return std::nullopt;
    // The values follow the order of Source's fields. The bytes read serve as the key, so a record
    // whose bytes change no longer matches the review kept for it.
    return Source{file, std::move(read.exported.game), std::move(read.exported.tags), std::move(read.bytes),
                  read.exported.problem};
}

// A game of a PGN file, reviewed as it is: no slot, nothing written to the program folder. Its
// tags are all kept; the opening is named when the game names none.
std::optional<Source> pgnGame(const QString &path, int number)
{
    PgnTransfer::PgnFile pgn;
    QString error;
    if (!pgn.open(path, &error)) {
        say(QStringLiteral("%1 could not be read (%2).").arg(path, error));
        return std::nullopt;
    }
    std::optional<chess::pgn::Game> read = gameOf(pgn, path, number);
    if (!read)
        return std::nullopt;
    Source source;
    source.name = QStringLiteral("game %1 of %2").arg(number).arg(path);
    // Playing the game may stop at a move that fails; the error is kept as the problem, and the
    // moves played before it are still reviewed.
    const chess::pgn::Played played = chess::pgn::play(*read);
    source.problem = QString::fromStdString(played.error);
    source.game.start = played.start;
    // Begins at the start position and is advanced by each move in the loop, so it ends as the
    // position after the last move played.
    source.game.end = played.start;
    // The key is built from the starting position and the moves alone, as in "pgn", the FEN, then
    // "e2e4 e7e5". Editing tags or renaming the file therefore leaves a kept review usable, while
    // another move or start gives another key.
    source.key = "pgn " + QByteArray::fromStdString(played.start.fen());
    for (const chess::Move &move : played.moves) {
        source.game.moves.push_back({move, "", "", {}, {}});
        source.game.end.play(move);
        source.key += ' ' + QByteArray::fromStdString(chess::uci::moveText(move));
    }
    source.tags = read->tags;
    // Looks at the tags as they stand at each call, not as they were read. The Result test further
    // down relies on this, since it must see that the tag has just been erased.
    const auto named = [&source](const char *name) {
        return std::any_of(source.tags.begin(), source.tags.end(),
                           [name](const auto &tag) { return tag.first == name; });
    };
    // Either tag alone is enough to leave the file's own naming untouched, so the two are never
    // mixed from different sources.
    if (!named("ECO") && !named("Opening")) {
        const chess::pgn::Tags opening = ChessGame::openingTags(source.game);
        source.tags.insert(source.tags.end(), opening.begin(), opening.end());
    }
    // A game that stops early has no result; one without a Result tag gets the one it ends with.
    std::erase_if(source.tags,
                  [&source](const auto &tag) { return tag.first == "Result" && !source.problem.isEmpty(); });
    // Must follow the erasing above: a game tagged "1-0" that breaks off loses that tag there and
    // gets "*" here. A complete game keeps the tag it has.
    if (!named("Result"))
        source.tags.emplace_back("Result", source.problem.isEmpty() ? read->result : std::string("*"));
    return source;
}

// A PGN file named as the game: a name ending in .pgn, or any file that is there.
bool namesPgnFile(const QString &game)
{
    // A missing file ending in .pgn still counts, so that the user is told it could not be read
    // rather than that it names no game.
    return game.endsWith(QLatin1String(".pgn"), Qt::CaseInsensitive) || QFileInfo::exists(game);
}

} // namespace

int review(const QStringList &arguments)
{
    Parser p(
        QStringLiteral("review"),
        QStringLiteral("Reviews a game with a UCI chess engine (Stockfish by default) and writes it as annotated "
                       "PGN: an evaluation after every move, marks on inaccuracies, mistakes and blunders, and the "
                       "best line after a marked move. The game is a recorded one or a game of a PGN file, which "
                       "is reviewed as it is, without importing it."));
    QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("FILE"));
    QCommandLineOption engine(QStringLiteral("engine"),
                              QStringLiteral("The UCI engine to use, a path or a name on the PATH (stockfish)."),
                              QStringLiteral("PATH"), QStringLiteral("stockfish"));
    QCommandLineOption nodes(QStringLiteral("nodes"),
                             QStringLiteral("Nodes searched in each position, 1 to %1 (%2).")
                                 .arg(GameReview::maxNodes)
                                 .arg(GameReview::defaultNodes),
                             QStringLiteral("N"), QString::number(GameReview::defaultNodes));
    QCommandLineOption jobs(QStringLiteral("jobs"),
                            QStringLiteral("Engine processes at once, 1 to %1 (%2, the number of cores).")
                                .arg(GameReview::maxJobs)
                                .arg(GameReview::defaultJobs()),
                            QStringLiteral("N"), QString::number(GameReview::defaultJobs()));
    QCommandLineOption graph(QStringLiteral("graph"),
                             QStringLiteral("Also draw the evaluation graph as a PNG picture."),
                             QStringLiteral("FILE.png"));
    QCommandLineOption game(QStringLiteral("game"),
                            QStringLiteral("For a PGN file: the game of the file, counted from 1 (1)."),
                            QStringLiteral("K"), QStringLiteral("1"));
    p.parser.addOptions({output, engine, nodes, jobs, graph, game});
    p.parser.addPositionalArgument(QStringLiteral("GAME"),
                                   QStringLiteral("A list position (0 to 59), a record file name (RF007.dat) or a PGN "
                                                  "file (games.pgn)."));
    if (!p.parse(arguments))
        return Usage;
    // Drops the command word, leaving what the user named.
    const QStringList games = p.parser.positionalArguments().mid(1);
    if (games.size() != 1)
        return p.usage(QStringLiteral("Name one game."));
    // A recorded game is tried first: an argument accepted as one is not looked up as a file, even
    // if a file of that name exists.
    const QString file = PgnTransfer::recordFileNamed(games.first());
    const bool pgn = file.isEmpty() && namesPgnFile(games.first());
    if (file.isEmpty() && !pgn)
        return p.usage(QStringLiteral("%1 names no game: give a list position, a record file name or a PGN file.")
                           .arg(games.first()));
    bool numberOk = false;
    const int number = p.parser.value(game).toInt(&numberOk);
    // Comes before the range check, so --game with a recorded game gets this answer whatever its
    // number. An unset option passes both checks with its default of 1.
    if (p.parser.isSet(game) && !pgn)
        return p.usage(QStringLiteral("--game K chooses a game of a PGN file; %1 is a recorded game.").arg(file));
    if (!numberOk || number < 1)
        return p.usage(QStringLiteral("Give the game as --game K, K from 1."));
    const auto nodeLimit = p.number(nodes, 1, GameReview::maxNodes);
    if (!nodeLimit)
        return p.usage(QStringLiteral("Give --nodes N with N from 1 to %1.").arg(GameReview::maxNodes));
    const auto processes = p.number(jobs, 1, GameReview::maxJobs);
    if (!processes)
        return p.usage(QStringLiteral("Give --jobs N with N from 1 to %1.").arg(GameReview::maxJobs));

    const std::optional<Source> source = pgn ? pgnGame(games.first(), number) : slotGame(p, file);
    if (!source)
        return NotHandled;
    if (source->game.moves.empty()) {
        say(source->problem.isEmpty()
                ? QStringLiteral("%1 holds no move to review.").arg(source->name)
                : QStringLiteral("%1: %2; it holds no move to review.").arg(source->name, source->problem));
        return NotHandled;
    }
    const QString program = EngineProcess::find(p.parser.value(engine));
    if (program.isEmpty()) {
        say(EngineProcess::missingMessage(p.parser.value(engine)));
        return NotHandled;
    }

    std::vector<chess::Move> moves;
    for (const chess::pgn::WrittenMove &move : source->game.moves)
        moves.push_back(move.move);
    // The node limit and the engine's name are set before the load, so that the review handed to
    // it already says which settings it is for.
    Review start = Review::of(source->game.start, moves);
    start.nodes = *nodeLimit;
    start.engine = ReviewCache::engineName(program);
    ReviewCache::load(start, source->key);

    GameReview reviewer;
    QEventLoop loop;
    QString failure;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QObject::connect(&reviewer, &GameReview::progress, &loop, [&](int known, int total) {
        if (terminal)
            std::fprintf(stderr, "\rReviewing %s: %d of %d positions", terminalText(source->name).constData(), known,
                         total);
    });
    QObject::connect(&reviewer, &GameReview::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reviewer, &GameReview::failed, &loop, [&](const QString &message) {
        failure = message;
        loop.quit();
    });
    GameReview::Settings settings;
    settings.engine = program;
    settings.nodes = *nodeLimit;
    settings.jobs = static_cast<int>(*processes);
    reviewer.start(std::move(start), settings);
    // The review may already have ended inside start, and its signal with it; entering the loop
    // then would wait for one that does not come again.
    if (reviewer.running())
        loop.exec();
    if (terminal)
        std::fputs("\n", stderr);
    // The review was moved into the reviewer, so from here on it is read through this reference,
    // and the reviewer must outlive its use.
    const Review &review = reviewer.review();
    if (!failure.isEmpty()) {
        say(QStringLiteral("%1 The review stopped after %2 of %3 positions; nothing was written.")
                .arg(failure)
                .arg(review.known())
                .arg(review.evals.size()));
        return NotHandled;
    }
    ReviewCache::rememberEngine(program, review.engine);
    // The save runs first because it fills in the reason tested after it. A failure to keep the
    // review is at most reported: the finished review is still written out.
    if (QString why; !ReviewCache::save(review, source->key, &why) && !why.isEmpty())
        say(why);

    // The status is held back rather than returned at once, so a game with a problem still gets
    // its PGN, table and graph.
    int status = Success;
    if (!source->problem.isEmpty()) {
        say(QStringLiteral("%1: %2. The moves before it are reviewed.").arg(source->name, source->problem));
        status = NotHandled;
    }
    const QByteArray text = QByteArray::fromStdString(AnnotatedPgn::write(review, source->game, source->tags));
    if (!writeResult(p, output, text))
        return NotHandled;
    // Said only after the PGN has been written, and apart from it, so the table does not end up
    // inside the PGN.
    say(summaryTable(review));
    if (p.parser.isSet(graph)) {
        // An empty picture stops the test before the write, so no empty file is left. The PGN is
        // already out by then, and a failure here changes only the status.
        const QByteArray png = BoardImage::png(EvalGraph::image(review, 640, 200));
        if (png.isEmpty() || !writeOutput(p.parser.value(graph), png))
            return NotHandled;
    }
    return status;
}

} // namespace Cli
