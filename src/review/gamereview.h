#pragma once

#include "engine/engineprocess.h"
#include "review.h"

#include <QObject>

#include <memory>
#include <vector>

// Reviews a game on several engine processes at once. Each position is searched from a fresh
// start to a node limit, so neither the order nor the number of processes changes a result:
// the same game gives the same review every time. Results stream in as they come.
class GameReview : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString engine; // the engine's program, found already
        qint64 nodes = defaultNodes;
        int jobs = defaultJobs();
        EngineProcess::Timeouts timeouts;
    };
    static constexpr qint64 defaultNodes = 200000;
    static constexpr qint64 maxNodes = 1000000000;
    static constexpr int maxJobs = 4;
    // As many processes as the machine has cores, at most four.
    static int defaultJobs();

    explicit GameReview(QObject *parent = nullptr);
    ~GameReview() override;

    // Starts on a review, keeping what it already knows (a review read back, say). Emits
    // finished() at once when nothing is left to search.
    void start(Review review, const Settings &settings);
    // Stops every engine; what was judged stays.
    void cancel();
    bool running() const { return !m_engines.empty(); }
    const Review &review() const { return m_review; }

signals:
    // A move's two positions are known.
    void moveJudged(int ply);
    // Positions known so far, of all.
    void progress(int known, int total);
    void finished();
    // An engine was missing, crashed or hung; the moves judged before it stay.
    void failed(const QString &message);

private:
    void next(EngineProcess *engine);
    void searched(EngineProcess *engine, const EngineProcess::Result &result);
    void stopEngines(bool now = false);

    Review m_review;
    Settings m_settings;
    std::vector<std::unique_ptr<EngineProcess>> m_engines;
    std::vector<int> m_busy;   // the position each engine searches, -1 none
    std::vector<bool> m_taken; // positions given to an engine
    std::vector<bool> m_told;  // moves whose judgement was signalled
};
