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

#include <cstdio>
#include <unistd.h>

// The review command: a recorded game judged by a chess engine, written as annotated PGN.
namespace Cli {

namespace {

// A number option within bounds; nothing when it is not one.
std::optional<qint64> bounded(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 low,
                              qint64 high)
{
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Each side's accuracy and its counts of marks, a short table for standard error.
QString summaryTable(const Review &review)
{
    QString table = QStringLiteral("         accuracy  inaccuracies  mistakes  blunders");
    for (const chess::Color side : {chess::White, chess::Black}) {
        const std::optional<double> accuracy = review.accuracy(side);
        const Review::Counts counts = review.counts(side);
        table += QStringLiteral("\n%1%2%3%4%5")
                     .arg(side == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow"), -6)
                     .arg(accuracy ? QString::number(std::lround(*accuracy)) : QStringLiteral("-"), 11)
                     .arg(counts.inaccuracies, 14)
                     .arg(counts.mistakes, 10)
                     .arg(counts.blunders, 10);
    }
    return table;
}

} // namespace

int review(const QStringList &arguments)
{
    Parser p(QStringLiteral("review"),
             QStringLiteral("Reviews a recorded game with a UCI chess engine (Stockfish by default) and writes it as "
                            "annotated PGN: an evaluation after every move, marks on inaccuracies, mistakes and "
                            "blunders, and the best line after a marked move."));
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
    p.parser.addOptions({output, engine, nodes, jobs, graph});
    p.parser.addPositionalArgument(QStringLiteral("GAME"),
                                   QStringLiteral("A list position (0 to 59) or a record file name (RF007.dat)."));
    if (!p.parse(arguments))
        return Usage;
    const QStringList games = p.parser.positionalArguments().mid(1);
    if (games.size() != 1)
        return p.usage(QStringLiteral("Name one game."));
    const QString file = PgnTransfer::recordFileNamed(games.first());
    if (file.isEmpty())
        return p.usage(
            QStringLiteral("%1 names no game: give a list position or a record file name.").arg(games.first()));
    const auto nodeLimit = bounded(p.parser, nodes, 1, GameReview::maxNodes);
    if (!nodeLimit)
        return p.usage(QStringLiteral("Give --nodes N with N from 1 to %1.").arg(GameReview::maxNodes));
    const auto processes = bounded(p.parser, jobs, 1, GameReview::maxJobs);
    if (!processes)
        return p.usage(QStringLiteral("Give --jobs N with N from 1 to %1.").arg(GameReview::maxJobs));

    const std::optional<ProgramFolder> folder = p.programFolder();
    if (!folder)
        return NotHandled;
    const int position = file.mid(2, 3).toInt();
    const PgnTransfer::ForReview read =
        PgnTransfer::readForReview(*folder, file, PgnTransfer::gameTitle(*folder, position));
    const PgnTransfer::Export &exported = read.exported;
    if (!read.tooLong.isEmpty()) {
        say(read.tooLong);
        return NotHandled;
    }
    if (!fileUsable(file, exported.fileProblem))
        return NotHandled;
    if (exported.game.moves.empty()) {
        say(QStringLiteral("%1 holds no move to review.").arg(file));
        return NotHandled;
    }
    const QString program = EngineProcess::find(p.parser.value(engine));
    if (program.isEmpty()) {
        say(EngineProcess::missingMessage(p.parser.value(engine)));
        return NotHandled;
    }

    std::vector<chess::Move> moves;
    for (const chess::pgn::WrittenMove &move : exported.game.moves)
        moves.push_back(move.move);
    Review start = Review::of(exported.game.start, moves);
    start.nodes = *nodeLimit;
    start.engine = ReviewCache::engineName(program);
    const QByteArray &recordBytes = read.bytes;
    ReviewCache::load(start, recordBytes);

    GameReview reviewer;
    QEventLoop loop;
    QString failure;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QObject::connect(&reviewer, &GameReview::progress, &loop, [&](int known, int total) {
        if (terminal)
            std::fprintf(stderr, "\rReviewing %s: %d of %d positions", terminalText(file).constData(), known, total);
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
    if (reviewer.running())
        loop.exec();
    if (terminal)
        std::fputs("\n", stderr);
    const Review &review = reviewer.review();
    if (!failure.isEmpty()) {
        say(QStringLiteral("%1 The review stopped after %2 of %3 positions; nothing was written.")
                .arg(failure)
                .arg(review.known())
                .arg(review.evals.size()));
        return NotHandled;
    }
    ReviewCache::rememberEngine(program, review.engine);
    if (QString why; !ReviewCache::save(review, recordBytes, &why) && !why.isEmpty())
        say(why);

    int status = Success;
    if (!exported.problem.isEmpty()) {
        say(QStringLiteral("%1: %2. The moves before it are reviewed.").arg(file, exported.problem));
        status = NotHandled;
    }
    const QByteArray text = QByteArray::fromStdString(
        AnnotatedPgn::write(review, exported.game, PgnTransfer::gameTitle(*folder, position)));
    if (!writeResult(p, output, text))
        return NotHandled;
    say(summaryTable(review));
    if (p.parser.isSet(graph)) {
        const QByteArray png = BoardImage::png(EvalGraph::image(review, 640, 200));
        if (png.isEmpty() || !writeOutput(p.parser.value(graph), png))
            return NotHandled;
    }
    return status;
}

} // namespace Cli
