/*
 * Turns the library's games into puzzles, one game at a time, as a chain of signals and queued
 * calls. Once all engines are ready, each game is taken, reviewed (from the cache or by a search),
 * scanned for candidates, proved by the engines in parallel and stored, and then the next is
 * queued. The game under way lives in m_work, which the steps share. Stopping clears m_work and
 * m_running, and late calls test these before they go on.
 */
#include "puzzlemaker.h"

#include "chess/openings.h"
#include "chess/themes.h"
#include "library/library.h"
#include "library/searchwhere.h"
#include "puzzlestore.h"
#include "review/reviewcache.h"

#include <QTimer>

#include <map>
#include <optional>

// The state of the one game under way, dropped when the next is taken. The items are all added
// before the first proof search, so the indexes in busy stay valid while engines work on them.
struct PuzzleMaker::Work {
    qint64 game = 0;
    LibrarySearch::Whole whole;
    QByteArray cacheKey; // the kept reviews' key, as a PGN game's
    std::vector<chess::Color> sides;
    Review review;
    struct Item {
        PuzzleProof proof;
        PuzzleCandidates::Kind kind;
        int ply;
        bool confirming = false;
        // Starts true, so that a kept proof counts as it is when confirmNodes is 0 and no second
        // search runs.
        bool confirmed = true;
    };
    std::vector<Item> items;
    std::size_t nextItem = 0;
    std::map<EngineProcess *, std::size_t> busy; // the item each engine works on
    qint64 candidates = 0;
};

namespace {

// What the library is asked for a run's games, and what the run is known by.
LibrarySearch::Where whereOf(const PuzzleMaker::Settings &settings)
{
    LibrarySearch::Filter filter;
    filter.player = settings.player.trimmed();
    return LibrarySearch::whereOf(filter);
}

// A game is done for a run only under this exact text: another engine name, node count or player
// makes it pending again. The number of jobs and maxGames are left out, so changing them does not
// repeat finished games.
QString keyOf(const PuzzleMaker::Settings &settings, const QString &engineName)
{
    return QStringLiteral("%1|review %2|proof %3|confirm %4|%5|player %6")
        .arg(engineName)
        .arg(settings.reviewNodes)
        .arg(settings.proofNodes)
        .arg(settings.confirmNodes)
        .arg(settings.inaccuracies ? QStringLiteral("inaccuracies") : QStringLiteral("mistakes"))
        .arg(Sql::fold(settings.player.trimmed()));
}

QString tagOf(const chess::pgn::Tags &tags, const char *name)
{
    for (const auto &[tag, value] : tags)
        if (tag == name)
            return QString::fromStdString(value);
    return {};
}

// The solver's winning chances after the move the game made, as the review judged it.
double playedChances(const Review &review, int ply, chess::Color solver)
{
    // The position after the move is ply + 1. White chances of 0.4 there are -0.4 for a Black
    // solver.
    const double white = review.whiteChances(ply + 1);
    return solver == chess::White ? white : -white;
}

} // namespace

PuzzleMaker::PuzzleMaker(Library &library, QObject *parent) : QObject(parent), m_library(library)
{
}

PuzzleMaker::~PuzzleMaker()
{
    // With true, the review is deleted here and now instead of being left to the event loop.
    stop(true);
}

qint64 PuzzleMaker::pending(Library &library, const Settings &settings, const QString &engineName)
{
    const LibrarySearch::Where where = whereOf(settings);
    Sql::Statement count(library.db(), "SELECT count(*) FROM games g WHERE " + where.sql +
                                           " AND NOT EXISTS(SELECT 1 FROM puzzle_runs r WHERE r.game = g.id AND "
                                           "r.settings = ?)");
    where.bindTo(count);
    // The filter's values take the first parameters, so the key comes after them: with two values
    // it is number 3.
    count.bind(int(where.values.size()) + 1, keyOf(settings, engineName).toUtf8());
    return count.step() ? count.integer(0) : 0;
}

