/*
 * Builds the board window and wires its controls to the code for moves, journal, recording and
 * playback, which work on the shared AppContext. A drop leaves the drag helper as a signal and
 * goes to Moves::handleDrop; drawing comes back through showSquare() and clearSquare(), which both
 * end in squareChanged() to tell the parts that follow the board. Controls are looked up by object
 * name when they are connected, so they must be built first and keep their names. The context's
 * view pointer refers to this window until it is destroyed or another takes its place.
 */
#include "form1.h"

#include "board/initialposition.h"
#include "boardparts/controls.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/journal.h"
#include "gamefiles/recording.h"
#include "gamesmenu.h"
#include "keyboardplay.h"
#include "lastmovemarks.h"
#include "moves/drophandler.h"
#include "moves/typedmove.h"
#include "movespanel.h"
#include "pictures/squarecolours.h"
#include "squaredrag.h"
#include "squarelabel.h"
#include "squaresview.h"
#include "widgets/wrapbutton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

using namespace BoardControls;

Form1::Form1(AppContext &context, QWidget *parent)
    : ChildForm(QStringLiteral("Form1"), QStringLiteral("Chess Board"), parent), m_context(context),
      m_pictures(context.folder)
{
    setOpenState(OpenState::Maximized);
    setScrollsWhenLarger(true);
    // No square exists yet, so both helpers get a function that looks one up when needed. m_view
    // must be made before buildMenus(), which adds its entries to the View menu.
    m_view = new SquaresView(this, context.viewOptions, context.state.board, [this](int i) { return square(i); });
    m_lastMove = new LastMoveMarks(this, context.state.board, [this](int i) { return square(i); });
    buildMenus();
    // Made in this order, the controls keep the window's Tab order.
    buildRightPanels();
    // Must come before buildSquares(): the drag helper made there is given m_frame2, the white
    // promotion frame.
    buildLeftPanels();
    buildSquares();
    buildParts();

    m_drag->makeImage();

    // From here on the shared code can draw on this window, so its squares and panels are made
    // before this point.
    m_context.view = this;
    connectMoves();
    connectGames();
    // Comes last because it fills the combos, hides the squares and refreshes the moves list, all
    // of which must exist.
    load();
}

Form1::~Form1()
{
    // Another window may have put itself in the context meanwhile; its pointer must not be
    // cleared.
    if (m_context.view == this)
        m_context.view = nullptr;
}

void Form1::buildMenus()
{
    connect(addMenuEntry("mnuDir", QStringLiteral("Directions")), &QAction::triggered, this,
            &Form1::directionsRequested);
    connect(addMenuEntry("xeditor", QStringLiteral("Index Editor")), &QAction::triggered, this,
            &Form1::indexEditorRequested);
    m_games = addMenu("mnuGames", QStringLiteral("Games"));
    // The hooks read the members when called, not now: the constructor has made neither the combos
    // nor the moves list at this point. That is why the last one tests m_moves.
    new GamesMenu(m_games, m_context,
                  {[this] { return listPosition(m_combo1); }, [this] { return listPosition(m_combo2); },
                   [this] { fillLists(); }, [this] { return pictureView(); },
                   [this] { return m_moves ? m_moves->libraryGame() : nullptr; }});
    // How the board is shown, for the rest of the run.
    m_viewMenu = addMenu("mnuView", QStringLiteral("View"));
    m_view->addEntries(m_viewMenu);
    connect(addMenuEntry("mnuKeyboard", QStringLiteral("Keyboard")), &QAction::triggered, this, [this] {
        m_context.boxes.inform(keyboardHelp());
        // Back to where the keys play, not to the menu bar the help was chosen from.
        m_keyboard->focusMoveBox();
    });
    // The window's own Exit stays its last entry.
    addExitEntry();
}

