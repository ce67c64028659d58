/*
 * Runs a review by handing its unknown positions, one at a time, to a small pool of engine
 * processes. start() builds the pool; an engine's ready signal leads to next(), which gives it a
 * position, and its answer goes to searched(), which stores it, reports progress and calls next()
 * again. m_engines and m_busy are parallel: an engine's index in the first finds its current
 * position in the second. A run ends through stopEngines(), whether it is complete, cancelled,
 * failed or given an impossible answer.
 */
#include "gamereview.h"

#include <QThread>

#include <algorithm>

int GameReview::defaultJobs()
{
    return std::clamp(QThread::idealThreadCount(), 1, maxJobs);
}

GameReview::GameReview(QObject *parent) : QObject(parent)
{
}

GameReview::~GameReview()
{
    stopEngines(true);
}

void GameReview::start(Review review, const Settings &settings)
{
    // Ends an earlier run first, since its m_busy entries index the review about to be replaced.
    stopEngines();
    m_review = std::move(review);
    m_settings = settings;
    const std::size_t count = m_review.evals.size();
    m_taken.assign(count, false);
    m_told.assign(m_review.moves.size(), false);
    int left = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A position already known counts as taken, so next() passes over it; a final checkmate
        // filled in by Review::of() is never searched.
        m_taken[i] = m_review.evals[i].known;
        left += m_review.evals[i].known ? 0 : 1;
    }
    // Moves already judged are announced here, because searched() looks only at the moves beside a
    // new answer.
    for (int ply = 0; ply < m_review.plies(); ++ply) {
        if (m_review.judged(ply)) {
            m_told[static_cast<std::size_t>(ply)] = true;
            emit moveJudged(ply);
        }
    }
    emit progress(m_review.known(), static_cast<int>(count));
    if (left == 0) {
        emit finished();
        return;
    }
    // At least one position is left here, so the upper bound is never below 1. With 4 jobs asked
    // for and 2 positions left, 2 engines start.
    const int jobs = std::clamp(settings.jobs, 1, std::min(maxJobs, left));
    m_busy.assign(static_cast<std::size_t>(jobs), -1);
    for (int j = 0; j < jobs; ++j) {
        auto engine = std::make_unique<EngineProcess>();
        EngineProcess *raw = engine.get();
        engine->setTimeouts(settings.timeouts);
        connect(raw, &EngineProcess::ready, this, [this, raw] {
            if (m_review.engine.isEmpty())
                m_review.engine = raw->name();
            next(raw);
        });
        connect(raw, &EngineProcess::searched, this,
                [this, raw](const EngineProcess::Result &result) { searched(raw, result); });
        connect(raw, &EngineProcess::failed, this, [this](const QString &message) {
            // Queued: the engine that failed is still inside its own handler.
            QMetaObject::invokeMethod(
                this,
                [this, message] {
                    // If two engines fail together, the first queued call empties m_engines and
                    // the second returns here, so the failure is reported once.
                    if (!running())
                        return;
                    stopEngines();
                    emit failed(message);
                },
                Qt::QueuedConnection);
        });
        m_engines.push_back(std::move(engine));
    }
    // Started only when all are in m_engines, where next() looks up an engine's slot.
    for (std::size_t j = 0; j < m_engines.size(); ++j)
        m_engines[j]->start(settings.engine);
}

void GameReview::next(EngineProcess *engine)
{
    const auto it = std::find(m_taken.begin(), m_taken.end(), false);
    const std::size_t slot = static_cast<std::size_t>(
        std::find_if(m_engines.begin(), m_engines.end(), [engine](const auto &e) { return e.get() == engine; }) -
        m_engines.begin());
    // Other engines may still be searching, so this one just idles; the last answer to arrive ends
    // the run.
    if (it == m_taken.end()) {
        m_busy[slot] = -1;
        return;
    }
    const auto position = static_cast<std::size_t>(it - m_taken.begin());
    m_taken[position] = true;
    m_busy[slot] = static_cast<int>(position);
    engine->search(QString::fromStdString(m_review.positions[position].fen()), m_settings.nodes);
}

void GameReview::searched(EngineProcess *engine, const EngineProcess::Result &result)
{
    const std::size_t slot = static_cast<std::size_t>(
        std::find_if(m_engines.begin(), m_engines.end(), [engine](const auto &e) { return e.get() == engine; }) -
        m_engines.begin());
    const int position = m_busy[slot];
    if (position < 0)
        return;
    Review::Eval &eval = m_review.evals[static_cast<std::size_t>(position)];
    const chess::Position &at = m_review.positions[static_cast<std::size_t>(position)];
    // An answer that cannot be true stops the review: one lie makes every mark doubtful, and
    // nothing of it may be kept or written as if it were the engine's judgement.
    if (const std::string problem = chess::uci::answerProblem(at, result.score, result.bestMove); !problem.empty()) {
        const QString name = engine->name().isEmpty() ? m_settings.engine : engine->name();
        stopEngines();
        emit failed(QStringLiteral("The chess engine %1 %2 in the position %3; its answers cannot be trusted.")
                        .arg(name, QString::fromStdString(problem), QString::fromStdString(at.fen())));
        return;
    }
    eval.known = true;
    eval.score = result.score;
    std::vector<std::string> pv = result.pv;
    if (pv.empty() && !result.bestMove.empty())
        pv.push_back(result.bestMove);
    eval.line = chess::uci::playableLine(at, pv, Review::maxLine);
    // Position p ends move p - 1 and begins move p: an answer for position 5 can complete moves 4
    // and 5. Answers arrive in any order, so m_told keeps a move from being announced twice.
    for (int ply : {position - 1, position}) {
        if (ply >= 0 && ply < m_review.plies() && !m_told[static_cast<std::size_t>(ply)] && m_review.judged(ply)) {
            m_told[static_cast<std::size_t>(ply)] = true;
            emit moveJudged(ply);
        }
    }
    const int known = m_review.known();
    emit progress(known, static_cast<int>(m_review.evals.size()));
    if (known == static_cast<int>(m_review.evals.size())) {
        // Stopped before the signal, so a slot sees running() as false and can call start() again.
        stopEngines();
        emit finished();
        return;
    }
    next(engine);
}

void GameReview::cancel()
{
    stopEngines();
}

void GameReview::stopEngines(bool now)
{
    // Closed together: each gets its quit, and the bounded waits run side by side. An engine may
    // be inside its own signal when this runs, so it is deleted later, from the event loop.
    std::vector<std::unique_ptr<EngineProcess>> engines = std::move(m_engines);
    m_engines.clear();
    m_busy.clear();
    closeEngines(engines, this, now);
}
