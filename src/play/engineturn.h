#pragma once

#include "chess/position.h"
#include "chess/uci.h"
#include "engine/engineprocess.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>
#include <vector>

class GameClock;
struct PlaySettings;

// The engine's side of a game against it: its process, the strength it is held to, each search
// for its move or for the player's hint, and the check of every answer against the position asked
// about before the game does anything with it. The game decides when the engine is asked; this
// decides how.
class EngineTurn : public QObject {
    Q_OBJECT
public:
    explicit EngineTurn(QObject *parent = nullptr);
    ~EngineTurn() override;

    // A new engine process for a game with these settings; the one before, if any, is closed.
    // The names and the strength of the engine before are forgotten.
    void prepare(const PlaySettings &settings);
    void launch(const QString &program) { m_engine->start(program); }
    // Once the engine is ready: holds it to the strength asked for (an Elo, else the skill level
    // in the same place of its range, else its full strength) and tells it a new game starts.
    void holdToStrength(int elo);

    // "Stockfish 15.1 (Elo 1500)", once the engine has named itself.
    QString label() const;
    // Held to a strength: it is given its clock, but not waited for longer than its strength's time.
    bool held() const { return !m_strength.isEmpty(); }
    bool isReady() const { return m_engine && m_engine->isReady(); }

    // Asks for the engine's move, or for the player's hint, in the position after `moves` from
    // `start`: a timed game's clocks, else the time its strength thinks a move.
    void search(const chess::Position &start, const std::vector<chess::Move> &moves, const GameClock &clock,
                chess::Color player, bool hint);
    bool hinting() const { return m_hinting; }
    // The player moved or took back: a hint asked for is not wanted any more.
    void dropHint();
    // A takeback while the engine thinks: its search ends, and its answer is not taken.
    void stopThinking();
    // The game is over: the engine is told to quit and goes when it has, without being waited for
    // (it may be the engine's own signal that ended the game). One that stays is ended after the
    // bound.
    void quitLater();
    // Ends at once an engine told to quit.
    void closeQuitting();

    // Started when the engine's last bestmove was read.
    const QElapsedTimer &sinceBestMove() const { return m_bestMoveAt; }

signals:
    void ready();
    void failed(const QString &message);
    // The engine's move: legal in the position asked about, with its evaluation; or none, with
    // the start of what it answered instead, as plain text.
    void moveAnswered(std::optional<chess::Move> move, const chess::uci::Score &score, const QString &answer);
    // The best move for the player, legal in the position asked about.
    void hintAnswered(const chess::Move &move);

private:
    void searched(const EngineProcess::Result &result);

    QPointer<EngineProcess> m_engine;
    QPointer<EngineProcess> m_closing; // the engine of a game that ended, quitting
    QString m_engineName;              // as the engine named itself, kept after it quit
    QString m_strength;                // "Elo 1500", "Skill Level 5", empty at full strength
    // The options that hold the engine to the strength asked for, and those that free it for a
    // hint; whether it is free now.
    std::vector<std::pair<QByteArray, QByteArray>> m_held, m_full;
    bool m_fullNow = false;
    int m_movetimeMs = 1000;
    bool m_hinting = false; // the search under way is a hint's
    chess::Position m_asked;
    QElapsedTimer m_bestMoveAt;
    QTimer m_hurry; // ends a strength-held engine's search when its time for a move is up
};
