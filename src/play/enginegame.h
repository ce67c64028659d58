#pragma once

#include "chess/pgn.h"
#include "chess/uci.h"
#include "engineturn.h"
#include "gameclock.h"
#include "gameonboard.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

struct AppContext;

// What the player chose for a game against the engine.
struct PlaySettings {
    enum class Side { White, Yellow, Random };
    QString engine = QStringLiteral("stockfish"); // a path, or a name on the PATH or in /usr/games
    Side side = Side::White;
    int elo = 1500;    // the strength asked for; 0 for the engine's full strength
    qint64 baseMs = 0; // 0: no time control
    qint64 incrementMs = 0;
    QString playerName = QStringLiteral("Player");
    int engineStartMs = 0; // the engine's start and "isready" bound; 0 for the engine's own
};

// A game against a chess engine on the board. The player's moves are drops through the move
// handler, which asks this game first whether a drop is a legal chess move; the engine's moves are
// made through the same handler, so the journal and a recording get the records a player's drags
// would write. The engine runs in its own process and is asked for a move without blocking; its
// answers are checked before anything is done with them.
// This decides the game: whose turn it is, its positions, its end (mate, draw, a flag's fall, a
// resignation, a draw offer taken) and what a takeback takes back. The engine's side of it is an
// EngineTurn; how its moves meet the board, GameOnBoard.
class EngineGame : public QObject {
    Q_OBJECT
public:
    enum class State { Starting, PlayerToMove, EngineThinking, Over };

    explicit EngineGame(AppContext &context, GameClock::Now now = {}, QObject *parent = nullptr);
    ~EngineGame() override;

    // Starts the engine and the game from `start`, which the board shows. The player's side
    // decides who moves first's clock; the engine moves at once when it is its turn.
    void start(const PlaySettings &settings, const chess::Position &start);
    // Ends the game unfinished ("*") and stops the engine, with the bounded wait of its quit.
    void abandon(const QString &why);

    void takeBack();
    void resign();
    void offerDraw();
    void hint();
    // Called by the window's timer: a flag fall ends the game.
    void checkClock();

    State state() const { return m_state; }
    bool playing() const { return m_state != State::Over; }
    const GameClock &clock() const { return m_clock; }
    chess::Color playerColor() const { return m_player; }
    const chess::Position &position() const { return m_positions.back(); }
    int plies() const { return static_cast<int>(m_plies.size()); }
    int hints() const { return m_hints; }
    // "Stockfish 15.1 (Elo 1500)", once the engine has named itself.
    QString engineLabel() const { return m_turn.label(); }
    // The game as PGN, with its tags; the result "*" while it goes on.
    std::string pgn() const;
    chess::pgn::Tags tags() const;
    const std::string &result() const { return m_result; }
    const chess::Position &startPosition() const { return m_positions.front(); }
    std::vector<chess::Move> moves() const;
    // Started when the engine's last bestmove was read: how long ago that was.
    const QElapsedTimer &sinceBestMove() const { return m_turn.sinceBestMove(); }

signals:
    // A sentence for the status line: a move, a refusal, a hint.
    void said(const QString &text);
    // The state, the side to move or the clocks' running side changed.
    void changed();
    // The engine's best move for the player, as board squares.
    void hinted(int fromSquare, int toSquare);
    // The game is over; the message says how.
    void ended(const QString &message);

private:
    using Ply = GameOnBoard::Ply;

    QString guard(int source, int target);
    void boardMoved();
    void complete(const chess::Move &move, qint64 mark);
    // The engine is asked for its move, or for the player's hint.
    void think(bool hint);
    void moveAnswered(std::optional<chess::Move> move, const chess::uci::Score &score, const QString &answer);
    void hintAnswered(const chess::Move &move);
    void engineReady();
    void makeEngineMove(const chess::Move &move);
    bool checkEnd();
    void finish(const std::string &result, const QString &termination, const QString &message);
    void install();
    void uninstall();
    // The board changed under the game: it shows the game's position again.
    void showPosition();

    AppContext &m_context;
    GameClock::Now m_now;
    GameClock m_clock;
    PlaySettings m_settings;
    EngineTurn m_turn;
    State m_state = State::Over;
    chess::Color m_player = chess::White;
    std::vector<chess::Position> m_positions;
    std::vector<Ply> m_plies;
    bool m_making = false;                // the game itself is dropping pieces
    std::optional<chess::Move> m_pending; // the player's drop accepted, its move not yet whole
    qint64 m_pendingMark = 0;
    std::optional<chess::uci::Score> m_lastScore; // the engine's, from its side, at its last move
    std::string m_result = "*";
    QString m_termination;
    QString m_endWords;
    int m_hints = 0;
};