void Form1::buildSquares()
{
    SquaresView::installAccessibility(); // before the first square exists
    m_drag = new SquareDrag(this, m_frame2);
    connect(m_drag, &SquareDrag::dropped, this, &Form1::squareDropped);
    connect(m_drag, &SquareDrag::droppedOnWhitePanel, this, &Form1::whitePromotionDropped);
    // These squares are watched for drags; the two spares made further down are not.
    for (int i = 0; i < Board::SquareCount; ++i) {
        auto *square = new SquareLabel(i, this);
        m_drag->watch(square);
        m_squares[static_cast<std::size_t>(i)] = square;
    }
    m_view->buildCoordinates();
    m_view->place();
    // Two more members of the array, hidden and used by nothing.
    for (int i : {64, 65}) {
        auto *spare = new SquareLabel(i, this);
        placeTwips(spare, i == 64 ? 13320 : 13560, -480, 540, 495);
        spare->setProperty("tag", QStringLiteral("5"));
        spare->hide();
        m_squares[static_cast<std::size_t>(i)] = spare;
    }
}

void Form1::buildRightPanels()
{
    // The names given here are what connectGames() searches for, so a renamed button must be
    // renamed there too.
    auto *frame1 = make<QGroupBox>(this, "Frame1", QStringLiteral("Record Game"), 12000, 840, 2775, 3375);
    m_combo2 = makeCombo(frame1, "Combo2", 240, 360, 2295, 315);
    m_combo2->setAccessibleName(QStringLiteral("Game to record"));
    m_combo2->lineEdit()->setAccessibleName(m_combo2->accessibleName()); // the field a reader lands in
    make<WrapButton>(frame1, "Command4", QStringLiteral("Continue Recording Last Game"), 360, 1080, 1935, 615);
    make<WrapButton>(frame1, "cmdRecord", QStringLiteral("Start Recording New Game"), 360, 1920, 1935, 615);
    make<WrapButton>(frame1, "Command3", QStringLiteral("Stop Recording"), 360, 2760, 1935, 615);

    auto *frame5 = make<QGroupBox>(this, "Frame5", QStringLiteral("Play Back Game "), 12000, 4440, 2895, 5055);
    auto *label1 = make<QLabel>(frame5, "Label1", QStringLiteral("Set the Play Back speed           0--5 seconds"), 240,
                                1200, 2175, 495);
    label1->setWordWrap(true);
    make<WrapButton>(frame5, "cmdPause", QStringLiteral("Pause/Continue"), 360, 3360, 2055, 615);
    make<WrapButton>(frame5, "Command10", QStringLiteral("Stop Play"), 360, 4200, 2055, 615);
    // Its top at 5640 lies beyond the frame's height of 5055, which is what puts it out of sight.
    auto *command2 = make<WrapButton>(frame5, "Command2", QStringLiteral("Pause/Continue"), 480, 5640, 1935, 615);
    command2->setFont(sansFont(9.75, true)); // below the frame's edge: never seen

    // This combo, the speed field and the Play button are children of the window, not of Frame5,
    // and so use window coordinates. They lie over the frame, which spans 12000 to 14895 across
    // and 4440 to 9495 down, and are made after it so that they stack above it.
    m_combo1 = makeCombo(this, "Combo1", 12240, 5040, 2175, 315);
    m_combo1->setAccessibleName(QStringLiteral("Game to play back"));
    m_combo1->lineEdit()->setAccessibleName(m_combo1->accessibleName());
    auto *text3 = new QLineEdit(QStringLiteral("0"), this);
    text3->setAccessibleName(QStringLiteral("Play back speed in seconds"));
    text3->setObjectName(QStringLiteral("Text3"));
    text3->setAlignment(Qt::AlignCenter);
    text3->setFont(sansFont(8.25, true));
    placeTwips(text3, 12960, 6360, 495, 375);
    make<WrapButton>(this, "Command12", QStringLiteral("Play "), 12360, 6960, 2055, 615);
}

