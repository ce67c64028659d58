#include "enginegame.h"

#include "board/pieces.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/journal.h"
#include "gamefiles/moverecord.h"
#include "moves/drophandler.h"

#include "chess/plaintext.h"

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace {

// A move said as the player's own are, in words with its SAN: "Knight f6 to e4 (Nxe4)".
QString inWords(const chess::Position &before, const chess::Move &move)
{
    return QStringLiteral("%1 %2 to %3 (%4)")
        .arg(QString::fromLatin1(chess::pieceName(before.at(move.from).type)),
             ChessGame::squareName(ChessGame::toBoard(move.from)), ChessGame::squareName(ChessGame::toBoard(move.to)),
             QString::fromStdString(before.san(move)));
}

GameClock::Now monotonic()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

int boardSide(chess::Color color)
{
    return color == chess::White ? Side::White : Side::Yellow;
}

// How long the engine thinks a move without a time control: stronger, longer.
int movetimeFor(int elo)
{
    if (elo <= 0)
        return 3000;
    return 300 + std::clamp(elo - 1350, 0, 1500) * 1700 / 1500;
}

// An engine whose evaluation is at most this far in its favour takes a draw offered after move 30.
constexpr int drawMarginCp = 30;
constexpr int drawFromMove = 30;
// What an engine may overrun its clock by before it counts as hung.
constexpr int searchGraceMs = 5000;
// A hint is a short search.
constexpr int hintMs = 1000;

} // namespace

EngineGame::EngineGame(AppContext &context, GameClock::Now now, QObject *parent)
    : QObject(parent), m_context(context), m_now(now ? std::move(now) : monotonic()), m_clock(0, 0, m_now)
{
    m_hurry.setSingleShot(true);
    connect(&m_hurry, &QTimer::timeout, this, [this] {
        if (m_state == State::EngineThinking && m_engine)
            m_engine->hurry();
    });
}

EngineGame::~EngineGame()
{
    uninstall();
    if (m_engine)
        m_engine->close();
}

QString EngineGame::sideWords(chess::Color color) const
{
    return color == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow");
}

QString EngineGame::engineLabel() const
{
    const QString name = m_engineName.isEmpty() ? QStringLiteral("Engine") : m_engineName;
    return m_strength.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, m_strength);
}

void EngineGame::install()
{
    m_context.game.guard = [this](int source, int target) { return guard(source, target); };
    m_context.game.moved = [this] { boardMoved(); };
    m_context.game.position = m_positions.back();
    m_context.game.notYourTurn = [this]() -> QString {
        if (m_state == State::Starting)
            return QStringLiteral("wait a moment, the engine is starting");
        if (m_state == State::EngineThinking)
            return QStringLiteral("it is %1's move; it is thinking").arg(engineLabel());
        return {};
    };
}

void EngineGame::uninstall()
{
    m_context.game = {};
    m_context.dropRefusal.clear();
}

void EngineGame::start(const PlaySettings &settings, const chess::Position &start)
{
    if (m_engine)
        m_engine->close();
    m_settings = settings;
    m_positions = {start};
    m_plies.clear();
    m_pending.reset();
    m_lastScore.reset();
    m_result.assign(1, '*'); // not = "*": GCC 12 warns wrongly (-Wrestrict) on that
    m_termination.clear();
    m_endWords.clear();
    m_hints = 0;
    m_hinting = false;
    m_strength.clear();
    m_engineName.clear();
    m_player = settings.side == PlaySettings::Side::White    ? chess::White
               : settings.side == PlaySettings::Side::Yellow ? chess::Black
               : QRandomGenerator::global()->bounded(2) == 0 ? chess::White
                                                             : chess::Black;
    m_clock = GameClock(settings.baseMs, settings.incrementMs, m_now);
    m_state = State::Starting;
    install();

    auto *engine = new EngineProcess(this);
    m_engine = engine;
    if (settings.engineStartMs > 0) {
        EngineProcess::Timeouts timeouts;
        timeouts.startMs = timeouts.readyMs = settings.engineStartMs;
        engine->setTimeouts(timeouts);
    }
    connect(engine, &EngineProcess::ready, this, &EngineGame::engineReady);
    connect(engine, &EngineProcess::searched, this, &EngineGame::searched);
    connect(engine, &EngineProcess::failed, this, [this](const QString &message) {
        if (m_state == State::Over)
            return;
        finish("*", QStringLiteral("abandoned"),
               QStringLiteral("%1 The game ends here; its %2 moves are kept.").arg(message).arg(m_plies.size()));
    });
    emit changed();
    const QString program = EngineProcess::find(settings.engine);
    if (program.isEmpty()) {
        finish("*", QStringLiteral("abandoned"), EngineProcess::missingMessage(settings.engine));
        return;
    }
    emit said(QStringLiteral("Starting the chess engine %1...").arg(program));
    engine->start(program);
}

