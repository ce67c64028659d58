/*
 * Runs one game between the player and a chess engine on the shared board, as a state machine that
 * goes from Starting through PlayerToMove and EngineThinking to Over. A player's drop is judged by
 * guard and taken up by boardMoved; an engine's answer comes through moveAnswered and
 * makeEngineMove. Both paths meet in complete, which records the move, switches the clock, tests
 * for the end and hands over the turn. m_positions holds the start and the position after each
 * ply, so it is one longer than m_plies. finish sets the result and takes the callbacks off the
 * board.
 */
#include "enginegame.h"

#include "chess/gameend.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/journal.h"

#include <QDate>
#include <QRandomGenerator>

#include <memory>

using GameOnBoard::inWords;
using GameOnBoard::sideWords;

namespace {

// The timer is held by a shared pointer so that copies of the function, such as those given to
// each new clock, read the same running time.
GameClock::Now monotonic()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

// The board's Yellow is the chess code's Black.
int boardSide(chess::Color color)
{
    return color == chess::White ? Side::White : Side::Yellow;
}

// An engine whose evaluation is at most this far in its favour takes a draw offered after move 30.
constexpr int drawMarginCp = 30;
// Compared with <=, so an offer at move 30 is still declined and move 31 is the first that can
// succeed.
constexpr int drawFromMove = 30;

} // namespace

// Without a time source of the caller's, the clock reads a monotonic timer, which a change of the
// system's time does not disturb. The clock made here is a placeholder until start gives it the
// chosen times.
EngineGame::EngineGame(AppContext &context, GameClock::Now now, QObject *parent)
    : QObject(parent), m_context(context), m_now(now ? std::move(now) : monotonic()), m_clock(0, 0, m_now)
{
    connect(&m_turn, &EngineTurn::ready, this, &EngineGame::engineReady);
    connect(&m_turn, &EngineTurn::moveAnswered, this, &EngineGame::moveAnswered);
    connect(&m_turn, &EngineTurn::hintAnswered, this, &EngineGame::hintAnswered);
    // An engine that fails after the end must not disturb the result, so the message is dropped
    // then. During a game the result becomes "*", PGN's sign for no result.
    connect(&m_turn, &EngineTurn::failed, this, [this](const QString &message) {
        if (m_state == State::Over)
            return;
        finish("*", QStringLiteral("abandoned"),
               QStringLiteral("%1 The game ends here; its %2 moves are kept.").arg(message).arg(m_plies.size()));
    });
}

EngineGame::~EngineGame()
{
    // The callbacks in the context capture this object, so they must be gone before it is.
    uninstall();
}

// Puts the game's callbacks on the shared board. m_positions must already hold the start, because
// its last entry is read here.
void EngineGame::install()
{
    m_context.game.guard = [this](int source, int target) { return guard(source, target); };
    m_context.game.moved = [this] { boardMoved(); };
    m_context.game.position = m_positions.back();
    // An empty answer means that nothing about the turn forbids a move; guard asks the same
    // function, so both give the same reason.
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

// Resets what the last game left before install runs, since install reads m_positions and the
// callbacks depend on the state. A missing engine ends the new game at once through finish, which
// takes the callbacks off again.
void EngineGame::start(const PlaySettings &settings, const chess::Position &start)
{
    m_settings = settings;
    m_positions = {start};
    m_plies.clear();
    m_pending.reset();
    m_lastScore.reset();
    m_result.assign(1, '*'); // not = "*": GCC 12 warns wrongly (-Wrestrict) on that
    m_termination.clear();
    m_endWords.clear();
    m_hints = 0;
    // A setting that is neither White nor Yellow draws the side by lot.
    m_player = settings.side == PlaySettings::Side::White    ? chess::White
               : settings.side == PlaySettings::Side::Yellow ? chess::Black
               : QRandomGenerator::global()->bounded(2) == 0 ? chess::White
                                                             : chess::Black;
    m_clock = GameClock(settings.baseMs, settings.incrementMs, m_now);
    m_state = State::Starting;
    install();
    m_turn.prepare(settings);
    emit changed();
    const QString program = EngineProcess::find(settings.engine);
    if (program.isEmpty()) {
        finish("*", QStringLiteral("abandoned"), EngineProcess::missingMessage(settings.engine));
        return;
    }
    emit said(QStringLiteral("Starting the chess engine %1...").arg(program));
    m_turn.launch(program);
}

void EngineGame::engineReady()
{
    m_turn.holdToStrength(m_settings.elo);
    emit said(QStringLiteral("%1 plays %2; you play %3.")
                  .arg(engineLabel(), sideWords(chess::opposite(m_player)), sideWords(m_player)));
    // A board that was set up may already be mate or a draw, so the end is tested before a clock
    // is readied or the engine is asked.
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
    think(false);
}

void EngineGame::showPosition()
{
    GameOnBoard::show(m_context, position());
}

// Judges a drop before it is made: a text refuses it and says why, an empty string lets it
// through. A legal drop is kept in m_pending for boardMoved to complete.
QString EngineGame::guard(int source, int target)
{
    // Moves this class makes itself come through the same callback and must not be judged as the
    // player's.
    if (m_making || source == target)
        return {};
    const QString squares = ChessGame::squareName(source) + ChessGame::squareName(target);
    if (const QString why = m_context.game.notYourTurn(); !why.isEmpty())
        return squares + QStringLiteral(": ") + why;
    if (m_state != State::PlayerToMove)
        return {};
    // The drop was aimed at another position than the game's, so it is refused even if it would be
    // legal there, and the board is put right.
    if (!GameOnBoard::shows(m_context, position())) {
        showPosition();
        return QStringLiteral("%1: the board had been changed (Cancel Last Move, a playback or a step in the moves "
                              "list); it shows the game again, so make your move now")
            .arg(squares);
    }
    const GameOnBoard::Judged judged = GameOnBoard::judgeDrop(position(), source, target, m_player, engineLabel());
    if (!judged.legal)
        return judged.refusal;
    m_turn.dropHint();
    m_pending = judged.legal;
    // The count of journal entries before the drop is written; complete subtracts it to learn how
    // many records belong to the move.
    m_pendingMark = m_context.journalAppends;
    return {};
}

// Takes up a drop that guard let through. For a promotion it may run more than once: the move
// stays pending until a new piece stands on the last rank.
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
        // Still a pawn, or nothing yet, means the piece has not been chosen. Returning without
        // clearing m_pending lets a later call finish the same move with the same journal mark.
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
    // These extra board changes belong to the same move; m_making keeps guard and boardMoved from
    // treating them as new ones.
    GameOnBoard::followDrop(m_context, now, move);
    m_making = false;
    m_pending.reset();
    complete(move, m_pendingMark);
}

