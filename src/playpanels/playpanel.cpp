/*
 * Runs a game against the engine inside the board window, from the menu entry to what follows the
 * end. startGame collects the settings, readies the board and hands both to the EngineGame, whose
 * signals then drive the rest: a change redraws clocks and buttons and lists the moves again, a
 * hint places the arrow, the end is told in a message box. The timer is armed again by tick for
 * the next visible clock change. Only mayStart and turnBoard may be left empty among the hooks;
 * the others are called without a test.
 */
#include "playpanel.h"

#include "boardparts/boardarrow.h"
#include "boardparts/controls.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "library/libraryimport.h"
#include "moves/typedmove.h"
#include "widgets/intoview.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <array>
#include <thread>

using BoardControls::make;

namespace {

// The two clocks under the board's status line, the buttons under them.
constexpr int panelLeft = 3675, clocksTop = 9930, buttonsTop = 10620;

// Gives the first field of the FEN, the pieces alone: "4k3/8/8/8/8/8/8/4K3 w - - 0 1" becomes
// "4k3/8/8/8/8/8/8/4K3". Two positions that differ just in the side to move or the counters
// therefore compare equal. No position gives an empty string.
std::string placementOf(const std::optional<chess::Position> &position)
{
    if (!position)
        return {};
    const std::string fen = position->fen();
    return fen.substr(0, fen.find(' '));
}

} // namespace

