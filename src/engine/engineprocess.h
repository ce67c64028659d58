#pragma once

#include "chess/uci.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

#include <sys/types.h>

// One chess engine, a separate process spoken to over UCI. Every step has a timeout, so the
// program never waits on an engine that hangs; the process is told to quit and then killed when
// this object goes, and dies with the program even when the program is killed.
class EngineProcess : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        int startMs = 10000;  // from starting the process to "uciok"
        int readyMs = 10000;  // from "isready" to "readyok"
        int searchMs = 60000; // from "go" to "bestmove"
        int stopMs = 2000;    // from "stop" to "bestmove"
        int quitMs = 1000;    // from "quit" to the process's end
    };

    // What a search found, from the side to move's view.
    struct Result {
        chess::uci::Score score;
        std::vector<std::string> pv;
        std::string bestMove;
        int depth = 0;
        // With several lines asked: the second best line on, each as the engine last gave it (a
        // line it never gave is missing, so a position of one legal move has none).
        std::vector<chess::uci::Info> others;
    };

    // The most lines one search or analysis asks for.
    static constexpr int maxLines = 8;

    explicit EngineProcess(QObject *parent = nullptr);
    ~EngineProcess() override;

    // An engine's name as it may be shown and written into a tag: one line of plain text of at
    // most maxNameChars characters, whatever the engine or a kept file said.
    static constexpr int maxNameChars = 255;
    static QString plainName(const QByteArray &name);

    // The engine to start: a path, or a name looked up on the PATH and in /usr/games. Empty when
    // there is none.
    static QString find(const QString &requested = QStringLiteral("stockfish"));
    // Says that no engine was found and how to install one.
    static QString missingMessage(const QString &requested);

    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }

    // Starts the engine with one thread and a small hash table; ready() once it answered,
    // failed() otherwise.
    void start(const QString &program, int hashMb = 16);
    // The name the engine gave ("Stockfish 15.1"), once ready.
    QString name() const { return m_name; }
    bool isReady() const { return m_state == State::Idle; }

    // Searches a position from a fresh start (ucinewgame), to a node limit, so that the result
    // depends on nothing searched before, for its `lines` best lines (MultiPV); searched() with
    // the result, or failed().
    void search(const QString &fen, qint64 nodes, int lines = 1);
    // Searches without end, `lines` best lines at once; analysed() with every new line, until
    // stop() or another call.
    void analyse(const QString &fen, int lines);
    // Searches the position a game has reached (a "position" command's arguments: "fen F moves
    // e2e4 ...") as the "go" arguments say ("wtime 300000 btime ...", "movetime 500"), without
    // forgetting what it learnt before: a game's moves one after another. searched() or failed();
    // failed() also when no bestmove comes within `searchMs`.
    void think(const QByteArray &position, const QByteArray &go, int searchMs);
    // Asks a search to end now; its bestmove comes as searched() as usual.
    void hurry();
    // Tells the engine that the next search belongs to a new game.
    void newGame();
    // Ends an analysis or a search; the engine is ready again at once for the caller, and the
    // stopped search's answer is dropped.
    void stop();
    // The options the engine offered in its answer to "uci", by name: a spin's range, or a
    // check's (0 to 1). At most maxOptions are kept.
    struct Option {
        QByteArray type;
        int min = 0;
        int max = 0;
    };
    static constexpr int maxOptions = 256;
    const Option *option(const QByteArray &name) const;
    // Sets an option the engine offered; ignored while it searches or before it is ready.
    void setOption(const QByteArray &name, const QByteArray &value);
    // Tells the engine to quit and waits a bounded time, then kills it. Emits nothing.
    void close();
    // Closes these engines as close() does, all at once: each is told to quit, and the bounded
    // waits run side by side. Emits nothing.
    static void closeAll(const std::vector<EngineProcess *> &engines);
    // Tells the engine to quit without waiting for it: this object deletes itself once the
    // engine has ended, or ends its process group after the same bound. Emits nothing.
    void quitLater();

signals:
    void ready();
    void searched(const EngineProcess::Result &result);
    void analysed(const chess::uci::Info &line);
    void failed(const QString &message);

private:
    enum class State { None, Starting, Configuring, Idle, Preparing, Searching, Analysing, Stopping, Failed };

    void send(const QByteArray &line);
    void readOutput();
    void handleLine(const QByteArray &line);
    void expect(State state, int ms);
    void fail(const QString &message);
    void begin();
    void readOption(const QByteArray &line);
    void timedOut();
    // Sends "quit" to an engine that can take it; false when there is nothing to tell.
    bool tellQuit();
    // Ends the engines' process groups: SIGTERM, then SIGKILL after the bounded wait.
    void endGroup();
    static void endGroups(const std::vector<EngineProcess *> &engines);

    QProcess m_process;
    pid_t m_group = 0; // the engine's process group, the engine's own process id
    QTimer m_timer;
    Timeouts m_timeouts;
    State m_state = State::None;
    QString m_program;
    QString m_name;
    QByteArray m_buffer;
    int m_hashMb = 16;
    // The search asked for, sent once the engine is ready for it.
    QByteArray m_position;
    QByteArray m_go;
    int m_lines = 1;
    std::map<int, chess::uci::Info> m_latest; // by multipv
    bool m_discardBestMove = false;           // a stopped analysis's bestmove is still to come
    bool m_readySeen = false;
    int m_searchMs = 0; // this search's timeout
    std::map<QByteArray, Option> m_options;
};

// Closes a caller's engines together (EngineProcess::closeAll), cut off from `owner` first. With
// `now` they are deleted at once; otherwise from the event loop, as one may be inside its own
// signal. `engines` is left empty.
void closeEngines(std::vector<std::unique_ptr<EngineProcess>> &engines, QObject *owner, bool now);