void EngineGame::engineReady()
{
    EngineProcess &engine = *m_engine;
    m_engineName = engine.name();
    const int elo = m_settings.elo;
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
    emit said(QStringLiteral("%1 plays %2; you play %3.")
                  .arg(engineLabel(), sideWords(chess::opposite(m_player)), sideWords(m_player)));
    if (checkEnd())
        return;
    // The clocks start with the game's first move (White's, or the side to move's on a board
    // set up with Yellow to move), as on the common servers: no time runs before it.
    m_clock.waitFor(position().sideToMove());
    if (position().sideToMove() == m_player) {
        m_state = State::PlayerToMove;
        emit changed();
        return;
    }
    think();
}

bool EngineGame::boardShowsPosition() const
{
    const std::string fen = position().fen();
    return ChessGame::placement(m_context.state.board) == fen.substr(0, fen.find(' '));
}

void EngineGame::showPosition()
{
    // Cancel Last Move, a playback or a step through the moves list changed the board under the
    // game: the squares that differ get the game's pieces back. The record file already holds the
    // game's moves, so nothing is written.
    Board &board = m_context.state.board;
    for (int i = 0; i < Board::SquareCount; ++i) {
        const Square wanted = ChessGame::squareOf(i, position().at(ChessGame::toChess(i)));
        if (board[i].side == wanted.side && board[i].pieceName == wanted.pieceName)
            continue;
        board[i] = wanted;
        if (m_context.view)
            m_context.view->showSquare(i, wanted.imageName);
    }
}

QString EngineGame::guard(int source, int target)
{
    if (m_making || source == target)
        return {};
    const QString squares = ChessGame::squareName(source) + ChessGame::squareName(target);
    if (const QString why = m_context.game.notYourTurn(); !why.isEmpty())
        return squares + QStringLiteral(": ") + why;
    if (m_state != State::PlayerToMove)
        return {};
    if (!boardShowsPosition()) {
        showPosition();
        return QStringLiteral("%1: the board had been changed (Cancel Last Move, a playback or a step in the moves "
                              "list); it shows the game again, so make your move now")
            .arg(squares);
    }
    const chess::Position &now = position();
    const int from = ChessGame::toChess(source), to = ChessGame::toChess(target);
    const chess::Piece piece = now.at(from);
    if (piece.empty())
        return {};
    if (piece.color != m_player)
        return QStringLiteral("%1: the %2 pieces are %3's; you play %4")
            .arg(squares, sideWords(piece.color), engineLabel(), sideWords(m_player));
    std::optional<chess::Move> legal;
    for (const chess::Move &move : now.legalMoves())
        if (move.from == from && move.to == to)
            legal = move;
    if (!legal) {
        // Moved as the piece moves, but leaving its own king attacked?
        chess::Position tried = now;
        tried.put(to, piece);
        tried.put(from, {});
        QString why = QStringLiteral("that is not a legal move for the %1")
                          .arg(QString::fromLatin1(chess::pieceName(piece.type)));
        if (tried.inCheck())
            why = now.inCheck() ? QStringLiteral("your king is in check, and this move does not end it")
                                : QStringLiteral("it would leave your king in check");
        return QStringLiteral("%1: %2").arg(squares, why);
    }
    if (m_hinting) {
        m_hinting = false;
        m_engine->stop();
    }
    m_pending = legal;
    m_pendingMark = m_context.journalAppends;
    return {};
}

