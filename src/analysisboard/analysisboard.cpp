/*
 * Turns moves made on the board into a tree of variations while an analysis is on, instead of
 * entries in a record file. Entering builds the tree from the library game, the record file or the
 * bare position, puts a list where the moves list was, and sets a hook in the shared context that
 * brings board moves here. An edit saves a copy of the tree for undo, changes the tree, then
 * refreshes the list before the board, because the board step looks up the current node's row.
 * Leaving clears the hook and the tree and brings the moves list back.
 */
#include "analysisboard.h"

#include "boardparts/controls.h"
#include "boardparts/librarygame.h"
#include "boardparts/moveslist.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/pgntransfer.h"
#include "moves/typedmove.h"
#include "play/gameonboard.h"
#include "variationmodel.h"
#include "widgets/intoview.h"
#include "widgets/twips.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTableView>

#include <algorithm>

using chess::GameTree;

namespace {

// Text that holds no game gives an empty one, so the caller needs no separate case for it.
chess::pgn::Game firstGame(const std::string &text)
{
    std::vector<chess::pgn::Game> games = chess::pgn::readGames(text);
    return games.empty() ? chess::pgn::Game{} : std::move(games.front());
}

} // namespace

// The menu entries, list and heading are made once and stay for the life of the form. The list and
// heading are hidden until enter() places them over the moves list.
AnalysisBoard::AnalysisBoard(QWidget *form, QMenu *games, AppContext &context, MovesList &moves, Hooks hooks)
    : QObject(form), m_context(context), m_moves(moves), m_hooks(std::move(hooks))
{
    m_enter = BoardControls::menuEntry(games, "mnuAnalyseGame", QStringLiteral("Analyse This Game"), "Ctrl+J");
    m_enter->setCheckable(true);
    // Qt has already flipped the check mark when this runs, so a refused enter() or a declined
    // leave() must set it back.
    connect(m_enter, &QAction::triggered, this, [this](bool on) {
        if (on ? enter() : leave())
            return;
        setMenus(); // not entered, or not left: the check says what is
    });
    m_export = BoardControls::menuEntry(games, "mnuExportAnalysis", QStringLiteral("Export Analysis to PGN\u2026"),
                                        "Ctrl+Shift+S");
    connect(m_export, &QAction::triggered, this, &AnalysisBoard::exportPgn);
    m_save = BoardControls::menuEntry(games, "mnuSaveAnalysis", QStringLiteral("Save Analysis to Library"), "Ctrl+S");
    connect(m_save, &QAction::triggered, this, &AnalysisBoard::saveToLibrary);
    m_copy = BoardControls::menuEntry(games, "mnuCopyAnalysis", QStringLiteral("Copy Analysis to Record Slot\u2026"));
    connect(m_copy, &QAction::triggered, this, &AnalysisBoard::copyToSlot);
    // Ctrl+Z in the Move box stays the box's own undo: the box takes the key before the menu.
    m_undoAction = BoardControls::menuEntry(games, "mnuUndoAnalysis", QStringLiteral("Undo Analysis Edit"), "Ctrl+Z");
    connect(m_undoAction, &QAction::triggered, this, &AnalysisBoard::undo);

    m_list = new QListView(form);
    m_list->setObjectName(QStringLiteral("analysisList"));
    m_list->setAccessibleName(QStringLiteral("Analysis: moves and variations"));
    m_list->setFont(plainFont());
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_model = new VariationModel(m_list);
    m_list->setModel(m_model);
    m_list->installEventFilter(this);
    m_list->hide();
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { goTo(m_model->nodeAt(index.row())); });
    m_heading = new QLabel(form);
    m_heading->setObjectName(QStringLiteral("analysisHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(plainFont());
    m_heading->hide();
    setMenus();
}

// The hook holds a pointer to this object and the context can outlive it, so it is cleared here.
// Without a tree this object has no hook set, and the context is left alone.
AnalysisBoard::~AnalysisBoard()
{
    if (m_tree)
        m_context.game = {};
}

// Works out the menu state afresh from the analysis and the undo steps, so it has to be called
// after either changes.
void AnalysisBoard::setMenus()
{
    m_enter->setChecked(active());
    for (QAction *action : {m_export, m_save, m_copy})
        action->setEnabled(active());
    m_undoAction->setEnabled(active() && !m_undo.empty());
}

// Takes the first source that applies: an open library game, then a record file, then the position
// on the board. Each refusal returns before the tree, the hook or the widgets are touched.
bool AnalysisBoard::enter()
{
    // Already on: the present tree and its edits are kept, not read again.
    if (active())
        return true;
    if (m_hooks.playing()) {
        m_hooks.say(QStringLiteral("Not analysed: a game against the engine is on; it ends first"));
        return false;
    }
    GameTree::Read read;
    m_tags.clear();
    m_result.assign(1, '*'); // not = "*": GCC 12 warns wrongly (-Wrestrict) on that
    if (const LibraryGame *library = m_moves.libraryGame()) {
        const chess::pgn::Game game = firstGame(library->pgn());
        read = GameTree::read(game);
        m_tags = library->whole.tags;
        m_result = game.result;
        m_title = library->heading;
    } else if (!m_moves.file().isEmpty()) {
        const QString file = m_moves.file();
        const PgnTransfer::Export exported =
            PgnTransfer::exportSlotFile(m_context.folder, file, PgnTransfer::maxReviewMoves);
        read.tree = GameTree(exported.game.start);
        // Each move is played from the node the one before it returned, which makes a single line.
        // The first move the tree refuses ends the loop, and the moves before it stay.
        GameTree::NodeId at = GameTree::root;
        for (const chess::pgn::WrittenMove &move : exported.game.moves)
            if ((at = read.tree.play(at, move.move)) == GameTree::none)
                break;
        if (!exported.problem.isEmpty())
            read.problem = exported.problem.toStdString();
        m_tags = exported.tags;
        // Without a Result tag the result stays "*", the PGN sign for a game with no known result.
        for (const auto &[name, value] : m_tags)
            if (name == "Result")
                m_result = value;
        m_title = file;
    } else {
        const std::optional<chess::Position> board = TypedMove::positionOf(m_context.state);
        if (!board) {
            m_hooks.say(QStringLiteral("Not analysed: the board shows no position a game can reach"));
            return false;
        }
        read.tree = GameTree(*board);
        m_title = QStringLiteral("the board");
    }
    // Stays 0 when the analysis did not come from a library game.
    m_libraryId = 0;
    if (const LibraryGame *library = m_moves.libraryGame())
        m_libraryId = library->id;
    m_tree = std::make_unique<GameTree>(std::move(read.tree));
    m_edited = false;
    ++m_entered;
    // The undo steps are copies of the former tree and mean nothing for the new one, so they go,
    // and their running total of moves with them.
    m_undo.clear();
    m_undoMoves = 0;
    const std::vector<GameTree::NodeId> line = m_tree->mainLine();
    const int step = m_moves.step();
    // Starts at the move the moves list was on. With ten nodes in the main line, step 3 gives
    // line[3], step -1 gives the root, and step 10 is out of range and gives the last node. An
    // empty line gives the root.
    m_at = step >= 0 && step < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(step)]
           : step == -1 || line.empty()                      ? GameTree::root
                                                             : line.back();
    m_context.game.analyse = [this](int source, int target, const QString &promotion) {
        return played(source, target, promotion);
    };
    // In the moves list's place: the heading on its first line, so that it covers neither the
    // opening's name nor a library game's heading above the list.
    QTableView *table = m_moves.table();
    const QRect place = table->geometry();
    m_heading->setGeometry(place.x(), place.y(), place.width(), twips(255));
    // Only the top edge moves: the list begins 270 twips down, 15 below the end of the heading,
    // and ends where the table did.
    m_list->setGeometry(place.adjusted(0, twips(270), 0, 0));
    table->hide();
    // Ctrl+L, which goes to the moves list, goes to the analysis's list in its place.
    table->setFocusProxy(m_list);
    m_heading->setText(QStringLiteral("Analysis of %1 (Ctrl+J ends it)").arg(m_title));
    m_heading->show();
    m_list->show();
    // The model needs the tree before show() runs, since show() asks it for the row of the current
    // node.
    m_model->setTree(m_tree.get());
    setMenus();
    show();
    m_list->setFocus(Qt::OtherFocusReason);
    // On a small screen the window scrolls: the list and the board come into view together.
    scrollIntoView({static_cast<QWidget *>(m_heading), m_list});
    QString said =
        QStringLiteral("Analysis of %1: moves made now go into the analysis, not into a record file").arg(m_title);
    if (!read.problem.empty())
        said += QStringLiteral("; not all of it was read: %1").arg(QString::fromStdString(read.problem));
    m_hooks.say(said);
    return true;
}

