// The Puzzles window's puzzle: served, shown, answered, hinted, evaluated and kept.
#include "puzzlesform.h"

#include "chess/plaintext.h"
#include "engine/engineprocess.h"
#include "gamefiles/appcontext.h"
#include "puzzleboard.h"
#include "puzzles/puzzlelibrary.h"
#include "review/judgement.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The side that the chess code calls Black is Yellow in everything this window says.
QString sideName(chess::Color side)
{
    return side == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow");
}

// The position must be the one before the move, as SAN depends on the men standing there.
QString san(const chess::Position &position, const chess::Move &move)
{
    return QString::fromStdString(position.san(move));
}

// The solution's moves from a position, in SAN, the replies in brackets: "Qxf7# ", "Nxe5 (dxe5) Qh5".
QString lineText(chess::Position at, const std::vector<chess::Move> &moves)
{
    // The line starts with the solver's move, so even indexes are the solver's and odd ones the
    // replies. Each move is put into words before it is played, and `at` is a copy, so the
    // caller's position does not change.
    QStringList words;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const QString text = san(at, moves[i]);
        words << (i % 2 ? QStringLiteral("(%1)").arg(text) : text);
        at.play(moves[i]);
    }
    return words.join(u' ');
}

// An evaluation from the solver's view, in words.
QString forSolver(const chess::uci::Score &score)
{
    // The score must already be turned to the solver's side: mate 3 gives "you mate in 3", mate -2
    // "you are mated in 2".
    if (score.kind == chess::uci::Score::Mate)
        return score.value > 0 ? QStringLiteral("you mate in %1").arg(score.value)
                               : QStringLiteral("you are mated in %1").arg(-score.value);
    // Hundredths of a pawn become pawns with one decimal: 150 gives "+1.5 for you". A negative
    // number brings its own sign, so -80 gives "-0.8 for you".
    const QString pawns = QString::number(score.value / 100.0, 'f', 1);
    return score.value >= 0 ? QStringLiteral("+%1 for you").arg(pawns) : QStringLiteral("%1 for you").arg(pawns);
}

// The first tag of that name counts, and a missing one gives an empty string, which the caller can
// leave out.
QString tag(const chess::pgn::Tags &tags, const char *name)
{
    for (const auto &[key, value] : tags)
        if (key == name)
            return QString::fromStdString(chess::plainText(value));
    return {};
}

} // namespace

// Asks the library for a puzzle and for words about its game, then shows both together. The board
// keeps the old puzzle until the answer is there, and also when reading fails.
void PuzzlesForm::nextPuzzle(const QString &first)
{
    struct Found {
        std::optional<PuzzleStore::Stored> puzzle;
        QString source;
    };
    auto found = std::make_shared<Found>();
    // Read from the box now, so that the library's function needs no widget.
    const QString theme = m_theme->currentIndex() > 0 ? m_theme->currentText() : QString();
    QPointer<PuzzlesForm> self(this);
    // The last puzzle tried is passed along as the one to except, so that Next Puzzle does not
    // bring it straight back.
    m_library->run(
        [found, theme, except = m_lastTried](Library &library) {
            found->puzzle = PuzzleStore::next(library, QDateTime::currentDateTimeUtc(), theme, except);
            // Without a game number the source stays empty, and show() names the puzzle by its
            // kind and id instead.
            if (!found->puzzle || found->puzzle->game <= 0)
                return;
            if (const auto game = LibrarySearch::whole(library, found->puzzle->game)) {
                // The game's own move number and side: a game set up from a position counts from it.
                const chess::Position &start = game->start;
                // Counts half-moves from White's turn in the game's first move number. From a
                // normal start, 5 plies give Yellow's move 3 (1 + 5 / 2). From a position with
                // Yellow to move at move 20, 2 plies count as 3, which is Yellow's move 21.
                const int plies = found->puzzle->ply + (start.sideToMove() == chess::White ? 0 : 1);
                QStringList where{tag(game->tags, "Event"), tag(game->tags, "Date")};
                where.removeIf([](const QString &part) { return part.isEmpty() || part.contains(u'?'); });
                found->source = QStringLiteral("%1 - %2%3, %4's move %5")
                                    .arg(tag(game->tags, "White"), tag(game->tags, "Black"),
                                         where.isEmpty() ? QString() : QStringLiteral(", ") + where.join(u' '),
                                         sideName(plies % 2 ? chess::Black : chess::White))
                                    .arg(start.fullmoveNumber() + plies / 2);
            }
        },
        [self, found, first](const QString &failure) {
            if (!self)
                return;
            if (!failure.isEmpty()) {
                self->say(QStringLiteral("The puzzles could not be read: %1").arg(failure));
                return;
            }
            self->show(found->puzzle, found->source, first);
        });
}