// Builds every widget and connection before the closing showState, which touches all of them. The
// context is kept by reference and has to outlive the panel.
PlayPanel::PlayPanel(QWidget *form, QMenu *games, AppContext &context, QString libraryPath, Hooks hooks)
    : QObject(form), m_context(context), m_libraryPath(std::move(libraryPath)), m_hooks(std::move(hooks)), m_form(form),
      m_game(new EngineGame(context, {}, this))
{
    // The engine's start bound always comes from the review options, as it is not among the kept
    // play options below; the other values hold until a game has been chosen.
    m_last.settings.engine = context.reviewOptions.engine;
    m_last.settings.engineStartMs = context.reviewOptions.startMs; // the run's bound, as a review's
    m_last.settings.elo = 1500;
    // startGame writes these into the context, so a panel built later on the same context offers
    // the last choice again.
    if (const AppContext::PlayOptions &kept = context.playOptions; kept.chosen) {
        m_last.settings.side = static_cast<PlaySettings::Side>(kept.side);
        m_last.settings.elo = kept.elo;
        m_last.settings.baseMs = kept.baseMs;
        m_last.settings.incrementMs = kept.incrementMs;
        m_last.settings.engine = kept.engine;
        m_last.fromBoard = kept.fromBoard;
    }

    games->addSeparator();
    const auto entry = [games](const char *name, const QString &text, const char *keys) {
        return BoardControls::menuEntry(games, name, text, keys);
    };
    connect(entry("mnuPlayEngine", QStringLiteral("Play Against Engine\u2026"), "Ctrl+G"), &QAction::triggered, this,
            [this] { startGame(); });
    // The order of m_actions matters: the buttons further down are wired to them by index (take
    // back, draw, resign, hint).
    m_actions[0] = entry("mnuTakeBack", QStringLiteral("Take Back"), "Ctrl+B");
    m_actions[1] = entry("mnuOfferDraw", QStringLiteral("Offer Draw"), "");
    m_actions[2] = entry("mnuResign", QStringLiteral("Resign"), "");
    m_actions[3] = entry("mnuHint", QStringLiteral("Hint"), "Ctrl+H");
    connect(m_actions[0], &QAction::triggered, m_game, &EngineGame::takeBack);
    connect(m_actions[1], &QAction::triggered, m_game, &EngineGame::offerDraw);
    // The Resign button triggers this same action, so the question is asked whichever way the
    // player resigns.
    connect(m_actions[2], &QAction::triggered, this, [this] {
        if (m_game->playing() && m_context.boxes.ask(QStringLiteral("Resign this game?")))
            m_game->resign();
    });
    connect(m_actions[3], &QAction::triggered, m_game, &EngineGame::hint);

    // The index is the colour's value, as tick looks labels up with m_clocks[color]. White's clock
    // stands at 9930 and Yellow's at 9930 + 330 = 10260, ending at 10590, just above the buttons
    // at 10620.
    for (int side : {0, 1}) {
        QLabel *clock = make<QLabel>(form, side == 0 ? "lblClockWhite" : "lblClockYellow", QString(), panelLeft,
                                     clocksTop + side * 330, 7995, 330, true);
        clock->setFocusPolicy(Qt::TabFocus);
        clock->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
        clock->hide();
        m_clocks[side] = clock;
    }
    // Slots are 1335 apart and buttons 1290 wide, which leaves 45 between them: slot 3 starts at
    // 3675 + 3 * 1335 = 7680.
    const auto button = [form](const char *name, const QString &text, int slot) {
        auto *b = make<QPushButton>(form, name, text, panelLeft + slot * 1335, buttonsTop, 1290, 420);
        b->hide();
        return b;
    };
    m_takeBack = button("cmdTakeBack", QStringLiteral("Take Back"), 0);
    m_draw = button("cmdOfferDraw", QStringLiteral("Offer Draw"), 1);
    m_resign = button("cmdResign", QStringLiteral("Resign"), 2);
    m_hint = button("cmdHint", QStringLiteral("Hint"), 3);
    // These two share slots 0 and 1 with Take Back and Offer Draw; showState never shows both sets
    // at once.
    m_add = button("cmdAddToLibrary", QStringLiteral("Add to Library"), 0);
    m_review = button("cmdReviewPlayed", QStringLiteral("Review Game"), 1);
    // The buttons go through the actions instead of calling the game, so a disabled action also
    // stops its button.
    for (int i = 0; i < 4; ++i)
        connect(std::array{m_takeBack, m_draw, m_resign, m_hint}[static_cast<std::size_t>(i)], &QPushButton::clicked,
                m_actions[i], &QAction::trigger);
    connect(m_add, &QPushButton::clicked, this, &PlayPanel::addToLibrary);
    connect(m_review, &QPushButton::clicked, this, &PlayPanel::reviewGame);

    m_arrow = new BoardArrow(form);
    m_arrow->setObjectName(QStringLiteral("hintArrow"));
    // Single shot, because the wait differs from one tick to the next.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PlayPanel::tick);
    connect(m_game, &EngineGame::changed, this, &PlayPanel::showState);
    connect(m_game, &EngineGame::changed, this, &PlayPanel::listPlayed);
    connect(m_game, &EngineGame::said, this, [this](const QString &text) { m_hooks.say(text); });
    connect(m_game, &EngineGame::ended, this, &PlayPanel::ended);
    connect(m_game, &EngineGame::hinted, this, [this](int from, int to) {
        m_arrow->point(m_hooks.square(from), m_hooks.square(to));
        m_arrowPlacement = QString::fromStdString(placementOf(m_game->position()));
    });
    showState();
}

// As a child, m_game would otherwise be deleted by QObject's destructor, after m_hooks and the
// other members are already gone.
PlayPanel::~PlayPanel()
{
    // The game goes first: it lets go of the board's hooks and quits its engine.
    delete m_game;
    m_game = nullptr;
}