// Returns false only when the user chooses to stay; with no analysis on there is nothing to do and
// it returns true. The question is asked only after an edit.
bool AnalysisBoard::leave()
{
    if (!active())
        return true;
    if (m_edited && !m_context.boxes.ask(QStringLiteral("Leave the analysis? Its last changes are not kept unless "
                                                        "you save them to the library (Ctrl+S) or export them "
                                                        "first (Games, Export Analysis to PGN).")))
        return false;
    // The hook goes before the tree, because played() uses the tree without checking that there is
    // one.
    m_context.game = {};
    m_tree.reset();
    m_undo.clear();
    m_undoMoves = 0;
    m_model->setTree(nullptr);
    m_list->hide();
    m_heading->hide();
    m_moves.table()->setFocusProxy(nullptr);
    m_moves.table()->show();
    setMenus();
    m_hooks.say(QStringLiteral("The analysis ended: drops are recorded as before"));
    return true;
}

// Makes the board, the shared state and the list agree with the current node. It needs a tree.
// Refused moves call it too, so that the board goes back to the analysis position.
void AnalysisBoard::show()
{
    const chess::Position &position = m_tree->position(m_at);
    GameOnBoard::show(m_context, position);
    // The root was reached by no move, so an empty value is passed for it.
    if (m_hooks.shownAfter)
        m_hooks.shownAfter(m_at == GameTree::root ? std::nullopt : std::optional(m_tree->node(m_at).move));
    // The side to move is the one that did not move last, as everywhere on the board.
    m_context.state.lastMover = position.sideToMove() == chess::White ? Side::Yellow : Side::White;
    m_context.game.position = position;
    const int row = m_model->rowOf(m_at);
    if (row >= 0) {
        // Setting the current row from code does not send the list's clicked signal, so this does
        // not lead back into goTo().
        m_list->setCurrentIndex(m_model->index(row));
        m_list->scrollTo(m_model->index(row));
    } else {
        m_list->setCurrentIndex({});
    }
}