// Puts a puzzle in the window, or says why there is none. m_solving is the sign for the other
// methods: it is empty both when no puzzle was found and when the one found cannot be played, and
// they then refuse to act.
void PuzzlesForm::show(std::optional<PuzzleStore::Stored> puzzle, const QString &source, const QString &first)
{
    const auto tell = [this, &first](const QString &words) { say(first.isEmpty() ? words : first + u' ' + words); };
    m_puzzle = std::move(puzzle);
    m_solving.reset();
    // An evaluation still under way for the puzzle before no longer matches this number and is
    // dropped.
    ++m_attempt;
    m_board->setHint(-1, -1);
    if (m_puzzle)
        m_solving = PuzzleSolving::of(m_puzzle->row);
    m_hint->setEnabled(bool(m_solving));
    m_solution->setEnabled(bool(m_solving));
    m_open->setEnabled(m_puzzle && m_puzzle->game > 0);
    if (!m_solving) {
        // An ordinary starting position on a closed board, so no man can be picked up while there
        // is nothing to solve.
        m_board->setPosition(chess::Position(), false);
        m_board->setLastMove(-1, -1);
        m_task->setText(QStringLiteral("No puzzle"));
        m_source->clear();
        m_themes->clear();
        // Three cases: a puzzle that was found but is damaged, none for the chosen theme, and none
        // at all.
        tell(m_puzzle ? QStringLiteral("This puzzle is damaged in the library (%1); Next Puzzle goes on.")
                            .arg(QString::fromStdString(PuzzleCsv::problemOf(m_puzzle->row)))
             : m_theme->currentIndex() > 0
                 ? QStringLiteral("No puzzle of the theme %1 is due and none is new.").arg(m_theme->currentText())
                 : QStringLiteral("No puzzle is due and none is new: make puzzles from the library's games "
                                  "(Puzzles menu), or import some (knightquill puzzles import)."));
        // A damaged puzzle never reaches finish(), so its id is noted here; otherwise Next Puzzle
        // could be given the same one again.
        if (m_puzzle)
            m_lastTried = m_puzzle->id;
        return;
    }
    const chess::Color solver = m_solving->solver();
    m_board->setWhiteBelow(solver == chess::White);
    m_board->setPosition(m_solving->position(), true);
    // The puzzle starts with the opponent's move, already played on the board shown; marking it
    // tells the solver what was just done.
    m_board->setLastMove(m_solving->setUpMove().from, m_solving->setUpMove().to);
    m_task->setText(QStringLiteral("Find the best move for %1").arg(sideName(solver)));
    static const char *const kinds[] = {"Imported puzzle", "Your mistake", "A chance you missed"};
    // The kind comes from the library, and the clamp keeps a number out of range from reading past
    // the three texts.
    const QString kind = QString::fromLatin1(kinds[std::clamp(int(m_puzzle->kind), 0, 2)]);
    // Trimmed because a puzzle without an id would leave a space at the end.
    m_source->setText(source.isEmpty() ? QStringLiteral("%1 %2").arg(kind, m_puzzle->row.id).trimmed()
                                       : QStringLiteral("%1: %2").arg(kind, source));
    QString themes = QStringLiteral("Themes: %1").arg(m_puzzle->row.themes.join(QStringLiteral(", ")));
    if (!m_puzzle->row.openingTags.isEmpty())
        themes += QStringLiteral(". Opening: %1").arg(m_puzzle->row.openingTags.join(QStringLiteral(", ")));
    m_themes->setText(themes);
    m_move->clear();
    // The opponent's move is put into words from start(), the position before it, and not from the
    // one on the board.
    tell(QStringLiteral("%1 played %2. Find the best move for %3.")
             .arg(sideName(solver == chess::White ? chess::Black : chess::White),
                  san(m_solving->start(), m_solving->setUpMove()), sideName(solver)));
    // Started last, so the time stored with the attempt counts from when the puzzle is shown.
    m_clock.start();
}