void PuzzleMaker::start(const Settings &settings)
{
    // Ends a run still going, so that its engines and its game do not mix with the new one's.
    stop();
    m_settings = settings;
    m_counts = {};
    // takeGame() asks for ids above this one, so 0 begins at the library's first game.
    m_lastGame = 0;
    m_ready = 0;
    // Set before any engine starts, because fail() ignores messages while no run is on.
    m_running = true;
    m_clock.start();
    // Zero or negative jobs still give one engine.
    const int jobs = std::clamp(settings.jobs, 1, GameReview::maxJobs);
    for (int j = 0; j < jobs; ++j) {
        auto engine = std::make_unique<EngineProcess>();
        EngineProcess *raw = engine.get();
        engine->setTimeouts(settings.timeouts);
        connect(raw, &EngineProcess::ready, this, &PuzzleMaker::ready);
        connect(raw, &EngineProcess::searched, this,
                [this, raw](const EngineProcess::Result &result) { searched(raw, result); });
        connect(raw, &EngineProcess::failed, this, [this](const QString &message) {
            // Out of the engine's own signal: stopping deletes it.
            QMetaObject::invokeMethod(
                this, [this, message] { fail(message); }, Qt::QueuedConnection);
        });
        m_engines.push_back(std::move(engine));
    }
    // Started only when all are in m_engines: ready() compares its count with the list's size, and
    // an engine that answered while the list was still growing could pass for the last one.
    for (auto &engine : m_engines)
        engine->start(settings.engine);
}

void PuzzleMaker::ready()
{
    // Each engine calls this once; of four, the first three return here and the fourth sets the
    // run going.
    if (++m_ready < int(m_engines.size()))
        return;
    const QString name = m_engines.front()->name();
    ReviewCache::rememberEngine(m_settings.engine, name);
    m_key = keyOf(m_settings, name);
    try {
        m_total = pending(m_library, m_settings, name);
    } catch (const Sql::Error &error) {
        return fail(m_library.failure(error));
    }
    // Zero or less means no limit. With 500 games pending and maxGames at 20, the total is 20.
    if (m_settings.maxGames > 0)
        m_total = std::min(m_total, m_settings.maxGames);
    emit progress(0, m_total, 0);
    nextGame();
}

void PuzzleMaker::nextGame()
{
    // This call comes through the event queue, so the run may have been stopped since it was
    // posted.
    if (!m_running)
        return;
    m_work.reset();
    if (m_counts.games >= m_total) {
        // Stopped before the signal, so that a listener finds the run already over.
        stop();
        emit finished();
        return;
    }
    try {
        takeGame();
    } catch (const Sql::Error &error) {
        fail(m_library.failure(error));
    }
}