// Both sides' moves end here, already made on the board. mark is the journal count from before the
// move's first record.
void EngineGame::complete(const chess::Move &move, qint64 mark)
{
    const chess::Position before = position();
    const chess::Color mover = before.sideToMove();
    // Read before the clock is switched, while it still runs for the side that moved.
    const bool late = m_clock.flagFell();
    // The notation must come from the position before the move. With a mark of 12 and 14 entries
    // now, the ply owns 2 records, the ones takeBack has to find again.
    const Ply ply{move, before.san(move), mark, m_context.journalAppends - mark};
    Journal::groupSince(m_context, mark);
    chess::Position after = before;
    after.play(move);
    m_positions.push_back(after);
    m_plies.push_back(ply);
    m_context.game.position = after;
    m_context.state.lastMover = boardSide(mover);
    // The late move is kept in the record, but the clock is not switched, so checkClock still
    // finds the mover's flag down. Coming before checkEnd, this lets the clock and not a late
    // checkmate decide the game.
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
    think(false);
}

// A hint leaves the state at PlayerToMove, so the player may move while it is sought; guard then
// drops the hint.
void EngineGame::think(bool hint)
{
    if (!hint)
        m_state = State::EngineThinking;
    emit changed();
    // The engine gets the start and the moves rather than the last position alone, so that it can
    // know of repetitions.
    m_turn.search(startPosition(), moves(), m_clock, m_player, hint);
}

void EngineGame::hintAnswered(const chess::Move &move)
{
    if (m_state != State::PlayerToMove)
        return;
    // Hints are counted for the PGN's "Hints" tag, and taking a move back does not lower the
    // count.
    ++m_hints;
    emit hinted(ChessGame::toBoard(move.from), ChessGame::toBoard(move.to));
    emit said(QStringLiteral("Hint: %1 (%2 so far)").arg(inWords(position(), move)).arg(m_hints));
}

void EngineGame::moveAnswered(std::optional<chess::Move> move, const chess::uci::Score &score, const QString &answer)
{
    // An answer can arrive after the game has ended or a move was taken back; it no longer fits
    // the position then.
    if (m_state != State::EngineThinking)
        return;
    // Unlike a late move of the player's, which is already on the board, a late answer of the
    // engine's is not played.
    if (m_clock.flagFell()) {
        checkClock();
        return;
    }
    if (!move) {
        finish("*", QStringLiteral("abandoned"),
               QStringLiteral("%1 answered \"%2\", which is no legal move in the position %3. The game ends here; its "
                              "%4 moves are kept.")
                   .arg(engineLabel(), answer, QString::fromStdString(position().fen()))
                   .arg(m_plies.size()));
        return;
    }
    // An answer without a score leaves the earlier one in place, for offerDraw to judge by.
    if (score.kind != chess::uci::Score::None)
        m_lastScore = score;
    makeEngineMove(*move);
}

void EngineGame::makeEngineMove(const chess::Move &move)
{
    const chess::Position before = position();
    // Cancel Last Move or a step may have changed the board while the engine thought: the move
    // is made on the game's position, as the record file has it.
    if (!GameOnBoard::shows(m_context, before))
        showPosition();
    // Taken after the board was put right, so that the ply counts just the records of the move
    // itself.
    const qint64 mark = m_context.journalAppends;
    m_making = true;
    GameOnBoard::makeMove(m_context, before, move);
    m_making = false;
    emit said(QStringLiteral("%1 plays %2").arg(engineLabel(), inWords(before, move)));
    complete(move, mark);
}