// A cancel at any question returns false with the running game untouched, since only the other
// startGame abandons it.
bool PlayPanel::startGame()
{
    if (m_game->playing() &&
        !m_context.boxes.ask(QStringLiteral("A game against the engine is going on. Abandon it and start another?")))
        return false;
    const std::optional<PlayDialog::Choice> choice = PlayDialog::ask(m_last, m_form);
    if (!choice)
        return false;
    // The player's name is asked once a run, for the game's tags; the opening tree's "My games"
    // knows it too.
    QString &name = m_context.treeOptions.myName;
    // Cancelling leaves nameAsked false, so the question comes again next time. An empty answer
    // counts as an answer: it is not asked again and the tags say "Player".
    if (name.trimmed().isEmpty() && !m_context.playOptions.nameAsked) {
        const std::optional<QString> given = m_context.boxes.askText(QStringLiteral("Your name, for the game's tags:"),
                                                                     QString::fromLocal8Bit(qgetenv("USER")));
        if (!given)
            return false;
        name = given->trimmed();
        m_context.playOptions.nameAsked = true;
    }
    PlayDialog::Choice chosen = *choice;
    chosen.settings.playerName = name.isEmpty() ? QStringLiteral("Player") : name;
    return startGame(chosen);
}

bool PlayPanel::startGame(const PlayDialog::Choice &choice)
{
    // Asked before the running game is abandoned, so a refusal here leaves that game going.
    if (m_hooks.mayStart && !m_hooks.mayStart())
        return false;
    if (m_game->playing())
        m_game->abandon(QStringLiteral("The game was abandoned for a new one."));
    std::optional<chess::Position> start;
    if (choice.fromBoard) {
        start = TypedMove::positionOf(m_context.state);
        // A position without a legal move is already over, so it is turned down like a board that
        // gives no position.
        if (!start || !start->hasLegalMove()) {
            m_context.boxes.inform(
                QStringLiteral("The board shows no position a game can go on from (the kings, a pawn "
                               "on an edge row, or no move left). Set it up, or start from the "
                               "initial position."));
            return false;
        }
    } else {
        // The reset has to come before m_game->start: a board reset during a game is a reason to
        // end it.
        m_hooks.resetBoard();
        start = chess::Position();
    }
    m_last = choice;
    // The values follow the order of the fields in PlayOptions. nameAsked is carried over, or the
    // whole new value would make the name question come back.
    m_context.playOptions = {true,
                             static_cast<int>(choice.settings.side),
                             choice.settings.elo,
                             choice.settings.baseMs,
                             choice.settings.incrementMs,
                             choice.settings.engine,
                             choice.fromBoard,
                             m_context.playOptions.nameAsked};
    // 0 means this game is not in the library yet, which lets showState enable Add to Library.
    m_addedId = 0;
    // Set before the game starts, as showState and listPlayed show nothing without it.
    m_started = true;
    m_arrow->clear();
    // The keyboard leaves the buttons of the game before (Add to Library, Review Game), which
    // hide now: a focused widget that hides hands the focus on, which could take the frame to
    // another window while the new game's clock runs unseen.
    m_hooks.focusBoard();
    // Forgets the game before, so that a new one with the same names and no moves is still listed.
    m_listed.clear();
    m_game->start(choice.settings, *start);
    if (m_hooks.turnBoard)
        m_hooks.turnBoard(m_game->playerColor());
    // Does nothing if a change signal during the start has listed the game already, as the key is
    // then the same.
    listPlayed();
    m_hooks.focusBoard();
    // On a small screen the window scrolls: the clocks and buttons come into view, the board
    // above them as far as it fits.
    QTimer::singleShot(0, m_takeBack, [this] { scrollIntoView({m_clocks[0], m_takeBack, m_hint}); });
    return true;
}

// Asks the player nothing; the caller supplies the reason.
void PlayPanel::stop(const QString &why)
{
    m_arrow->clear();
    m_game->abandon(why);
}

void PlayPanel::boardChanged()
{
    // A board that no longer gives a position yields an empty placement, which differs from the
    // remembered one, so the arrow goes then too.
    if (m_arrow->isVisible() &&
        QString::fromStdString(placementOf(TypedMove::positionOf(m_context.state))) != m_arrowPlacement)
        m_arrow->clear();
}