void Form1::buildLeftPanels()
{
    // Kept in a member because the drag helper takes it as a drop target and
    // setPromotionFrameVisible() shows and hides it.
    m_frame2 = make<QGroupBox>(this, "Frame2", QStringLiteral("White Promotion"), 360, 360, 2535, 2895, true);
    make<QRadioButton>(m_frame2, "Option1", QStringLiteral("Queen"), 360, 360, 1815, 255, true);
    make<QRadioButton>(m_frame2, "Option3", QStringLiteral("Knight"), 360, 840, 1815, 255, true);
    make<QRadioButton>(m_frame2, "Option2", QStringLiteral("Bishop"), 360, 1320, 1695, 255, true);
    make<QRadioButton>(m_frame2, "Option4", QStringLiteral("Rook"), 360, 1680, 1575, 375, true);
    make<WrapButton>(m_frame2, "Command8", QStringLiteral("End Promtion"), 360, 2160, 1815, 495, true);

    make<WrapButton>(this, "Command5", QStringLiteral("Cancel Last Move"), 1080, 3600, 1455, 735);

    m_frame3 = make<QGroupBox>(this, "Frame3", QStringLiteral("YellowPromotion"), 480, 4680, 2655, 2895, true);
    make<QRadioButton>(m_frame3, "Option5", QStringLiteral("Queen"), 240, 360, 1575, 255, true);
    make<QRadioButton>(m_frame3, "Option6", QStringLiteral("Bishop"), 240, 840, 1455, 375, true);
    make<QRadioButton>(m_frame3, "Option7", QStringLiteral("Knight"), 240, 1320, 1335, 255, true);
    make<QRadioButton>(m_frame3, "Option8", QStringLiteral("Rook"), 240, 1680, 1575, 375, true);
    make<WrapButton>(m_frame3, "Command9", QStringLiteral("End Promotion"), 480, 2160, 1695, 495, true);

    m_label5 = make<QLabel>(this, "Label5", QString(), 1080, 7800, 1005, 1005);
    m_label5->setAlignment(Qt::AlignCenter);
    m_label5->setFont(sansFont(18, true));

    auto *reset = make<WrapButton>(this, "Command1", QStringLiteral("Reset Board"), 6600, 120, 2055, 855);
    connect(reset, &QPushButton::clicked, this, &Form1::resetBoardClicked);
    // Spans -600 to -105 vertically, above the window's top edge; connectMoves() connects it all
    // the same.
    make<WrapButton>(this, "Command7", QStringLiteral("ViewLastMove"), 5280, -600, 1215, 495, true);

    m_text1 = makeTraceBox(this, "Text1", 0, 2640, 3375, 4095);
    m_text2 = makeTraceBox(this, "Text2", 240, -480, 2295, 3135);
    m_text1->setAccessibleName(QStringLiteral("Trace of Cancel Last Move"));
    m_text2->setAccessibleName(QStringLiteral("Trace of the last drop"));
}

void Form1::connectMoves()
{
    // The SAN is worked out before handleDrop(), since it depends on the position before the move.
    // A piece dropped on its own square gets no SAN and no move message.
    connect(this, &Form1::squareDropped, this, [this](int source, int target) {
        // Said in words once the rules accepted it, with its SAN when the board is a chess game.
        const QString san = source == target ? QString() : TypedMove::sanOf(m_context.state, source, target);
        // Emptied first, so that a drop refused without a reason does not repeat the reason given
        // for an earlier one.
        m_context.dropRefusal.clear();
        if (Moves::handleDrop(m_context, source, target) && source != target)
            setStatus(TypedMove::describe(m_context.state, source, target, san));
        else if (!m_context.dropRefusal.isEmpty())
            setStatus(m_context.dropRefusal); // a game against the engine asks for legal chess
    });
    connect(this, &Form1::whitePromotionDropped, this, [this] { Moves::dropOnWhitePromotion(m_context); });
    // Maps each radio button to its piece and side. The numbers do not run alike on both sides:
    // Option2 is the white bishop and Option3 the white knight, while Option6 is the yellow bishop
    // and Option7 the yellow knight.
    static const struct {
        const char *option;
        const char *code;
    } options[] = {{"Option1", "QW"}, {"Option3", "NW"}, {"Option2", "BW"}, {"Option4", "RW"},
                   {"Option5", "QY"}, {"Option6", "BY"}, {"Option7", "NY"}, {"Option8", "RY"}};
    for (const auto &option : options) {
        auto *button = findChild<QRadioButton *>(QString::fromLatin1(option.option));
        const char *code = option.code;
        // toggled() also fires for the button being switched off; testing `checked` passes on just
        // the new choice.
        connect(button, &QRadioButton::toggled, this, [this, code](bool checked) {
            if (checked)
                Moves::choosePromotion(m_context, code);
        });
    }
    // The flag names the side: true ends White's promotion, false Yellow's.
    connect(findChild<QPushButton *>(QStringLiteral("Command8")), &QPushButton::clicked, this,
            [this] { Moves::endPromotion(m_context, true); });
    connect(findChild<QPushButton *>(QStringLiteral("Command9")), &QPushButton::clicked, this,
            [this] { Moves::endPromotion(m_context, false); });
    connect(findChild<QPushButton *>(QStringLiteral("Command5")), &QPushButton::clicked, this, [this] {
        // A copy from before the cancel, the measure of whether anything was taken back. For a
        // knight returned from f3 to g1, g1 is empty in the copy and holds the knight afterwards,
        // so the message is said. If the from square is unchanged or empty, nothing is said.
        const Board before = m_context.state.board;
        Journal::cancelLastMove(m_context);
        // Read after the cancel, so it is the from square as the journal code left it.
        const int from = m_context.state.fromSquare;
        const Square &back = m_context.state.board[from];
        if (!(before[from] == back) && back.side != Side::Empty)
            setStatus(QStringLiteral("Taken back: %1 %2 on %3 again")
                          .arg(ChessGame::sideName(back.side), back.pieceName, ChessGame::squareName(from)));
    });
    connect(findChild<QPushButton *>(QStringLiteral("Command7")), &QPushButton::clicked, this,
            [this] { Journal::listing(m_context); });
}