// Ends the game when the position on the board is final and says whether it did; the callers must
// not hand over the turn after true.
bool EngineGame::checkEnd()
{
    // The whole list goes in because a repetition shows in the history, not in the last position.
    const chess::Ending ending = chess::endingOf(m_positions);
    if (ending == chess::Ending::None)
        return false;
    const chess::Color toMove = position().sideToMove();
    const QString words = QString::fromLatin1(chess::endingWords(ending));
    // The side to move is the one mated, so the winner is its opposite. Every other ending is
    // scored as a draw.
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

// Does nothing unless a game is on and the running side's flag is down, so it can be called at any
// moment.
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
    // A lone king counts 0 and a king with a knight counts 1, all minor: both draw. A king with a
    // pawn also counts 1, but the pawn is not minor, so that side wins, as does one with two
    // knights, which count 2.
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

// The first call decides: later ones return at once, so a result cannot be overwritten.
void EngineGame::finish(const std::string &result, const QString &termination, const QString &message)
{
    if (m_state == State::Over)
        return;
    // Set before the rest, so that whatever the steps below set off finds the game over. The
    // signals come last, when the result, its reason and the closing words are in place for their
    // listeners.
    m_state = State::Over;
    m_result = result;
    m_termination = termination;
    m_endWords = message;
    m_pending.reset();
    m_clock.stop();
    uninstall();
    m_turn.quitLater();
    emit changed();
    emit said(message);
    emit ended(message);
}

// May also be called on a finished game: its result then stands and just the engine is closed,
// since finish went no further than quitLater.
void EngineGame::abandon(const QString &why)
{
    if (m_state != State::Over)
        finish("*", QStringLiteral("unterminated"), why);
    m_turn.closeQuitting();
}

void EngineGame::resign()
{
    // Resigning is possible while the engine thinks, but not before it is ready.
    if (!playing() || m_state == State::Starting)
        return;
    const chess::Color winner = chess::opposite(m_player);
    finish(winner == chess::White ? "1-0" : "0-1", QStringLiteral("normal"),
           QStringLiteral("You resign: %1 wins.").arg(engineLabel()));
}

// Judged by the score that came with an earlier answer, without a new search; with no score yet,
// the offer is declined.
void EngineGame::offerDraw()
{
    if (!playing() || m_state == State::Starting)
        return;
    // This is the position's own move number, so a board set up with a later number counts from
    // there.
    const int move = position().fullmoveNumber();
    if (move <= drawFromMove) {
        emit said(QStringLiteral("%1 declines the draw: it plays on until after move %2.")
                      .arg(engineLabel())
                      .arg(drawFromMove));
        return;
    }
    // In centipawns, 25 or -200 accepts and 31 declines. A mate score is tested apart, and a
    // negative one means the engine is being mated.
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
    // A move waiting for its promotion piece also bars a hint, since the hint would be for the
    // position before it.
    if (m_state != State::PlayerToMove || m_turn.hinting() || m_pending || !m_turn.isReady())
        return;
    emit said(QStringLiteral("%1 looks for a hint...").arg(engineLabel()));
    think(true);
}

// Checks all that can refuse before it changes anything, then puts back the board, the lists, the
// turn and the clock together.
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
    // If the engine opened and its move is the only one, there is 1 ply and 2 are wanted, so the
    // player has nothing to take back.
    if (m_plies.size() < undo || (m_plies.size() == undo && startPosition().sideToMove() != m_player)) {
        emit said(QStringLiteral("There is no move of yours to take back."));
        return;
    }
    // The index of the first ply to go, which is also the number kept: 7 plies with the engine
    // thinking, or 8 with the player to move, both give 6.
    const std::size_t first = m_plies.size() - undo;
    // Fetched before the engine is stopped or the board touched, so that a refusal leaves the game
    // as it was.
    const std::optional<QList<MoveRecord>> records = GameOnBoard::journalled(m_context, m_plies, m_positions, first);
    if (!records) {
        emit said(QStringLiteral("The move cannot be taken back: the journal LastMove.dat no longer holds its records "
                                 "(it was changed or could not be written)."));
        return;
    }
    if (m_state == State::EngineThinking)
        m_turn.stopThinking();
    m_turn.dropHint();
    // The records are undone from the game's own position, so a board that shows another is
    // corrected first.
    if (!GameOnBoard::shows(m_context, position()))
        showPosition();
    const QStringList taken = GameOnBoard::putBack(m_context, m_plies, first, *records);
    m_plies.resize(first);
    // One position more than plies, the start included: 6 plies keep 7 positions.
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

// Can be asked for during a game: the result is then "*" and no Termination tag is written. The
// date is that of the call, not of the game's start.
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
    // The start is written out only when it differs from the default position, as a PGN reader
    // assumes the usual one without these tags.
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