void EngineGame::boardMoved()
{
    if (m_making || !m_pending || m_state != State::PlayerToMove)
        return;
    chess::Move move = *m_pending;
    const chess::Position &now = position();
    const int target = ChessGame::toBoard(move.to);
    const bool promotes =
        now.at(move.from).type == chess::Pawn && (chess::rankOf(move.to) == 0 || chess::rankOf(move.to) == 7);
    if (promotes) {
        const chess::Piece became = ChessGame::pieceOf(m_context.state.board[target]);
        if (became.type == chess::Pawn || became.empty()) {
            emit said(QStringLiteral("Your pawn reaches %1: click it, choose the new piece in the promotion panel and "
                                     "press its End button")
                          .arg(ChessGame::squareName(target)));
            return;
        }
        move.promotion = became.type;
    } else {
        move.promotion = chess::NoPiece;
    }
    // Castling's rook and a pawn taken en passant follow the player's drop as their own records.
    m_making = true;
    const std::vector<ChessGame::RecordedStep> steps = ChessGame::stepsOf(now, move);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const ChessGame::RecordedStep &step = steps[i];
        if (step.fromSquare == step.toSquare)
            Moves::removeTaken(m_context, step.toSquare);
        else
            Moves::handleDrop(m_context, step.fromSquare, step.toSquare);
    }
    m_making = false;
    m_pending.reset();
    complete(move, m_pendingMark);
}

void EngineGame::complete(const chess::Move &move, qint64 mark)
{
    const chess::Position before = position();
    const chess::Color mover = before.sideToMove();
    const bool late = m_clock.flagFell();
    const Ply ply{move, before.san(move), mark, m_context.journalAppends - mark};
    Journal::groupSince(m_context, mark);
    chess::Position after = before;
    after.play(move);
    m_positions.push_back(after);
    m_plies.push_back(ply);
    m_context.game.position = after;
    m_context.state.lastMover = boardSide(mover);
    if (late) {
        checkClock();
        return;
    }
    m_clock.moved();
    if (checkEnd())
        return;
    if (after.sideToMove() == m_player) {
        m_state = State::PlayerToMove;
        emit changed();
        return;
    }
    think();
}

void EngineGame::think()
{
    QByteArray position = "fen " + QByteArray::fromStdString(startPosition().fen());
    if (!m_plies.empty()) {
        position += " moves";
        for (const Ply &ply : m_plies)
            position += ' ' + QByteArray::fromStdString(chess::uci::moveText(ply.move));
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
    } else if (m_clock.timed()) {
        const GameClock::Times times = m_clock.times();
        const qint64 inc = m_clock.incrementMs();
        go = QStringLiteral("wtime %1 btime %2 winc %3 binc %4")
                 .arg(times.white)
                 .arg(times.black)
                 .arg(inc)
                 .arg(inc)
                 .toLatin1();
        limitMs =
            static_cast<int>(std::min<qint64>(m_clock.remaining(chess::opposite(m_player)) + inc, 24 * 3600 * 1000)) +
            searchGraceMs;
    } else {
        go = "movetime " + QByteArray::number(m_movetimeMs);
        limitMs = m_movetimeMs + searchGraceMs;
    }
    if (!m_hinting)
        m_state = State::EngineThinking;
    emit changed();
    m_engine->think(position, go, limitMs);
    // An engine held to a strength is given its clock, as a player's opponent is, but is not
    // waited for longer than its strength's time: Stockfish spends half a minute on a first
    // move of 5 + 3 whatever its Elo.
    if (m_clock.timed() && !m_hinting && !m_strength.isEmpty())
        m_hurry.start(m_movetimeMs);
}