void Form1::connectGames()
{
    // A plain pointer to the context, so that the queued calls below can capture it without
    // capturing this window.
    AppContext *context = &m_context;
    const auto button = [this](const char *name) { return findChild<QPushButton *>(QString::fromLatin1(name)); };
    connect(button("cmdRecord"), &QPushButton::clicked, this,
            [this, context] { Recording::startNewGame(*context, m_combo2->currentText(), listPosition(m_combo2)); });
    connect(button("Command4"), &QPushButton::clicked, this,
            [this, context] { Recording::continueLastGame(*context, m_combo2->currentText()); });
    connect(button("Command3"), &QPushButton::clicked, this,
            [this, context] { Recording::stop(*context, m_combo2->currentText()); });

    // Playing and pausing wait inside nested event loops, during which this window may close.
    // They run from the event queue on the long-lived playback object, never inside this
    // window's own handlers.
    connect(button("Command12"), &QPushButton::clicked, this, [this, context] {
        // The text, list position and delay are read now and copied into the queued call, because
        // the window and its controls may be gone when it runs.
        const QString text = m_combo1->currentText();
        const int position = listPosition(m_combo1);
        const QString delay = findChild<QLineEdit *>(QStringLiteral("Text3"))->text();
        QTimer::singleShot(0, &context->playback,
                           [context, text, position, delay] { context->playback.play(text, position, delay); });
    });
    // Captures no `this`, so the queued call does not depend on the window still existing.
    connect(button("cmdPause"), &QPushButton::clicked, this, [context] {
        QTimer::singleShot(0, &context->playback, [context] { context->playback.pauseOrContinue(); });
    });
    connect(button("Command10"), &QPushButton::clicked, this, [context] { context->playback.stop(); });
    // Command2, the second "Pause/Continue" below the panel's edge, does nothing.
}

// Hiding a frame here counts as the end of a promotion and is announced. load() hides the frames
// directly, so opening the window announces nothing.
void Form1::setPromotionFrameVisible(bool white, bool visible)
{
    QGroupBox *frame = white ? m_frame2 : m_frame3;
    frame->setVisible(visible);
    if (visible)
        m_keyboard->promotionShown(frame, white);
    // A promotion renames its piece once its picture is shown: say the new name, on the square
    // and on the status line.
    if (!visible) {
        // The promoted piece stands on the last move's target square. Its name changed after the
        // square was drawn, so the square must be described again.
        const int at = m_context.state.toSquare;
        m_view->describe(at);
        const Square &piece = m_context.state.board[at];
        if (piece.side != Side::Empty && !piece.pieceName.isEmpty())
            setStatus(QStringLiteral("%1: promoted to %2 on %3")
                          .arg(ChessGame::sideName(piece.side), piece.pieceName, ChessGame::squareName(at)));
    }
}

