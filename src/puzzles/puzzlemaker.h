#pragma once

#include "engine/engineprocess.h"
#include "puzzleproof.h"
#include "review/gamereview.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <memory>
#include <vector>

class Library;

// Makes puzzles from the library's games, a game at a time: the game's review (the kept one
// when there is one at these settings, else a quick one on every engine), its candidates
// (PuzzleCandidates::find), the proof of each on the engines at once (PuzzleProof, two lines a
// search), then the game's puzzles and a note that the game was worked, in one transaction. A
// kill, a Cancel or an engine's failure leaves whole games: what was made of the game under way
// is dropped, and the next run goes on from it. A game worked once at the same settings is never
// searched again.
class PuzzleMaker : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString engine;                          // the engine's program, found already
        QString player;                          // part of a player's name; empty: every game, both sides
        qint64 reviewNodes = defaultReviewNodes; // the quick pass that finds the candidates
        qint64 proofNodes = defaultProofNodes;   // each move of an answer's proof
        qint64 confirmNodes = 0;                 // a second, deeper search of each first move; 0: none
        int jobs = GameReview::defaultJobs();
        bool inaccuracies = false; // the player's inaccuracies are candidates too
        qint64 maxGames = 0;       // at most this many games this run; 0: all
        EngineProcess::Timeouts timeouts;
    };
    static constexpr qint64 defaultReviewNodes = 20000;
    static constexpr qint64 defaultProofNodes = 300000;
    static constexpr qint64 maxNodes = GameReview::maxNodes;

    struct Counts {
        qint64 games = 0, candidates = 0, made = 0;
        qint64 confirmed = 0, unconfirmed = 0; // by the second search, when asked
        qint64 engineMs = 0;                   // the run's time with the engines at work
    };

    explicit PuzzleMaker(Library &library, QObject *parent = nullptr);
    ~PuzzleMaker() override;

    // The games still to work at these settings (the engine named as it names itself).
    static qint64 pending(Library &library, const Settings &settings, const QString &engineName);

    void start(const Settings &settings);
    // Stops every engine; the games finished stay, the one under way is dropped.
    void cancel();
    bool running() const { return m_running; }
    const Counts &counts() const { return m_counts; }

signals:
    // After each game: games worked this run, of the games this run works, and puzzles made.
    void progress(qint64 done, qint64 total, qint64 made);
    void finished();
    // A candidate proved or refused (`why` says why), once its game is kept.
    void judged(qint64 game, int ply, bool kept, const QString &why);
    // The engine was missing, crashed, hung or lied; the games finished before it stay.
    void failed(const QString &message);

private:
    struct Work;
    void ready();
    void nextGame();
    // The next game not yet worked at these settings, read and on its way to its review.
    void takeGame();
    void reviewed();
    void nextProof(EngineProcess *engine);
    void searched(EngineProcess *engine, const EngineProcess::Result &result);
    void storeGame();
    void fail(const QString &message);
    // `now`: the engines are deleted at once, not from the event loop (none may run after).
    void stop(bool now = false);

    Library &m_library;
    Settings m_settings;
    QString m_key; // the settings as puzzle_runs keeps them
    std::vector<std::unique_ptr<EngineProcess>> m_engines;
    int m_ready = 0;
    std::unique_ptr<GameReview> m_review;
    std::unique_ptr<Work> m_work;
    qint64 m_lastGame = 0, m_total = 0;
    Counts m_counts;
    bool m_running = false;
    QElapsedTimer m_clock;
};
