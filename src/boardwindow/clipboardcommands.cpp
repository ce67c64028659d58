/*
 * Carries positions and games between the clipboard and the board. Text coming in passes a chain
 * of checks (board busy, empty, too long, control characters, then the parse), and each check that
 * fails says why through the `say` hook and returns before anything is listed. What passes is
 * packed into a LibrarySearch::Whole and handed to the `list` hook, a lone position travelling as
 * a game without moves. Copying goes the other way and prefers a running analysis to what the list
 * or the squares show.
 */
#include "clipboardcommands.h"

#include "analysisboard/analysisboard.h"
#include "boardparts/controls.h"
#include "boardparts/librarygame.h"
#include "boardparts/moveslist.h"
#include "chess/plaintext.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/pgntransfer.h"
#include "moves/typedmove.h"
#include "play/gameonboard.h"
#include "setupposition/setupdialog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTableView>

namespace {

// Text a player could have copied: no control characters but the line ends and tabs.
bool isText(const QString &text)
{
    // Works on UTF-16 units. Those from 0x80 up pass, so accented names and chess figurines are
    // accepted.
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') || c.unicode() == 0x7f)
            return false;
    return true;
}

} // namespace

// The menu becomes the QObject parent, so the commands are destroyed with it. The context, the
// list and the analysis are held by reference and must outlive this object.
ClipboardCommands::ClipboardCommands(QMenu *games, AppContext &context, MovesList &moves, AnalysisBoard &analysis,
                                     Hooks hooks)
    : QObject(games), m_context(context), m_moves(moves), m_analysis(analysis), m_hooks(std::move(hooks))
{
    // paste() is overloaded: qOverload<>() picks the one without arguments, which reads the
    // clipboard itself.
    connect(BoardControls::menuEntry(games, "mnuPaste", QStringLiteral("Paste Position or Game"), "Ctrl+V"),
            &QAction::triggered, this, qOverload<>(&ClipboardCommands::paste));
    connect(BoardControls::menuEntry(games, "mnuCopyFen", QStringLiteral("Copy Position (FEN)"), "Ctrl+Shift+C"),
            &QAction::triggered, this, &ClipboardCommands::copyPosition);
    connect(BoardControls::menuEntry(games, "mnuCopyPgn", QStringLiteral("Copy Game (PGN)"), "Ctrl+C"),
            &QAction::triggered, this, &ClipboardCommands::copyGame);
    connect(
        BoardControls::menuEntry(games, "mnuSetUpPosition", QStringLiteral("Set Up Position\u2026"), "Ctrl+Shift+E"),
        &QAction::triggered, this, &ClipboardCommands::setUpPosition);
}

void ClipboardCommands::setUpPosition()
{
    // Asked before the dialog opens, so that nobody arranges a position the board cannot take.
    if (const QString why = busy(); !why.isEmpty()) {
        m_hooks.say(QStringLiteral("Not set up: ") + why);
        return;
    }
    // This class is no widget, so the window holding the moves table serves as the dialog's
    // parent.
    QWidget *form = m_moves.table()->window();
    // Squares that make no valid position give no value; the dialog then starts from a
    // default-constructed Position.
    const chess::Position start = TypedMove::positionOf(m_context.state).value_or(chess::Position());
    // Open, not run: the window goes on painting, and the dialog is found and driven like any.
    auto *dialog = new SetUpDialog(m_context.folder, start, m_context.viewOptions.flipped, form);
    // open() returns at once, so the dialog outlives this function and frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window stays alive while the dialog is open, so an analysis or an engine game may have
    // begun since. busy() is therefore asked again, and if it gives a reason the position is
    // dropped.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (dialog->position() && busy().isEmpty())
            showPosition(*dialog->position(), QStringLiteral("Position set up"));
    });
    dialog->open();
}