// Moves to a node without changing the tree, so no undo step is made. A call with no analysis on,
// or with no node, is ignored.
void AnalysisBoard::goTo(GameTree::NodeId node)
{
    if (!active() || node == GameTree::none)
        return;
    m_at = node;
    show();
    m_hooks.say(node == GameTree::root
                    ? QStringLiteral("The start of the analysis")
                    : m_model->data(m_model->index(m_model->rowOf(node)), Qt::AccessibleTextRole).toString());
}

// Handles a move made on the board. The squares are matched against the legal moves of the current
// node, and only a match reaches the tree. The answer says whether the move was played and gives
// the words to show, also when the move was in the tree before.
AppContext::GameHooks::Analysed AnalysisBoard::played(int source, int target, const QString &promotion)
{
    const chess::Position &before = m_tree->position(m_at);
    const int from = ChessGame::toChess(source), to = ChessGame::toChess(target);
    const QString squares = ChessGame::squareName(source) + ChessGame::squareName(target);
    QString piece = promotion;
    const std::vector<chess::Move> legal = before.legalMoves();
    // Asks the legal moves whether this is a promotion, so the user is not asked for a piece when
    // the move could not be played anyway.
    const bool promotes = std::any_of(legal.begin(), legal.end(), [from, to](const chess::Move &m) {
        return m.from == from && m.to == to && m.promotion != chess::NoPiece;
    });
    if (promotes && piece.isEmpty()) {
        // A pawn dragged to the last rank: the piece is asked, as the promotion panel asks it.
        static const QStringList names{QStringLiteral("Queen"), QStringLiteral("Rook"), QStringLiteral("Bishop"),
                                       QStringLiteral("Knight")};
        const int chosen = m_context.boxes.chooseItem(QStringLiteral("Promote the pawn to:"), names);
        if (chosen < 0) {
            show();
            return {false, QStringLiteral("%1: not played, no piece was chosen").arg(squares)};
        }
        // The letters stand in the same order as the names above, so choice 2, Bishop, gives "B".
        // Change the two together.
        piece = QStringLiteral("QRBN").mid(chosen, 1);
    }
    // A move without promotion matches by its squares alone. For a promotion the piece decides
    // between moves with the same squares: "N", "B" and "R" pick their own, and any other text
    // picks the queen.
    std::optional<chess::Move> move;
    for (const chess::Move &candidate : legal)
        if (candidate.from == from && candidate.to == to &&
            (candidate.promotion == chess::NoPiece || candidate.promotion == (piece == u"N"   ? chess::Knight
                                                                              : piece == u"B" ? chess::Bishop
                                                                              : piece == u"R" ? chess::Rook
                                                                                              : chess::Queen)))
            move = candidate;
    if (!move) {
        show(); // a drop may have moved nothing, but the board shows the analysis again
        return {false, QStringLiteral("%1: not a legal move in the analysis").arg(squares)};
    }
    // Both values must be read before the move is played, since playing may add a child. An
    // unchanged size afterwards means the move was already there: the saved step is dropped and
    // the analysis does not count as edited.
    const bool had = !m_tree->node(m_at).children.empty();
    const std::size_t sizeBefore = m_tree->size();
    remember();
    const GameTree::NodeId node = m_tree->play(m_at, *move);
    // The tree can refuse even a legal move; the undo step is taken back and the tree's own reason
    // is shown.
    if (node == GameTree::none) {
        forget();
        show();
        return {false, QStringLiteral("%1: %2").arg(squares, QString::fromStdString(m_tree->why()))};
    }
    m_at = node;
    const bool added = m_tree->size() != sizeBefore;
    QString words = m_model->moveWords(node);
    if (!added)
        forget(); // the move was there: nothing to undo
    if (added) {
        m_edited = true;
        ++m_edits;
        setMenus();
        m_model->changed();
        if (had)
            words += QStringLiteral(": a new variation");
    }
    show();
    return {true, words};
}