void EngineGame::searched(const EngineProcess::Result &result)
{
    m_bestMoveAt.start();
    m_hurry.stop();
    const chess::Position &now = position();
    if (m_hinting) {
        m_hinting = false;
        const std::optional<chess::Move> best = now.parseSquares(result.bestMove);
        if (m_state != State::PlayerToMove || !best || !now.isLegal(*best))
            return;
        ++m_hints;
        emit hinted(ChessGame::toBoard(best->from), ChessGame::toBoard(best->to));
        emit said(QStringLiteral("Hint: %1 (%2 so far)").arg(inWords(now, *best)).arg(m_hints));
        return;
    }
    if (m_state != State::EngineThinking)
        return;
    if (m_clock.flagFell()) {
        checkClock();
        return;
    }
    const std::optional<chess::Move> move = now.parseSquares(result.bestMove);
    if (!move || !now.isLegal(*move)) {
        const std::string plain = chess::plainText(result.bestMove.substr(0, 32));
        finish(
            "*", QStringLiteral("abandoned"),
            QStringLiteral("%1 answered \"%2\", which is no legal move in the position %3. The game ends here; its %4 "
                           "moves are kept.")
                .arg(engineLabel(), QString::fromStdString(plain), QString::fromStdString(now.fen()))
                .arg(m_plies.size()));
        return;
    }
    if (result.score.kind != chess::uci::Score::None)
        m_lastScore = result.score;
    makeEngineMove(*move);
}

void EngineGame::makeEngineMove(const chess::Move &move)
{
    const chess::Position before = position();
    // Cancel Last Move or a step may have changed the board while the engine thought: the move
    // is made on the game's position, as the record file has it.
    if (!boardShowsPosition())
        showPosition();
    const qint64 mark = m_context.journalAppends;
    m_making = true;
    for (const ChessGame::RecordedStep &step : ChessGame::stepsOf(before, move)) {
        if (step.fromSquare == step.toSquare)
            Moves::removeTaken(m_context, step.toSquare);
        else
            Moves::handleDrop(m_context, step.fromSquare, step.toSquare);
    }
    if (move.promotion != chess::NoPiece) {
        // The engine chooses its piece itself: the panel's calls without the panel.
        const QString code = pieceLetter(QString::fromLatin1(chess::pieceName(move.promotion))) +
                             (before.sideToMove() == chess::White ? u'W' : u'Y');
        Moves::choosePromotion(m_context, code.toLatin1().constData());
        Moves::endPromotion(m_context, before.sideToMove() == chess::White);
    }
    m_making = false;
    emit said(QStringLiteral("%1 plays %2").arg(engineLabel(), inWords(before, move)));
    complete(move, mark);
}

bool EngineGame::checkEnd()
{
    const chess::Ending ending = chess::endingOf(m_positions);
    if (ending == chess::Ending::None)
        return false;
    const chess::Color toMove = position().sideToMove();
    const QString words = QString::fromLatin1(chess::endingWords(ending));
    if (ending == chess::Ending::Checkmate) {
        const chess::Color winner = chess::opposite(toMove);
        finish(winner == chess::White ? "1-0" : "0-1", QStringLiteral("normal"),
               winner == m_player ? QStringLiteral("Checkmate: you win.")
                                  : QStringLiteral("Checkmate: %1 wins.").arg(engineLabel()));
        return true;
    }
    finish("1/2-1/2", QStringLiteral("normal"), QStringLiteral("Drawn by %1.").arg(words));
    return true;
}

void EngineGame::checkClock()
{
    if (!playing() || !m_clock.flagFell())
        return;
    const chess::Color flagged = m_clock.side();
    // A flag fall against a side that has only its king left, or a king and one minor piece, to
    // mate with is a draw: that side could never have won.
    const chess::Position &now = position();
    int material = 0;
    bool onlyMinor = true;
    for (int square = 0; square < 64; ++square) {
        const chess::Piece piece = now.at(square);
        if (piece.empty() || piece.color == flagged || piece.type == chess::King)
            continue;
        ++material;
        onlyMinor = onlyMinor && (piece.type == chess::Knight || piece.type == chess::Bishop);
    }
    const QString who = flagged == m_player ? QStringLiteral("Your") : engineLabel() + QStringLiteral("'s");
    if (material == 0 || (material == 1 && onlyMinor)) {
        finish("1/2-1/2", QStringLiteral("time forfeit"),
               QStringLiteral("%1 time is up, but the other side has too little left to mate: a draw.").arg(who));
        return;
    }
    const chess::Color winner = chess::opposite(flagged);
    finish(winner == chess::White ? "1-0" : "0-1", QStringLiteral("time forfeit"),
           QStringLiteral("%1 time is up: %2 wins on time.")
               .arg(who, winner == m_player ? QStringLiteral("you") : engineLabel()));
}