// Goes through the games by rising id, past m_lastGame, leaving out those with a run row under
// this key. It ends by queueing reviewed() or by starting a review that will.
void PuzzleMaker::takeGame()
{
    const LibrarySearch::Where where = whereOf(m_settings);
    Sql::Statement next(m_library.db(), "SELECT g.id FROM games g WHERE " + where.sql +
                                            " AND g.id > ? AND NOT EXISTS(SELECT 1 FROM puzzle_runs r WHERE "
                                            "r.game = g.id AND r.settings = ?) ORDER BY g.id LIMIT 1");
    where.bindTo(next);
    next.bind(int(where.values.size()) + 1, m_lastGame).bind(int(where.values.size()) + 2, m_key.toUtf8());
    std::optional<LibrarySearch::Whole> whole;
    // m_lastGame moves on as the id is read, so the same game is not taken twice in a run.
    if (next.step())
        whole = LibrarySearch::whole(m_library, m_lastGame = next.integer(0));
    if (!whole) {
        stop();
        emit finished();
        return;
    }
    m_work = std::make_unique<Work>();
    m_work->game = m_lastGame;
    m_work->whole = std::move(*whole);
    const QString part = Sql::fold(m_settings.player.trimmed());
    // Part of a name is enough, compared after folding. With no player given, or when both names
    // contain the part, the game is searched for both sides.
    for (const auto &[side, tag] : {std::pair{chess::White, "White"}, std::pair{chess::Black, "Black"}})
        if (part.isEmpty() || Sql::fold(tagOf(m_work->whole.tags, tag)).contains(part))
            m_work->sides.push_back(side);
    // The start position and the moves make the key, so two games with the same moves from the
    // same start share a review.
    m_work->cacheKey = "pgn " + QByteArray::fromStdString(m_work->whole.start.fen());
    for (const chess::Move &move : m_work->whole.moves)
        m_work->cacheKey += ' ' + QByteArray::fromStdString(chess::uci::moveText(move));

    Review review = Review::of(m_work->whole.start, m_work->whole.moves);
    // The cache key names neither the engine nor the nodes; both are set on the review before it
    // is looked up.
    review.engine = m_engines.front()->name();
    review.nodes = m_settings.reviewNodes;
    ReviewCache::load(review, m_work->cacheKey);
    if (review.complete()) {
        // Reviewed before at these settings: no search. Out of this call, so that a library of
        // reviewed games does not recurse a game deeper each.
        m_work->review = std::move(review);
        QMetaObject::invokeMethod(this, &PuzzleMaker::reviewed, Qt::QueuedConnection);
        return;
    }
    m_review = std::make_unique<GameReview>();
    connect(m_review.get(), &GameReview::finished, this, [this] {
        if (!m_work || !m_review)
            return;
        m_work->review = m_review->review();
        ReviewCache::save(m_work->review, m_work->cacheKey);
        // Queued because reviewed() deletes m_review, which is still inside its own signal here.
        QMetaObject::invokeMethod(this, &PuzzleMaker::reviewed, Qt::QueuedConnection);
    });
    connect(m_review.get(), &GameReview::failed, this, &PuzzleMaker::fail);
    GameReview::Settings settings;
    settings.engine = m_settings.engine;
    settings.nodes = m_settings.reviewNodes;
    settings.jobs = m_settings.jobs;
    settings.timeouts = m_settings.timeouts;
    m_review->start(std::move(review), settings);
}

void PuzzleMaker::reviewed()
{
    if (!m_running || !m_work)
        return;
    m_review.reset();
    const Review &review = m_work->review;
    for (const chess::Color side : m_work->sides) {
        for (const PuzzleCandidates::Candidate &candidate :
             PuzzleCandidates::find(review, side, m_settings.inaccuracies)) {
            // Counted before the filter below, so the stored number of candidates includes those
            // never sent to a proof.
            ++m_work->candidates;
            // The puzzle's row starts a move before the solver's position, with the move that led
            // there: a game's first position has none, and makes no puzzle.
            if (candidate.ply == 0 || !PuzzleCandidates::worthProving(review, candidate))
                continue;
            // The proof also gets the move the game played and what it left the solver, to set
            // against the answer.
            m_work->items.push_back({PuzzleProof(candidate, review.moves[std::size_t(candidate.ply)],
                                                 playedChances(review, candidate.ply, side)),
                                     candidate.kind, candidate.ply});
        }
    }
    // Gives each engine one item; with three items and four engines, one engine stays idle.
    for (auto &engine : m_engines)
        nextProof(engine.get());
    // With nothing to prove the game is stored at once. Its run row is still written, so that it
    // is not taken again under the same settings.
    if (m_work && m_work->busy.empty())
        storeGame();
}

// Frees the engine and gives it the next open item. When none is left the engine stays out of
// busy, which is how the callers see that the game is finished.
void PuzzleMaker::nextProof(EngineProcess *engine)
{
    Work &work = *m_work;
    work.busy.erase(engine);
    while (work.nextItem < work.items.size() && work.items[work.nextItem].proof.done())
        ++work.nextItem; // refused before any search
    if (work.nextItem == work.items.size())
        return;
    work.busy[engine] = work.nextItem;
    // nextItem moves on as the item is dealt, so two engines never get the same one.
    const PuzzleProof &proof = work.items[work.nextItem++].proof;
    // Two lines are asked for, as the proof weighs the best move against the second best.
    engine->search(QString::fromStdString(proof.position().fen()), m_settings.proofNodes, 2);
}