// Call this before an edit: it saves the whole tree and the current node. The oldest steps go
// while there are too many steps or too many moves in all. Were the limit 100 moves, steps of 60,
// 30 and 40 would make 130, and dropping the 60 leaves 70. The newest step stays even if it is
// over the move limit alone.
void AnalysisBoard::remember()
{
    m_undo.emplace_back(*m_tree, m_at);
    m_undoMoves += m_tree->size();
    while (m_undo.size() > maxUndoSteps || (m_undoMoves > maxUndoMoves && m_undo.size() > 1)) {
        m_undoMoves -= m_undo.front().first.size();
        m_undo.pop_front();
    }
}

// Takes back the step remember() has just added, for an edit that was refused or changed nothing.
// Otherwise the next undo would appear to do nothing.
void AnalysisBoard::forget()
{
    if (m_undo.empty())
        return;
    m_undoMoves -= m_undo.back().first.size();
    m_undo.pop_back();
}

void AnalysisBoard::undo()
{
    if (!active())
        return;
    if (m_undo.empty()) {
        m_hooks.say(QStringLiteral("Nothing to undo in the analysis"));
        return;
    }
    // The saved tree is put into the existing tree object, so the pointer the list's model holds
    // stays good. Its size is subtracted first, while it still has its moves. The node was saved
    // with the tree and so belongs to it.
    auto [tree, at] = std::move(m_undo.back());
    m_undoMoves -= tree.size();
    m_undo.pop_back();
    *m_tree = std::move(tree);
    m_at = at;
    // An undo counts as an edit too: leaving still asks, even when the tree is back to what was
    // first read. The state before the undo is not saved, so there is no redo.
    changed(QStringLiteral("The last edit was undone"));
}