QString PlayPanel::clockText(chess::Color color, bool wholeSeconds) const
{
    // "Yellow 4:57 · Stockfish 15.1 (Elo 1500), thinking": the side, its time, who plays it.
    const GameClock &clock = m_game->clock();
    const bool engine = color != m_game->playerColor();
    QString text = color == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow");
    // Heard, the last ten seconds count whole seconds: tenths would change the name ten times a
    // second, more than a screen reader can say.
    const qint64 left = clock.remaining(color);
    // An untimed game shows no time at all. The spoken seconds round up: 4300 ms gives (4300 +
    // 999) / 1000 = 5, "0:05", and "0:00" comes only when nothing is left. A negative rest is held
    // at 0.
    if (clock.timed())
        text +=
            u' ' + (wholeSeconds && left < 10000
                        ? QStringLiteral("0:%1").arg(std::max<qint64>(0, left + 999) / 1000, 2, 10, QLatin1Char('0'))
                        : GameClock::shown(left));
    text += QStringLiteral(" \u00b7 ") + (engine ? m_game->engineLabel() : QStringLiteral("you"));
    // Only the side whose clock runs gets a suffix, so after the game neither label claims a move
    // is due.
    if (clock.running() && clock.side() == color)
        text += engine && m_game->state() == EngineGame::State::EngineThinking ? QStringLiteral(", thinking")
                                                                               : QStringLiteral(", to move");
    return text;
}

void PlayPanel::tick()
{
    // Checked before any label is read, so the texts below show the state after whatever the check
    // changed.
    m_game->checkClock();
    for (chess::Color color : {chess::White, chess::Black}) {
        QLabel *label = m_clocks[color];
        const QString text = clockText(color);
        // Text, spoken name and font are each set only when they differ, which spares repaints and
        // needless announcements by a screen reader.
        if (label->text() != text)
            label->setText(text);
        const QString spoken = clockText(color, true);
        if (label->accessibleName() != spoken)
            label->setAccessibleName(spoken);
        const bool running = m_game->clock().running() && m_game->clock().side() == color;
        if (label->font().bold() != running) {
            QFont font = label->font();
            font.setBold(running);
            label->setFont(font);
        }
    }
    // A negative wait means no shown digit will change by itself; the timer then rests until
    // showState calls tick again. A wait of 0 is raised to 1 ms, so that the timer does not fire
    // on every pass of the event loop.
    const qint64 wait = m_game->clock().untilShownChange();
    if (wait >= 0)
        m_timer.start(static_cast<int>(std::max<qint64>(wait, 1)));
    else
        m_timer.stop();
}

// Before the first game everything is hidden. Afterwards the clocks stay, and the buttons are
// either the four for playing or the two for a finished game.
void PlayPanel::showState()
{
    const bool ever = m_started;
    for (QLabel *clock : m_clocks)
        clock->setVisible(ever);
    const bool playing = m_game->playing();
    for (QPushButton *b : {m_takeBack, m_draw, m_resign, m_hint})
        b->setVisible(ever && playing);
    for (QPushButton *b : {m_add, m_review})
        b->setVisible(ever && !playing);
    for (QAction *action : m_actions)
        action->setEnabled(playing);
    // Any m_addedId but 0, the -1 included, keeps the button off. The file is looked for each
    // time, so a library made meanwhile is noticed at the next change.
    m_add->setEnabled(m_addedId == 0 && QFileInfo::exists(m_libraryPath));
    m_add->setToolTip(QFileInfo::exists(m_libraryPath) ? QString()
                                                       : QStringLiteral("There is no library yet: open Library in the "
                                                                        "main window and import games to make one"));
    if (!playing)
        m_arrow->clear();
    tick();
}