// Turns two squares from the board into a legal move. Once the solving is over, moves on the board
// are dropped without a word, so the verdict stays on the status line.
void PuzzlesForm::tryMove(int from, int to)
{
    if (!m_solving || m_solving->over())
        return;
    const chess::Position &at = m_solving->position();
    // A promotion dragged: the solution's piece when it is this move, else a queen.
    std::optional<chess::Move> chosen;
    // Only promotions give several legal moves between the same two squares. For a pawn going from
    // e7 to e8, the knight is taken if e8=N is the solution; if the solution is another move, the
    // queen replaces whichever piece was found first.
    for (const chess::Move &move : at.legalMoves()) {
        if (move.from != from || move.to != to)
            continue;
        if (move == m_solving->expected()) {
            chosen = move;
            break;
        }
        if (!chosen || move.promotion == chess::Queen)
            chosen = move;
    }
    if (!chosen) {
        say(QStringLiteral("Not a legal move: %1 to %2")
                .arg(QString::fromStdString(chess::squareName(from)), QString::fromStdString(chess::squareName(to))));
        return;
    }
    played(*chosen);
}

// Takes a move as SAN first, such as Nf3, and then as squares, such as g1f3. A text that is
// neither stays in the box to be corrected; only an accepted one is cleared.
void PuzzlesForm::typeMove(const QString &text)
{
    if (!m_solving || m_solving->over()) {
        say(QStringLiteral("No puzzle is being solved: Next Puzzle (Ctrl+N) brings one"));
        return;
    }
    const std::string typed = text.trimmed().toStdString();
    const chess::Position &at = m_solving->position();
    std::optional<chess::Move> move = at.parseSan(typed);
    if (!move)
        move = at.parseSquares(typed);
    if (!move) {
        say(QStringLiteral("Not a move here: %1").arg(QString::fromStdString(chess::plainText(typed))));
        return;
    }
    m_move->clear();
    played(*move);
}

// Judges a legal move and brings the board, the status line and the stored result into line with
// the verdict. Callers must have checked that a puzzle is being solved, as m_solving is used
// unasked.
void PuzzlesForm::played(const chess::Move &move)
{
    // A copy, because play() below moves the solving on while the words still need the position
    // before the move.
    const chess::Position before = m_solving->position();
    const QString moveText = san(before, move);
    chess::Position after = before;
    after.play(move);
    // Counted before the evaluation is asked for, so that its answer can be matched to this move.
    const int attempt = ++m_attempt;
    const PuzzleSolving::Answer answer = m_solving->play(move);
    switch (answer.verdict) {
    // The position stays as it was, and the hint marks show the right move on it.
    case PuzzleSolving::Verdict::Wrong:
        m_board->setHint(answer.expected.from, answer.expected.to);
        say(QStringLiteral("Wrong: %1. The right move was %2.").arg(moveText, san(before, answer.expected)));
        finish(false);
        break;
    case PuzzleSolving::Verdict::Solved:
        m_board->setPosition(after, false);
        m_board->setLastMove(move.from, move.to);
        m_board->setHint(-1, -1);
        say(QStringLiteral("Right: %1. Solved!").arg(moveText));
        finish(true);
        break;
    // The solving has already played the opponent's reply here, so its position has the solver to
    // move again, and the last move marked is the reply. Only this verdict reads answer.reply.
    case PuzzleSolving::Verdict::Right:
        m_board->setPosition(m_solving->position(), true);
        m_board->setLastMove(answer.reply->from, answer.reply->to);
        m_board->setHint(-1, -1);
        say(QStringLiteral("Right: %1. %2 answers %3. Find the next move.")
                .arg(moveText, sideName(after.sideToMove()), san(after, *answer.reply)));
        break;
    }
    // Comes after the verdict is said, because the evaluation is added behind the words on the
    // status line. It judges the position right after the solver's own move, without the reply.
    evaluate(after, attempt, moveText);
}