// The common end of the edits made outside played(). The model is refreshed before show(), which
// would otherwise look for the current node among old rows.
void AnalysisBoard::changed(const QString &words)
{
    m_edited = true;
    ++m_edits;
    setMenus();
    m_model->changed();
    show();
    m_hooks.say(words);
}

void AnalysisBoard::editComment(bool before)
{
    if (m_at == GameTree::root) {
        m_hooks.say(QStringLiteral("No comment at the start: go to a move first"));
        return;
    }
    const GameTree::Node &move = m_tree->node(m_at);
    const std::string &had = before ? move.commentBefore : move.commentAfter;
    const std::optional<QString> text =
        m_context.boxes.askText(before ? QStringLiteral("Comment before %1:").arg(m_model->moveWords(m_at))
                                       : QStringLiteral("Comment after %1:").arg(m_model->moveWords(m_at)),
                                QString::fromStdString(had));
    // No value means the question was cancelled, and nothing changes. An empty text is an answer
    // and goes on, to remove the comment.
    if (!text)
        return;
    // A comment is one line of text: a brace would end it early in the PGN.
    QString cleaned = text->simplified();
    // With runs of blanks already made single, "good  {sharp} try" becomes "good (sharp) try".
    cleaned.replace(u'}', u')').replace(u'{', u'(');
    remember();
    if (!m_tree->setComment(m_at, before, cleaned.toStdString())) {
        forget();
        m_hooks.say(QStringLiteral("Comment not kept: %1").arg(QString::fromStdString(m_tree->why())));
        return;
    }
    changed(cleaned.isEmpty() ? QStringLiteral("Comment removed") : QStringLiteral("Comment: ") + cleaned);
}

void AnalysisBoard::mark(int nag)
{
    if (m_at == GameTree::root)
        return;
    // Read before the toggle, which changes the list; the message needs it to tell a mark set from
    // a mark taken off.
    const bool had =
        std::find(m_tree->node(m_at).nags.begin(), m_tree->node(m_at).nags.end(), nag) != m_tree->node(m_at).nags.end();
    remember();
    if (!m_tree->toggleNag(m_at, nag)) {
        forget();
        m_hooks.say(QStringLiteral("A move keeps %1 marks at most").arg(GameTree::maxNagsPerMove));
        return;
    }
    changed(QStringLiteral("%1: %2 %3")
                .arg(m_model->moveWords(m_at), VariationModel::nagWords(nag),
                     had ? QStringLiteral("taken off") : QStringLiteral("marked")));
}

// Deletes the current move and what follows it, or the whole variation it stands in. The main line
// has no variation start, so the second form refuses there.
void AnalysisBoard::removeFromHere(bool wholeVariation)
{
    const GameTree::NodeId first = wholeVariation ? m_tree->variationStart(m_at) : m_at;
    if (first == GameTree::root) {
        m_hooks.say(wholeVariation ? QStringLiteral("Not in a variation: the main line stays")
                                   : QStringLiteral("Nothing to delete at the start"));
        return;
    }
    // The words are made while the move still exists. Removing it returns the node to stand on
    // next, which must replace the current one.
    const QString words = m_model->moveWords(first);
    remember();
    m_at = m_tree->remove(first);
    changed(wholeVariation ? QStringLiteral("The variation from %1 is deleted").arg(words)
                           : QStringLiteral("Deleted from %1 on").arg(words));
}

void AnalysisBoard::promote()
{
    if (m_tree->variationStart(m_at) == GameTree::root) {
        m_hooks.say(QStringLiteral("Already the main line"));
        return;
    }
    remember();
    // The current node keeps its id through this, so it is used again below. A variation inside
    // another may still be off the main line afterwards, so the tree is asked before the message
    // is chosen.
    m_tree->promote(m_at);
    changed(m_tree->onMainLine(m_at)
                ? QStringLiteral("%1 is now the main line").arg(m_model->moveWords(m_at))
                : QStringLiteral("%1: its variation moved up a level").arg(m_model->moveWords(m_at)));
}