// Takes an engine's answer, for a step of the proof or for the confirming search. The engine then
// goes on with the same item or takes another, and the last one to fall idle stores the game.
void PuzzleMaker::searched(EngineProcess *engine, const EngineProcess::Result &result)
{
    if (!m_work || !m_work->busy.count(engine))
        return;
    Work::Item &item = m_work->items[m_work->busy[engine]];
    PuzzleProof &proof = item.proof;
    // The proof's position moves along the solution, while a confirming search looks at the
    // puzzle's first position; the answer must be checked against the one that was searched.
    const chess::Position at = item.confirming ? m_work->review.positions[std::size_t(item.ply)] : proof.position();
    // An answer that cannot be true stops the run: nothing the engine said of this game is kept.
    if (const std::string problem = chess::uci::answerProblem(at, result.score, result.bestMove); !problem.empty())
        return fail(QStringLiteral("The chess engine %1 %2 in the position %3; its answers cannot be trusted.")
                        .arg(engine->name(), QString::fromStdString(problem), QString::fromStdString(at.fen())));
    if (item.confirming) {
        item.confirming = false;
        // Only the first move of the solution is compared, as UCI text; another best move drops
        // the puzzle.
        item.confirmed = chess::uci::moveText(proof.solution().front()) == result.bestMove;
        ++(item.confirmed ? m_counts.confirmed : m_counts.unconfirmed);
    } else {
        std::vector<std::string> pv = result.pv;
        // Without a line from the engine, its best move stands as a line of one move.
        if (pv.empty())
            pv.push_back(result.bestMove);
        std::vector<chess::Move> line = chess::uci::playableLine(at, pv, 4);
        std::optional<chess::uci::Score> second;
        if (!result.others.empty()) {
            const chess::uci::Info &other = result.others.front();
            const std::vector<chess::Move> otherLine = chess::uci::playableLine(at, other.pv, 1);
            // A second line that is no other legal move is no second answer: the engine's word is
            // not taken for one.
            if (!otherLine.empty() && (line.empty() || otherLine.front() != line.front()))
                second = other.score;
        }
        proof.searched(result.score, line, second);
        if (!proof.done()) {
            // The proof wants its next position searched. The item stays with this engine, so busy
            // is left as it is.
            engine->search(QString::fromStdString(proof.position().fen()), m_settings.proofNodes, 2);
            return;
        }
        if (proof.kept() && m_settings.confirmNodes > 0) {
            // The second search is of the puzzle's own position, not of where the proof ended.
            item.confirming = true;
            // One line is enough, because only the best move is compared.
            engine->search(QString::fromStdString(m_work->review.positions[std::size_t(item.ply)].fen()),
                           m_settings.confirmNodes, 1);
            return;
        }
    }
    nextProof(engine);
    // Example with three items and two engines: the first finishes item 0 and takes item 2, the
    // second finishes item 1 and falls idle, and when item 2 ends busy is empty and the game is
    // stored.
    if (m_work->busy.empty())
        storeGame();
}