void EngineGame::finish(const std::string &result, const QString &termination, const QString &message)
{
    if (m_state == State::Over)
        return;
    m_state = State::Over;
    m_hurry.stop();
    m_result = result;
    m_termination = termination;
    m_endWords = message;
    m_hinting = false;
    m_pending.reset();
    m_clock.stop();
    uninstall();
    // The engine is told to quit and goes when it has: the window does not wait for it (it may
    // be the engine's own signal that ended the game). One that stays is ended after the bound.
    if (m_engine) {
        m_closing = m_engine;
        m_engine = nullptr;
        m_closing->quitLater();
    }
    emit changed();
    emit said(message);
    emit ended(message);
}

void EngineGame::abandon(const QString &why)
{
    if (m_state == State::Over) {
        if (m_closing)
            m_closing->close();
        return;
    }
    finish("*", QStringLiteral("unterminated"), why);
    if (m_closing)
        m_closing->close();
}

void EngineGame::resign()
{
    if (!playing() || m_state == State::Starting)
        return;
    const chess::Color winner = chess::opposite(m_player);
    finish(winner == chess::White ? "1-0" : "0-1", QStringLiteral("normal"),
           QStringLiteral("You resign: %1 wins.").arg(engineLabel()));
}

void EngineGame::offerDraw()
{
    if (!playing() || m_state == State::Starting)
        return;
    const int move = position().fullmoveNumber();
    if (move <= drawFromMove) {
        emit said(QStringLiteral("%1 declines the draw: it plays on until after move %2.")
                      .arg(engineLabel())
                      .arg(drawFromMove));
        return;
    }
    const bool equal =
        m_lastScore && m_lastScore->kind == chess::uci::Score::Centipawns && m_lastScore->value <= drawMarginCp;
    const bool losing = m_lastScore && m_lastScore->kind == chess::uci::Score::Mate && m_lastScore->value < 0;
    if (!equal && !losing) {
        emit said(QStringLiteral("%1 declines the draw: it thinks it stands better.").arg(engineLabel()));
        return;
    }
    finish("1/2-1/2", QStringLiteral("normal"),
           QStringLiteral("%1 accepts your draw offer: a draw.").arg(engineLabel()));
}

void EngineGame::hint()
{
    if (m_state != State::PlayerToMove || m_hinting || m_pending || !m_engine || !m_engine->isReady())
        return;
    m_hinting = true;
    emit said(QStringLiteral("%1 looks for a hint...").arg(engineLabel()));
    think();
}

