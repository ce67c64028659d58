#include "engineturn.h"

#include "enginegame.h"
#include "gameclock.h"

#include "chess/plaintext.h"

#include <algorithm>

namespace {

// How long the engine thinks a move without a time control: stronger, longer.
int movetimeFor(int elo)
{
    if (elo <= 0)
        return 3000;
    return 300 + std::clamp(elo - 1350, 0, 1500) * 1700 / 1500;
}

// What an engine may overrun its clock by before it counts as hung.
constexpr int searchGraceMs = 5000;
// A hint is a short search.
constexpr int hintMs = 1000;

} // namespace

EngineTurn::EngineTurn(QObject *parent) : QObject(parent)
{
    m_hurry.setSingleShot(true);
    connect(&m_hurry, &QTimer::timeout, this, [this] {
        if (m_engine)
            m_engine->hurry();
    });
}

EngineTurn::~EngineTurn()
{
    if (m_engine)
        m_engine->close();
}

QString EngineTurn::label() const
{
    const QString name = m_engineName.isEmpty() ? QStringLiteral("Engine") : m_engineName;
    return m_strength.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, m_strength);
}

void EngineTurn::prepare(const PlaySettings &settings)
{
    if (m_engine)
        m_engine->close();
    m_hinting = false;
    m_strength.clear();
    m_engineName.clear();
    auto *engine = new EngineProcess(this);
    m_engine = engine;
    if (settings.engineStartMs > 0) {
        EngineProcess::Timeouts timeouts;
        timeouts.startMs = timeouts.readyMs = settings.engineStartMs;
        engine->setTimeouts(timeouts);
    }
    connect(engine, &EngineProcess::ready, this, &EngineTurn::ready);
    connect(engine, &EngineProcess::searched, this, &EngineTurn::searched);
    connect(engine, &EngineProcess::failed, this, &EngineTurn::failed);
}

void EngineTurn::holdToStrength(int elo)
{
    EngineProcess &engine = *m_engine;
    m_engineName = engine.name();
    const EngineProcess::Option *limit = engine.option("UCI_LimitStrength");
    const EngineProcess::Option *eloOption = engine.option("UCI_Elo");
    const EngineProcess::Option *skill = engine.option("Skill Level");
    m_held.clear();
    m_full.clear();
    if (elo > 0 && limit && eloOption && eloOption->max > 0) {
        const int asked = std::clamp(elo, eloOption->min, eloOption->max);
        m_held = {{"UCI_LimitStrength", "true"}, {"UCI_Elo", QByteArray::number(asked)}};
        m_full = {{"UCI_LimitStrength", "false"}};
        m_strength = QStringLiteral("Elo %1").arg(asked);
    } else if (elo > 0 && skill && skill->max > skill->min) {
        // No Elo to ask for: the skill level in the same place of its range as the Elo asked
        // for in Stockfish's range of 1,350 to 2,850.
        const int level = skill->min + (std::clamp(elo, 1350, 2850) - 1350) * (skill->max - skill->min) / 1500;
        m_held = {{"Skill Level", QByteArray::number(level)}};
        m_full = {{"Skill Level", QByteArray::number(skill->max)}};
        m_strength = QStringLiteral("Skill Level %1").arg(level);
    } else if (limit) {
        m_held = m_full = {{"UCI_LimitStrength", "false"}};
    }
    for (const auto &[name, value] : m_held)
        engine.setOption(name, value);
    m_fullNow = false;
    m_movetimeMs = movetimeFor(m_strength.isEmpty() ? 0 : elo);
    engine.newGame();
}

void EngineTurn::search(const chess::Position &start, const std::vector<chess::Move> &moves, const GameClock &clock,
                        chess::Color player, bool hint)
{
    m_hinting = hint;
    QByteArray position = "fen " + QByteArray::fromStdString(start.fen());
    m_asked = start;
    if (!moves.empty()) {
        position += " moves";
        for (const chess::Move &move : moves) {
            position += ' ' + QByteArray::fromStdString(chess::uci::moveText(move));
            m_asked.play(move);
        }
    }
    // A hint is the engine's best move, not the move it would play held to a strength.
    if (m_hinting != m_fullNow) {
        for (const auto &[name, value] : m_hinting ? m_full : m_held)
            m_engine->setOption(name, value);
        m_fullNow = m_hinting;
    }
    QByteArray go;
    int limitMs = 0;
    if (m_hinting) {
        go = "movetime " + QByteArray::number(hintMs);
        limitMs = 1000 + searchGraceMs;
    } else if (clock.timed()) {
        const GameClock::Times times = clock.times();
        const qint64 inc = clock.incrementMs();
        go = QStringLiteral("wtime %1 btime %2 winc %3 binc %4")
                 .arg(times.white)
                 .arg(times.black)
                 .arg(inc)
                 .arg(inc)
                 .toLatin1();
        limitMs = static_cast<int>(std::min<qint64>(clock.remaining(chess::opposite(player)) + inc, 24 * 3600 * 1000)) +
                  searchGraceMs;
    } else {
        go = "movetime " + QByteArray::number(m_movetimeMs);
        limitMs = m_movetimeMs + searchGraceMs;
    }
    m_engine->think(position, go, limitMs);
    // An engine held to a strength is given its clock, as a player's opponent is, but is not
    // waited for longer than its strength's time: Stockfish spends half a minute on a first
    // move of 5 + 3 whatever its Elo.
    if (clock.timed() && !m_hinting && held())
        m_hurry.start(m_movetimeMs);
}

void EngineTurn::searched(const EngineProcess::Result &result)
{
    m_bestMoveAt.start();
    m_hurry.stop();
    const std::optional<chess::Move> best = m_asked.parseSquares(result.bestMove);
    const bool legal = best && m_asked.isLegal(*best);
    if (m_hinting) {
        m_hinting = false;
        if (legal)
            emit hintAnswered(*best);
        return;
    }
    if (legal)
        emit moveAnswered(best, result.score, {});
    else
        emit moveAnswered(std::nullopt, result.score,
                          QString::fromStdString(chess::plainText(result.bestMove.substr(0, 32))));
}

void EngineTurn::dropHint()
{
    if (!m_hinting)
        return;
    m_hinting = false;
    m_engine->stop();
}

void EngineTurn::stopThinking()
{
    m_hurry.stop();
    m_engine->stop();
}

void EngineTurn::quitLater()
{
    m_hurry.stop();
    m_hinting = false;
    if (m_engine) {
        m_closing = m_engine;
        m_engine = nullptr;
        m_closing->quitLater();
    }
}

void EngineTurn::closeQuitting()
{
    if (m_closing)
        m_closing->close();
}