// Adds the engine's view of a move to the status line when it arrives. The engine is started at
// the first move that needs it and kept for later ones.
void PuzzlesForm::evaluate(const chess::Position &after, int attempt, const QString &moveText)
{
    const auto tell = [this, attempt, moveText](const QString &words) {
        if (attempt == m_attempt) // not a move or a puzzle later
            say(QStringLiteral("%1 Evaluation of %2: %3.").arg(status(), moveText, words));
    };
    // With no legal move left there is nothing to search, so mate and stalemate are told without
    // an engine.
    if (after.legalMoves().empty()) {
        tell(after.inCheck() ? QStringLiteral("mate") : QStringLiteral("stalemate"));
        return;
    }
    if (!m_engine) {
        const QString program = EngineProcess::find(m_context.reviewOptions.engine);
        if (program.isEmpty())
            return; // no engine, no evaluation: the verdict stands alone
        m_engine = new EngineProcess(this);
        m_engineReady = false;
        connect(m_engine, &EngineProcess::ready, this, [this] {
            m_engineReady = true;
            // The stored search is taken out before it runs, so it runs once and may itself leave
            // the member free for another.
            if (m_whenReady)
                std::exchange(m_whenReady, {})();
        });
        // The engine object is deleted later and not inside its own signal. The QPointer is then
        // null, so a later move starts a new engine, and the waiting search is forgotten.
        connect(m_engine, &EngineProcess::failed, this, [this](const QString &message) {
            say(QStringLiteral("%1 (No evaluation: %2)").arg(status(), message));
            if (m_engine)
                m_engine->deleteLater();
            m_whenReady = {};
        });
        m_engine->start(program);
    }
    QPointer<EngineProcess> engine = m_engine;
    const auto search = [this, engine, after, tell] {
        if (!engine)
            return;
        // Drops the handlers of the search before, which hold an older position and move, so that
        // one result is not told twice.
        engine->disconnect(this, nullptr);
        // UCI scores are from the side to move, which is the opponent after the solver's move, so
        // the sign is turned: -150 from the engine reads "+1.5 for you", and mate -2 reads "you
        // mate in 2".
        connect(engine, &EngineProcess::searched, this, [after, tell](const EngineProcess::Result &result) {
            // An answer that cannot be true is not shown as the engine's word.
            if (chess::uci::answerProblem(after, result.score, result.bestMove).empty())
                tell(forSolver({result.score.kind, -result.score.value}));
        });
        connect(engine, &EngineProcess::failed, this, [this](const QString &message) {
            say(QStringLiteral("%1 (No evaluation: %2)").arg(status(), message));
        });
        engine->stop();
        engine->search(QString::fromStdString(after.fen()), m_context.reviewOptions.nodes);
    };
    // While the engine starts, a newer move replaces the waiting search, so only the latest one is
    // run.
    if (m_engineReady)
        search();
    else
        m_whenReady = search;
}