// Box 1 is the trace of Cancel Last Move; any other number means the trace of the last drop.
void Form1::setTrace(int box, const QString &text)
{
    (box == 1 ? m_text1 : m_text2)->setPlainText(text);
}

void Form1::fillLists()
{
    fillGameLists(m_context, {m_combo1, m_combo2});
}

// Brings the window to its opening state: prompts in both combos, promotion frames hidden, and 64
// hidden, empty squares until the board is reset.
void Form1::load()
{
    fillLists();
    // Both signals are needed: activated() also fires when the player picks the same entry again,
    // and currentIndexChanged() also when code changes the choice.
    for (auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        connect(m_combo1, signal, m_moves, &MovesPanel::refresh);
    // textEdited() reports typing alone, so the prompts set below with setEditText() do not
    // trigger it.
    connect(m_combo1->lineEdit(), &QLineEdit::textEdited, m_moves, &MovesPanel::refresh);
    // The index goes first: changing it rewrites the edit text, which would wipe out a prompt set
    // earlier.
    m_combo1->setCurrentIndex(-1);
    m_combo1->setEditText(QStringLiteral("Select Game"));
    m_combo2->setCurrentIndex(-1);
    m_combo2->setEditText(QStringLiteral("Select File for Recording"));
    for (QComboBox *combo : {m_combo1, m_combo2})
        forgetChoice(combo);
    // With the cursor at the start, a prompt wider than its box shows its beginning.
    for (QComboBox *combo : {m_combo1, m_combo2})
        combo->lineEdit()->setCursorPosition(0);

    m_frame2->hide();
    m_frame3->hide();
    // Clears the shared state along with the controls, so pieces left from before this window
    // opened do not linger in it.
    for (int i = 0; i < Board::SquareCount; ++i) {
        m_context.state.board[i].squareId = i;
        square(i)->hide();
        m_context.state.board[i].side = Side::Empty;
    }
    m_moves->refresh();
}

void Form1::letGoOfChosenGame()
{
    // "Select Game" lets go of its choice: the list shows a game made in memory instead.
    if (listPosition(m_combo1) >= 0 || m_combo1->currentIndex() >= 0) {
        m_combo1->setCurrentIndex(-1);
        m_combo1->setEditText(QStringLiteral("Select Game"));
    }
}

// For games that are in no library, hence the id 0; the caller's heading replaces the one
// LibraryGame::of() made.
void Form1::listInMemory(const LibrarySearch::Whole &game, const QString &heading, bool inPlay)
{
    // Must come before the game is shown: changing the combo's index refreshes the moves list
    // through the connection made in load().
    letGoOfChosenGame();
    LibraryGame listed = LibraryGame::of(0, game);
    listed.heading = heading;
    if (inPlay)
        m_moves->showGameInPlay(listed);
    else
        m_moves->showLibraryGame(listed);
}

void Form1::showLibraryGame(qint64 id, const LibrarySearch::Whole &game)
{
    // Asked before anything changes. If the analysis is not left, the chosen game, the list and
    // the board stay as they are.
    if (!m_analysis->leave()) {
        setStatus(QStringLiteral("The analysis goes on: the library's game was not opened"));
        return;
    }
    letGoOfChosenGame();
    m_moves->showLibraryGame(LibraryGame::of(id, game));
    // The keyboard goes to the list, where the arrows step through the game just opened.
    bringToFront();
    m_moves->table()->setFocus(Qt::OtherFocusReason);
    // Heading and count are read back from the list, so the message tells what is listed.
    setStatus(QStringLiteral("%1: %2 moves listed; the arrows in the list step through it")
                  .arg(m_moves->libraryGame()->heading)
                  .arg(m_moves->game().size()));
}

void Form1::resetBoardClicked()
{
    // The engine game is stopped before the squares change, so it does not see the reset as part
    // of its play.
    if (m_play && m_play->game()->playing())
        m_play->stop(QStringLiteral("The board was reset: the game against the engine is abandoned."));
    // The journal is made to exist but never changed here; a folder that cannot be written is
    // reported by the first move that writes to it.
    m_context.folder.ensureExists(QStringLiteral("LastMove.dat"));
    m_label5->clear();
    resetBoard(m_context.state.board, this);
    // Empty stands for nobody having moved yet.
    m_context.state.lastMover = Side::Empty;
    setStatus(QStringLiteral("The board is reset: White moves first"));
}

// Also unhides the control: load() left it hidden, and showSquare() sets a picture without showing
// it. The stored picture name is emptied with the picture, before the followers are told.
void Form1::clearSquare(int index)
{
    SquareLabel *control = square(index);
    control->show();
    control->clear();
    control->setShownPicture(QString());
    squareChanged(index);
}

// Turns the board for a game and back after it; an empty `below` means the game is over. Example:
// the board is unflipped and White is to be below, so false is remembered and the board is
// flipped. At the end it is still flipped, so it goes back to false. Had the player turned it
// during the game, flipped() would differ from m_flippedForGame and the player's choice would
// stay.
void Form1::turnForGame(std::optional<chess::Color> below)
{
    if (below) {
        // A second game begun before the first was closed keeps the remembered view, which is the
        // player's and not the one set for a game.
        if (!m_flippedBeforeGame)
            m_flippedBeforeGame = flipped();
        // Flipped: White's first rank at the bottom.
        m_flippedForGame = *below == chess::White;
        setFlipped(m_flippedForGame);
    } else if (m_flippedBeforeGame) {
        if (flipped() == m_flippedForGame)
            setFlipped(*m_flippedBeforeGame);
        m_flippedBeforeGame.reset();
    }
}

std::pair<int, int> Form1::lastMoveMarked() const
{
    return m_lastMove->marked();
}

// Runs once for each square drawn, so a reset or a move calls the followers several times,
// possibly while other squares are still to be drawn. The tree and the engine game are told once
// they exist.
void Form1::squareChanged(int index)
{
    // Everything that follows the board hears of each square drawn anew.
    m_view->describe(index);
    m_lastMove->squareChanged(index);
    m_moves->boardChanged();
    if (m_tree)
        m_tree->boardChanged();
    if (m_play)
        m_play->boardChanged();
}

bool Form1::squareShown(int index) const
{
    // isHidden() tells whether the square itself was hidden. isVisible() would also be false while
    // the whole window is not on screen.
    return !square(index)->isHidden();
}

void Form1::showSquare(int index, const QString &imageName)
{
    QPixmap pixmap = m_pictures.picture(imageName, devicePixelRatioF());
    if (pixmap.isNull()) {
        // A missing or unreadable picture: the square keeps its colour and the game goes on. A
        // picture that is there but cannot be used is said once a run, so the player knows why.
        pixmap = QPixmap(twips(1000), twips(1000));
        // The fill follows the square's own shade, so the gap looks like an empty square.
        pixmap.fill(squareColour(Board::shadeOf(index)));
        const QString problem = m_pictures.problem(imageName);
        // Names are case-folded, so spellings that differ in case share one notice. A picture
        // without a reported problem gives none.
        if (!problem.isEmpty() && !m_saidPictures.contains(imageName.toCaseFolded())) {
            m_saidPictures.insert(imageName.toCaseFolded());
            // Added once the action that drew the square has said its own words.
            const QString note =
                QStringLiteral("The picture %1 is not shown (%2); its squares show their plain colour.")
                    .arg(imageName, problem);
            // With `this` as context the call is dropped if the window is destroyed first. The
            // note is added to the status rather than replacing it: "Taken back" becomes "Taken
            // back. The picture ...".
            QTimer::singleShot(0, this, [this, note] {
                setStatus(status().isEmpty() ? note : status() + QStringLiteral(". ") + note);
            });
        }
    }
    square(index)->setPixmap(pixmap);
    // The name is stored even when the plain colour stands in, so the square still records which
    // picture was asked for. The followers are told last, when picture and name are both in place.
    square(index)->setShownPicture(imageName);
    squareChanged(index);
}