void ClipboardCommands::showPosition(const chess::Position &position, const QString &heading)
{
    // Listed as a game of no moves from it, so that an analysis or a copy of it keeps what the
    // board's squares cannot say: castling rights, the en passant square, the move number.
    LibrarySearch::Whole whole;
    whole.tags = ChessGame::rosterTags(heading, "*");
    whole.start = position;
    whole.result.assign(1, '*'); // not = "*": GCC 12 warns wrongly (-Wrestrict) on that
    m_hooks.list(whole, heading);
    // The state keeps who moved last, not who is next: with White to move the last mover is
    // Yellow, the side chess calls Black.
    m_context.state.lastMover = position.sideToMove() == chess::White ? Side::Yellow : Side::White;
    m_hooks.say(
        QStringLiteral("%1: %2 to move. Ctrl+J analyses it; Ctrl+G plays it against the engine; "
                       "Ctrl+Shift+A analyses it on the engine")
            .arg(heading, position.sideToMove() == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow")));
}

void ClipboardCommands::paste()
{
    paste(QGuiApplication::clipboard()->text());
}

// The checks run from cheapest to dearest, and the board and list stay untouched until one of the
// two list calls at the ends of the FEN and PGN branches.
void ClipboardCommands::paste(const QString &given)
{
    if (const QString why = busy(); !why.isEmpty()) {
        m_hooks.say(QStringLiteral("Not pasted: ") + why);
        return;
    }
    // A copied FEN often ends in a line break, which would fail the one-line test below.
    const QString text = given.trimmed();
    if (text.isEmpty()) {
        m_hooks.say(QStringLiteral("Not pasted: the clipboard holds no text"));
        return;
    }
    // The limit is 1 << 20 = 1,048,576 characters, counted after trimming; a text of exactly that
    // length is still read.
    if (text.size() > maxPasteBytes) {
        m_hooks.say(QStringLiteral("Not pasted: the clipboard holds %1 characters; a position or a game is read up "
                                   "to %2")
                        .arg(text.size())
                        .arg(maxPasteBytes));
        return;
    }
    if (!isText(text)) {
        m_hooks.say(QStringLiteral("Not pasted: the clipboard holds control characters, not a position or a game"));
        return;
    }
    // One line of six fields or fewer: a FEN.
    if (!text.contains(u'\n') && !text.contains(u'[') && text.count(u'/') == 7) {
        // Eight ranks are parted by seven slashes, and a bracket would mean PGN tags. Text that
        // looks like a FEN is not tried as PGN afterwards, so the message can name what fromFen()
        // found wrong.
        std::string why;
        const std::optional<chess::Position> position = chess::Position::fromFen(text.toStdString(), &why);
        if (!position) {
            // Both values go into one arg() call, so a percent sign followed by a digit in the
            // pasted text is not taken for a placeholder. The echo is cut to 100 characters.
            m_hooks.say(QStringLiteral("Not pasted: %1 (%2)")
                            .arg(QString::fromStdString(why),
                                 QString::fromStdString(chess::plainText(text.left(100).toStdString()))));
            return;
        }
        showPosition(*position, QStringLiteral("Position pasted"));
        return;
    }
    std::vector<chess::pgn::Game> games = chess::pgn::readGames(text.toStdString());
    if (games.empty()) {
        m_hooks.say(QStringLiteral("Not pasted: the clipboard holds neither a FEN nor a PGN game"));
        return;
    }
    // A single game is taken without asking.
    int chosen = 0;
    if (games.size() > 1) {
        QStringList titles;
        // Titles are added in the order of `games`, so the index chosen is the game's own index.
        for (const chess::pgn::Game &game : games)
            titles << QString::fromStdString(chess::plainText(PgnTransfer::titleFromTags(game).toStdString()));
        chosen = m_context.boxes.chooseItem(
            QStringLiteral("The clipboard holds %1 games. Which one?").arg(games.size()), titles);
        // A negative index means no choice was made; the paste ends without a message.
        if (chosen < 0)
            return;
    }
    const chess::pgn::Game &game = games[static_cast<std::size_t>(chosen)];
    // Plays the moves from the game's start. An error refuses the whole game, so no part of it is
    // listed.
    const chess::pgn::Played played = chess::pgn::play(game);
    if (!played.error.empty()) {
        m_hooks.say(QStringLiteral("Not pasted: %1").arg(QString::fromStdString(chess::plainText(played.error))));
        return;
    }
    LibrarySearch::Whole whole;
    // The start travels in whole.start, so the tags that describe it are left out and cannot
    // contradict it.
    for (const auto &tag : game.tags)
        if (tag.first != "SetUp" && tag.first != "FEN")
            whole.tags.push_back(tag);
    whole.start = played.start;
    whole.moves = played.moves;
    whole.result = game.result;
    whole.annotated = game.annotated;
    m_hooks.list(whole, QStringLiteral("%1 (pasted)").arg(PgnTransfer::titleFromTags(game)));
}

void ClipboardCommands::copyPosition()
{
    // An analysis knows its position whole; the board's squares know the men and whose turn it is.
    const std::optional<chess::Position> position =
        m_analysis.active() ? std::optional(m_analysis.tree()->position(m_analysis.current()))
                            : TypedMove::positionOf(m_context.state);
    // Reached without a value when no analysis is on and the squares do not make up a position.
    if (!position) {
        m_hooks.say(QStringLiteral("Not copied: the board shows no position a game can reach"));
        return;
    }
    const QString fen = QString::fromStdString(position->fen());
    QGuiApplication::clipboard()->setText(fen);
    m_hooks.say(QStringLiteral("Copied: ") + fen);
}

void ClipboardCommands::copyGame()
{
    const std::string pgn = gamePgn();
    if (pgn.empty()) {
        m_hooks.say(QStringLiteral("Not copied: no game is listed"));
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(pgn));
    m_hooks.say(QStringLiteral("Copied the game as PGN (%1 characters)").arg(pgn.size()));
}

// The answer is the tail of a message: callers put "Not pasted: " or "Not set up: " before it. An
// empty string means the board is free.
QString ClipboardCommands::busy() const
{
    if (m_analysis.active())
        return QStringLiteral("an analysis is on (Ctrl+J ends it)");
    if (m_hooks.playing())
        return QStringLiteral("a game against the engine is on");
    return {};
}

// The first source that applies wins: the analysis, then a library or in-memory game, then the
// listed game file. A pasted game can therefore be copied although no file holds it.
std::string ClipboardCommands::gamePgn() const
{
    if (m_analysis.active())
        return m_analysis.pgn();
    if (const LibraryGame *library = m_moves.libraryGame())
        return library->pgn();
    const QString file = m_moves.file();
    if (file.isEmpty())
        return {};
    return PgnTransfer::exportSlotFile(m_context.folder, file).pgn;
}