// Closes the attempt: no more hints, the result stored, the statistics renewed. A shown solution
// comes through here as a failure too.
void PuzzlesForm::finish(bool solved)
{
    m_hint->setEnabled(false);
    m_solution->setEnabled(false);
    const qint64 id = m_puzzle->id;
    m_lastTried = id;
    // Whole seconds, cut down (2999 ms count as 2), and at most a day, 86400, so that a window
    // left open cannot overflow the int.
    const int seconds = int(std::min<qint64>(m_clock.elapsed() / 1000, 24 * 3600));
    const int hints = m_solving->hints();
    QPointer<PuzzlesForm> self(this);
    // The values go in as copies, because the window may show another puzzle before the library
    // gets to this.
    m_library->run(
        [id, solved, seconds, hints](Library &library) {
            PuzzleStore::attempt(library, id, solved, seconds, hints, QDateTime::currentDateTimeUtc());
        },
        [self](const QString &failure) {
            if (!self)
                return;
            if (!failure.isEmpty())
                self->say(QStringLiteral("%1 The attempt could not be kept: %2").arg(self->status(), failure));
            // Asked for only after the attempt was handled, so that the figures include it.
            self->refreshStats();
        });
    // With the focus on Next Puzzle, the space bar goes on at once.
    m_next->setFocus(Qt::OtherFocusReason);
}

void PuzzlesForm::hint()
{
    if (!m_solving || m_solving->over()) {
        say(QStringLiteral("No puzzle is being solved: Next Puzzle (Ctrl+N) brings one"));
        return;
    }
    const chess::Move &expected = m_solving->expected();
    const chess::Piece piece = m_solving->position().at(expected.from);
    const QString square = QString::fromStdString(chess::squareName(expected.from));
    // When the count returned is 1, only the man to move is told and marked; otherwise the whole
    // move is given. The finished attempt stores how many hints were used.
    if (m_solving->hint() == 1) {
        m_board->setHint(expected.from, -1);
        say(QStringLiteral("Hint: move the %1 on %2").arg(QString::fromLatin1(chess::pieceName(piece.type)), square));
    } else {
        m_board->setHint(expected.from, expected.to);
        say(QStringLiteral("Hint: %1").arg(san(m_solving->position(), expected)));
    }
}

void PuzzlesForm::showSolution()
{
    if (!m_solving || m_solving->over()) {
        say(QStringLiteral("No puzzle is being solved: Next Puzzle (Ctrl+N) brings one"));
        return;
    }
    // The move and the rest of the line are read while the puzzle is still being solved; giveUp()
    // comes after them.
    const chess::Move expected = m_solving->expected();
    m_board->setHint(expected.from, expected.to);
    say(QStringLiteral("The solution: %1").arg(lineText(m_solving->position(), m_solving->rest())));
    m_solving->giveUp();
    // Keeps a late evaluation of an earlier move from being added behind the solution.
    ++m_attempt;
    finish(false);
}

void PuzzlesForm::openSourceGame()
{
    if (!m_puzzle || m_puzzle->game <= 0) {
        say(QStringLiteral("This puzzle comes from no game of the library"));
        return;
    }
    auto game = std::make_shared<std::optional<LibrarySearch::Whole>>();
    // Number and ply are copied now, since Next Puzzle may replace m_puzzle before the game has
    // been read.
    const qint64 id = m_puzzle->game;
    const int ply = m_puzzle->ply;
    QPointer<PuzzlesForm> self(this);
    m_library->run(
        [game, id](Library &library) { *game = LibrarySearch::whole(library, id); },
        [self, game, id, ply](const QString &failure) {
            if (!self)
                return;
            // No failure text and still no game means that the library was read but does not hold
            // it.
            if (!failure.isEmpty() || !*game) {
                self->say(QStringLiteral("The game could not be opened: %1")
                              .arg(failure.isEmpty() ? QStringLiteral("it is no longer in the library") : failure));
                return;
            }
            // The window only announces the game; showing it is up to whoever is connected.
            emit self->gameOpened(id, **game, ply);
        });
}