// Writes the game's puzzles and its run row, then reports, counts and queues the next game. Called
// when no engine has an item of this game any more.
void PuzzleMaker::storeGame()
{
    Work &work = *m_work;
    const Review &review = work.review;
    // The opening as the game's tags name it, else as the table of openings finds it; in the
    // public file's way, a word with underscores for the name, then one for the variation.
    QString eco = tagOf(work.whole.tags, "ECO"), name = tagOf(work.whole.tags, "Opening");
    QString variation = tagOf(work.whole.tags, "Variation");
    // The table is asked only when both tags are missing; one of them is enough to keep the game's
    // own words.
    if (eco.isEmpty() && name.isEmpty()) {
        if (const auto opening = chess::openings::deepest(work.whole.start, work.whole.moves).opening) {
            eco = QString::fromUtf8(opening->eco.data(), qsizetype(opening->eco.size()));
            name = QString::fromUtf8(opening->name.data(), qsizetype(opening->name.size()));
            variation = QString::fromUtf8(opening->variation.data(), qsizetype(opening->variation.size()));
        }
    }
    QStringList openings;
    // Eco B90, name "Sicilian Defense" and variation "Najdorf" give B90, Sicilian_Defense and
    // Sicilian_Defense_Najdorf. A variation without a name is left out.
    for (const QString &part : {eco, name, name.isEmpty() || variation.isEmpty() ? QString() : name + u' ' + variation})
        if (!part.trimmed().isEmpty())
            openings << part.simplified().replace(u' ', u'_');
    qint64 made = 0;
    try {
        // The puzzles and the run row are committed together, so a game is not marked done without
        // its puzzles.
        Sql::Transaction transaction(m_library.db());
        for (const Work::Item &item : work.items) {
            if (!item.proof.kept() || !item.confirmed)
                continue;
            // Cannot wrap below zero, since reviewed() drops ply 0. For ply 7 the row starts from
            // position 6 with move 6, and the solution follows from position 7.
            const std::size_t before = std::size_t(item.ply) - 1;
            PuzzleRow row;
            // Made from the game and the ply, such as kq12-7, so the same position gets the same
            // id in a later run too.
            row.id = QStringLiteral("kq%1-%2").arg(work.game).arg(item.ply);
            row.fen = review.positions[before].fen();
            row.moves.push_back(chess::uci::moveText(review.moves[before]));
            for (const chess::Move &move : item.proof.solution())
                row.moves.push_back(chess::uci::moveText(move));
            // Themes are found from the solver's position, not from the row's FEN, which is one
            // move earlier.
            for (const std::string &theme :
                 chess::puzzleThemes(review.positions[std::size_t(item.ply)], item.proof.solution()))
                row.themes << QString::fromStdString(theme);
            row.openingTags = openings;
            PuzzleStore::put(m_library, row,
                             item.kind == PuzzleCandidates::Kind::MissedChance ? PuzzleStore::Kind::MissedChance
                                                                               : PuzzleStore::Kind::MyMistake,
                             work.game, item.ply);
            ++made;
        }
        // Written even when no puzzle was made: pending() and takeGame() leave a game out by this
        // row.
        Sql::Statement run(m_library.db(),
                           "INSERT OR REPLACE INTO puzzle_runs(game, settings, found, made) VALUES(?1, ?2, ?3, ?4)");
        run.bind(1, work.game).bind(2, m_key.toUtf8()).bind(3, work.candidates).bind(4, made);
        run.step();
        transaction.commit();
    } catch (const Sql::Error &error) {
        return fail(m_library.failure(error));
    }
    // Told only after the commit, refused candidates included, each with its reason.
    for (const Work::Item &item : work.items)
        emit judged(work.game, item.ply, item.proof.kept() && item.confirmed,
                    !item.confirmed ? QStringLiteral("the deeper search prefers another move")
                                    : QString::fromStdString(item.proof.why()));
    // Raised after the commit, so a cancelled run's counts cover written games only.
    ++m_counts.games;
    m_counts.candidates += work.candidates;
    m_counts.made += made;
    m_counts.engineMs = m_clock.elapsed();
    emit progress(m_counts.games, m_total, m_counts.made);
    // Queued, as this may run inside an engine's signal, and direct calls would nest deeper with
    // each game.
    QMetaObject::invokeMethod(this, &PuzzleMaker::nextGame, Qt::QueuedConnection);
}

void PuzzleMaker::fail(const QString &message)
{
    // The first failure ends the run; those of other engines that arrive later are dropped here.
    if (!m_running)
        return;
    stop();
    emit failed(message);
}

void PuzzleMaker::cancel()
{
    // Sends neither finished nor failed, so the caller has to tell of the end itself.
    stop();
}

// Ends whatever is under way, and can be called when nothing is: start() does so each time.
// Without `now`, the review's deletion waits for the event loop.
void PuzzleMaker::stop(bool now)
{
    m_running = false;
    // The clock is not valid until the first start(), and then the time is 0.
    m_counts.engineMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (m_review) {
        // Cut off before cancel(), so that nothing the review signals while ending comes back into
        // this object.
        m_review->disconnect(this);
        m_review->cancel();
        if (now)
            m_review.reset();
        else
            m_review.release()->deleteLater();
    }
    // An engine's answer that still arrives finds no game and is ignored by searched().
    m_work.reset();
    // An engine may be inside its own signal when this runs: closed now, deleted later.
    std::vector<std::unique_ptr<EngineProcess>> engines = std::move(m_engines);
    m_engines.clear();
    closeEngines(engines, this, now);
}