void EngineGame::takeBack()
{
    if (!playing() || m_state == State::Starting)
        return;
    if (m_pending) {
        emit said(QStringLiteral("Finish the promotion first: click the pawn and press the panel's End button."));
        return;
    }
    // Back to before the player's last move: while the engine thinks that is one move, else two.
    std::size_t undo = m_state == State::EngineThinking ? 1 : 2;
    if (m_plies.size() < undo || (m_plies.size() == undo && startPosition().sideToMove() != m_player)) {
        emit said(QStringLiteral("There is no move of yours to take back."));
        return;
    }
    const std::size_t first = m_plies.size() - undo;
    const qint64 base = m_plies[first].journalMark;
    const qint64 back = m_context.journalAppends - base;
    const std::optional<QList<MoveRecord>> records = back > 0 && back <= Journal::maxRecordsBack
                                                         ? Journal::lastRecords(m_context, static_cast<int>(back))
                                                         : std::nullopt;
    // Each record must be the one the move wrote; otherwise the journal changed under the game.
    bool whole = records.has_value();
    for (std::size_t i = first; whole && i < m_plies.size(); ++i) {
        const Ply &ply = m_plies[i];
        const std::vector<ChessGame::RecordedStep> steps = ChessGame::stepsOf(m_positions[i], ply.move);
        whole = ply.journalCount == static_cast<qint64>(steps.size());
        for (std::size_t s = 0; whole && s < steps.size(); ++s) {
            const MoveRecord &record =
                (*records)[static_cast<qsizetype>(ply.journalMark - base + static_cast<qint64>(s))];
            whole = record.fromSquare == steps[s].fromSquare && record.toSquare == steps[s].toSquare;
        }
    }
    if (!whole) {
        emit said(QStringLiteral("The move cannot be taken back: the journal LastMove.dat no longer holds its records "
                                 "(it was changed or could not be written)."));
        return;
    }
    if (m_state == State::EngineThinking) {
        m_hurry.stop();
        m_engine->stop();
    }
    if (m_hinting) {
        m_hinting = false;
        m_engine->stop();
    }
    if (!boardShowsPosition())
        showPosition();
    // Each record put back as Cancel Last Move puts it back, newest first; a recording gets the
    // reverse move, so that a playback shows the pieces going back.
    // The journal gets each step too, as the before-state of its squares, so that Cancel Last
    // Move after a takeback puts back the position before it, one that was on the board.
    QStringList taken;
    const qint64 takebackMark = m_context.journalAppends;
    for (std::size_t i = m_plies.size(); i-- > first;) {
        const Ply &ply = m_plies[i];
        for (qint64 s = ply.journalCount; s-- > 0;) {
            const MoveRecord &record = (*records)[static_cast<qsizetype>(ply.journalMark - base + s)];
            m_context.state.fromSquare = record.toSquare;
            m_context.state.toSquare = record.fromSquare;
            Journal::append(m_context);
            Journal::restore(m_context, record);
            m_context.state.fromSquare = record.toSquare;
            m_context.state.toSquare = record.fromSquare;
            MoveRecords::appendToRecordFile(m_context);
        }
        taken.prepend(QString::fromStdString(ply.san));
    }
    Journal::groupSince(m_context, takebackMark);
    m_plies.resize(first);
    m_positions.resize(first + 1);
    m_context.game.position = position();
    m_context.state.lastMover = boardSide(chess::opposite(position().sideToMove()));
    m_state = State::PlayerToMove;
    // Time spent stays spent: the player's clock runs on from what it shows (it waits still when
    // no move of the game is left).
    if (first == 0)
        m_clock.waitFor(m_player);
    else
        m_clock.start(m_player);
    emit changed();
    emit said(QStringLiteral("Taken back: %1. Your move.").arg(taken.join(QStringLiteral(" and "))));
}

std::vector<chess::Move> EngineGame::moves() const
{
    std::vector<chess::Move> out;
    for (const Ply &ply : m_plies)
        out.push_back(ply.move);
    return out;
}

chess::pgn::Tags EngineGame::tags() const
{
    const std::string engine = engineLabel().toStdString();
    const std::string player = m_settings.playerName.toStdString();
    chess::pgn::Tags tags{{"Event", "Game against the engine"},
                          {"Site", "Knightquill"},
                          {"Date", QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toStdString()},
                          {"Round", "-"},
                          {"White", m_player == chess::White ? player : engine},
                          {"Black", m_player == chess::White ? engine : player},
                          {"Result", m_result}};
    if (!(startPosition() == chess::Position())) {
        tags.emplace_back("SetUp", "1");
        tags.emplace_back("FEN", startPosition().fen());
    }
    tags.emplace_back("TimeControl", m_clock.timeControlTag().toStdString());
    if (!m_termination.isEmpty())
        tags.emplace_back("Termination", m_termination.toStdString());
    tags.emplace_back("Hints", std::to_string(m_hints));
    return tags;
}

std::string EngineGame::pgn() const
{
    std::vector<chess::pgn::WrittenMove> written;
    for (const Ply &ply : m_plies)
        written.push_back({ply.move, {}, {}, {}, {}});
    return chess::pgn::writeGame(tags(), startPosition(), written, m_endWords.toStdString(), m_result);
}