void PlayPanel::listPlayed()
{
    if (!m_started)
        return;
    const LibrarySearch::Whole game = whole();
    // The key joins result, tag values and moves, so a takeback changes it as a move does, while a
    // change of state alone does not list the game again. The start position is not in it;
    // startGame clears m_listed for that.
    QString key = QString::fromStdString(game.result);
    for (const auto &tag : game.tags)
        key += QString::fromStdString(tag.second) + u'\n';
    for (const chess::Move &move : game.moves)
        key += u' ' + QString::fromStdString(chess::uci::moveText(move));
    if (key == m_listed)
        return;
    m_listed = key;
    QString white, black;
    for (const auto &[name, value] : game.tags) {
        if (name == "White")
            white = QString::fromStdString(value);
        else if (name == "Black")
            black = QString::fromStdString(value);
    }
    // The three texts are put in by one call of arg, so a "%1" inside a player's name is not taken
    // for a place to fill.
    m_hooks.listPlayed(
        game, QStringLiteral("%1 - %2, %3")
                  .arg(white, black,
                       m_game->playing() ? QStringLiteral("being played") : QString::fromStdString(game.result)));
}

void PlayPanel::ended(const QString &message)
{
    if (m_hooks.turnBoard)
        m_hooks.turnBoard(std::nullopt);
    showState();
    listPlayed();
    QString text = message;
    // A game that ended without a move has nothing worth keeping or reviewing, so the message
    // stands alone.
    if (m_game->plies() > 0)
        text += QFileInfo::exists(m_libraryPath)
                    ? QStringLiteral("\r\n\r\nAdd to Library keeps the game in your library; Review Game reviews it.")
                    : QStringLiteral("\r\n\r\nReview Game reviews it.");
    // Said once the drop or the engine's answer that ended the game is handled: a message box
    // waits in an event loop of its own, during which the window may close.
    QTimer::singleShot(0, this, [this, text] {
        m_context.boxes.inform(text);
        m_hooks.focusBoard(); // the keyboard back on the board, not in whatever the box left it
    });
}

// The one form in which the game leaves the panel: the moves list, the library and the review all
// get it from here.
LibrarySearch::Whole PlayPanel::whole() const
{
    LibrarySearch::Whole game;
    for (const auto &tag : m_game->tags())
        if (tag.first != "SetUp" && tag.first != "FEN") // the start is a field of its own
            game.tags.push_back(tag);
    game.start = m_game->startPosition();
    game.moves = m_game->moves();
    game.result = m_game->result();
    return game;
}

void PlayPanel::addToLibrary()
{
    // A copy taken on the window's thread, since the worker must not read m_game.
    const LibrarySearch::Whole game = whole();
    m_add->setEnabled(false);
    m_hooks.say(QStringLiteral("Adding the game to the library..."));
    // Off the window's thread: another program may hold the library for a while.
    QPointer<PlayPanel> panel(this);
    // The worker holds copies and a QPointer it only passes on. It is detached, so closing the
    // window does not wait for the library.
    std::thread([panel, game, path = m_libraryPath] {
        QString why;
        qint64 id = 0;
        bool duplicate = false;
        if (const std::unique_ptr<Library> library = Library::open(path, true, &why)) {
            LibraryImport import(*library, {});
            if (!import.importGame(game.tags, game.result, game.start, game.moves, &id))
                why = import.error();
            duplicate = import.counts().duplicates > 0;
        }
        // Posted to the application's thread, where the panel lives and dies, so it cannot vanish
        // between the test and its use.
        QMetaObject::invokeMethod(qApp, [panel, why, id, duplicate] {
            if (!panel)
                return;
            // m_addedId is still 0 after a failure, and the button comes back for another try.
            if (!why.isEmpty()) {
                panel->m_add->setEnabled(true);
                panel->m_context.boxes.inform(QStringLiteral("The game was not added to the library: %1").arg(why));
                return;
            }
            // Without an id from the import, -1 still marks the game as handled: Add to Library
            // stays off, and reviewGame turns the -1 into 0.
            panel->m_addedId = id > 0 ? id : -1;
            panel->m_hooks.libraryChanged();
            panel->m_hooks.say(duplicate ? QStringLiteral("The library has this game already.")
                                         : QStringLiteral("The game is in the library now."));
        });
    }).detach();
}

void PlayPanel::reviewGame()
{
    // Listed first, because the review hook works on the game in the moves list.
    m_hooks.list(whole(), std::max<qint64>(0, m_addedId));
    m_hooks.review();
}
