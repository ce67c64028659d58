#include "form1.h"

#include "board/initialposition.h"
#include "pictures/picturecommands.h"
#include "pictures/squarecolours.h"
#include "squarelabel.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/journal.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/pgncommands.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"
#include "gameindex/gameindex.h"
#include "moves/drophandler.h"
#include "moves/typedmove.h"
#include "gamefiles/appcontext.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>

#include <type_traits>

namespace {

constexpr int rowTops[8] = {8280, 7275, 6285, 5280, 4275, 3285, 2280, 1275};
constexpr int columnLefts[8] = {3675, 4680, 5685, 6675, 7680, 8685, 9675, 10680};
constexpr int row6Lefts[8] = {3675, 4675, 5675, 6675, 7665, 8665, 9665, 10665};

template <class Widget>
Widget *makeControl(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height,
                    bool plain = false)
{
    auto *widget = new Widget(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    // What a label shows may come from a file or the keyboard: it is never read as HTML.
    if constexpr (std::is_same_v<Widget, QLabel>)
        widget->setTextFormat(Qt::PlainText);
    widget->setFont(plain ? plainFont() : sansFont(8.25, true));
    placeTwips(widget, left, top, width, height);
    return widget;
}

// The list position of the entry last chosen from a game list, -1 once its text is edited.
constexpr char chosenProperty[] = "chosenPosition";

// The chosen entry's place in the list, or -1 when the text was typed rather than chosen.
int listPosition(const QComboBox *combo)
{
    const int index = combo->property(chosenProperty).toInt();
    return index >= 0 && index < combo->count() && combo->itemText(index) == combo->currentText() ? index : -1;
}

QComboBox *makeCombo(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A typed text stays as typed: no completion, and no entry picked for it when the box loses
    // the focus. Only an entry chosen from the list gives a list position.
    combo->setCompleter(nullptr);
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    combo->setProperty(chosenProperty, -1);
    // Chosen in the list (again, perhaps) or set by the program.
    for (auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        QObject::connect(combo, signal, combo, [combo](int index) { combo->setProperty(chosenProperty, index); });
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [combo] { combo->setProperty(chosenProperty, -1); });
    combo->setFont(plainFont());
    placeTwips(combo, left, top, width, height);
    return combo;
}

QPlainTextEdit *makeTraceBox(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *box = new QPlainTextEdit(QString::fromLatin1(name), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    placeTwips(box, left, top, width, height);
    box->hide();
    return box;
}

} // namespace

Form1::Form1(AppContext &context, QWidget *parent)
    : ChildForm(QStringLiteral("Form1"), QStringLiteral("Chess Board"), parent), m_context(context),
      m_pictures(context.folder)
{
    setOpenState(OpenState::Maximized);
    connect(addMenuEntry("mnuDir", QStringLiteral("Directions")), &QAction::triggered, this,
            &Form1::directionsRequested);
    connect(addMenuEntry("xeditor", QStringLiteral("Index Editor")), &QAction::triggered, this,
            &Form1::indexEditorRequested);
    // Games carried to and from other chess programs.
    QMenu *games = addMenu("mnuGames", QStringLiteral("Games"));
    const auto entry = [games](const char *name, const QString &text) {
        QAction *action = games->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(entry("mnuExportGame", QStringLiteral("Export Game to PGN\u2026")), &QAction::triggered, this,
            [this] { PgnCommands::exportGame(m_context, listPosition(m_combo1)); });
    connect(entry("mnuExportAll", QStringLiteral("Export All Games to PGN\u2026")), &QAction::triggered, this,
            [this] { PgnCommands::exportAllGames(m_context); });
    connect(entry("mnuImportGame", QStringLiteral("Import Game from PGN\u2026")), &QAction::triggered, this, [this] {
        if (PgnCommands::importGame(m_context, std::max(0, listPosition(m_combo2))))
            fillLists();
    });
    // Pictures to share: the board as it stands, a game as an animation.
    games->addSeparator();
    connect(entry("mnuSavePicture", QStringLiteral("Save Board Picture…")), &QAction::triggered, this,
            [this] { PictureCommands::saveBoardPicture(m_context, pictureView()); });
    connect(entry("mnuSaveAnimation", QStringLiteral("Save Game Animation…")), &QAction::triggered, this,
            [this] { PictureCommands::saveGameAnimation(m_context, listPosition(m_combo1), pictureView()); });

    // How the board is shown, for the rest of the run.
    QMenu *view = addMenu("mnuView", QStringLiteral("View"));
    m_coordinatesAction = view->addAction(QStringLiteral("Show Coordinates"));
    m_coordinatesAction->setObjectName(QStringLiteral("mnuCoordinates"));
    m_coordinatesAction->setCheckable(true);
    m_flipAction = view->addAction(QStringLiteral("Flip Board (White at the Bottom)"));
    m_flipAction->setObjectName(QStringLiteral("mnuFlip"));
    m_flipAction->setCheckable(true);
    connect(m_coordinatesAction, &QAction::triggered, this, &Form1::setCoordinatesShown);
    connect(m_flipAction, &QAction::triggered, this, &Form1::setFlipped);
    connect(addMenuEntry("mnuKeyboard", QStringLiteral("Keyboard")), &QAction::triggered, this,
            [this] { m_context.boxes.inform(keyboardHelp()); });
    // The window's own Exit stays its last entry.
    addExitEntry();

    buildRightPanels();
    buildLeftPanels();
    buildSquares();
    buildKeyboard();
    buildMovesList();

    m_dragImage = new QLabel(this);
    m_dragImage->setObjectName(QStringLiteral("dragImage"));
    m_dragImage->setTextFormat(Qt::PlainText);
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setScaledContents(true);
    m_dragImage->resize(twips(1000), twips(1000));
    m_dragImage->hide();

    m_coordinatesAction->setChecked(coordinatesShown());
    m_flipAction->setChecked(flipped());
    m_context.view = this;
    connectMoves();
    connectGames();
    load();
}

Form1::~Form1()
{
    if (m_context.view == this)
        m_context.view = nullptr;
}

namespace {

// A square is a button to a screen reader, whether it shows a picture or is blank: Space presses
// it, and its name says the square and what stands on it.
QAccessibleInterface *squareAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("SquareLabel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Button);
    return nullptr;
}

} // namespace

void Form1::buildSquares()
{
    // Before the first square exists: its interface is made once and kept.
    static const bool installed = [] {
        QAccessible::installFactory(squareAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    for (int i = 0; i < Board::SquareCount; ++i) {
        auto *square = new SquareLabel(i, this);
        square->installEventFilter(this);
        m_squares[static_cast<std::size_t>(i)] = square;
    }
    // The coordinates: small and grey, so that they do not compete with the pieces.
    QFont font = plainFont();
    font.setPointSizeF(8);
    for (std::size_t i = 0; i < m_coordinates.size(); ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("coordinate%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: #707070"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_coordinates[i] = label;
    }
    placeSquares();
    // Two more members of the array, hidden and used by nothing.
    for (int i : {64, 65}) {
        auto *spare = new SquareLabel(i, this);
        placeTwips(spare, i == 64 ? 13320 : 13560, -480, 540, 495);
        spare->setProperty("tag", QStringLiteral("5"));
        spare->hide();
        m_squares[static_cast<std::size_t>(i)] = spare;
    }
}

void Form1::placeSquares()
{
    for (int i = 0; i < Board::SquareCount; ++i) {
        const int place = flipped() ? 63 - i : i;
        const int row = place / 8, column = place % 8;
        placeTwips(square(i), row == 6 ? row6Lefts[column] : columnLefts[column], rowTops[row], 1000, 1000);
    }
    // Under the bottom row, the file of each column; left of the first column, the rank of each row.
    for (int column = 0; column < 8; ++column) {
        const int shown = flipped() ? 63 - column : column; // the square shown in the bottom row
        QLabel *file = m_coordinates[static_cast<std::size_t>(column)];
        file->setText(ChessGame::squareName(shown).left(1));
        placeTwips(file, columnLefts[column], rowTops[0] + 1000, 1000, 240);
    }
    for (int row = 0; row < 8; ++row) {
        const int shown = flipped() ? 63 - row * 8 : row * 8;
        QLabel *rank = m_coordinates[static_cast<std::size_t>(8 + row)];
        rank->setText(ChessGame::squareName(shown).mid(1));
        placeTwips(rank, columnLefts[0] - 240, rowTops[row], 240, 1000);
    }
    for (QLabel *label : m_coordinates)
        label->setVisible(coordinatesShown());
    for (int i = 0; i < Board::SquareCount; ++i)
        describeSquare(i);
}

void Form1::buildMovesList()
{
    // Beside the panels, in the window's free area to their right.
    m_moves = new QTableWidget(0, 3, this);
    m_moves->setObjectName(QStringLiteral("movesList"));
    m_moves->setAccessibleName(QStringLiteral("Moves of the game"));
    m_moves->setHorizontalHeaderLabels({QString(), QStringLiteral("White"), QStringLiteral("Yellow")});
    m_moves->verticalHeader()->hide();
    m_moves->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_moves->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list (a keyboard user would otherwise be held in its cells); the arrows step.
    m_moves->setTabKeyNavigation(false);
    m_moves->setColumnWidth(0, 40);
    m_moves->setColumnWidth(1, 95);
    m_moves->setColumnWidth(2, 95);
    m_moves->setFont(plainFont());
    placeTwips(m_moves, 15000, 840, 3900, 7800);
    m_moves->installEventFilter(this);
    connect(m_moves, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Each move's cell holds its place in the list; the number column and empty cells none.
        if (const QTableWidgetItem *item = m_moves->item(row, column); item && item->data(Qt::UserRole).isValid())
            stepTo(item->data(Qt::UserRole).toInt());
    });
    m_moveStatus = new QLabel(this);
    m_moveStatus->setObjectName(QStringLiteral("moveStatus"));
    m_moveStatus->setTextFormat(Qt::PlainText);
    m_moveStatus->setFont(plainFont());
    placeTwips(m_moveStatus, 15000, 8700, 3900, 300);
}

void Form1::refreshMoves()
{
    const int chosen = listPosition(m_combo1);
    m_listFile = chosen >= 0 ? Recording::recordFileNameFor(chosen) : m_context.state.recordFileName;
    m_listRecords =
        m_listFile.isEmpty() ? QList<MoveRecord>() : PgnTransfer::readRecordFile(m_context.folder, m_listFile).records;
    m_list = MoveList::build(m_listRecords);
    m_step = -2;
    m_moves->clearContents();
    const int first = m_list.entries.isEmpty() ? 1 : m_list.entries.first().number;
    const int last = m_list.entries.isEmpty() ? 0 : m_list.entries.last().number;
    m_moves->setRowCount(std::max(0, last - first + 1));
    for (int row = 0; row < m_moves->rowCount(); ++row)
        m_moves->setItem(row, 0, new QTableWidgetItem(QString::number(first + row) + u'.'));
    for (qsizetype i = 0; i < m_list.entries.size(); ++i) {
        const MoveList::Entry &entry = m_list.entries[i];
        // A record that is no chess move is marked, and its tool tip says why.
        auto *item = new QTableWidgetItem(entry.why.isEmpty() ? entry.text : entry.text + QStringLiteral(" (!)"));
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(entry.why.isEmpty() ? QString() : Qt::convertFromPlainText(entry.why));
        m_moves->setItem(entry.number - first, entry.black ? 2 : 1, item);
    }
    m_moveStatus->setText(m_listFile.isEmpty() ? QString() : m_list.status);
    if (!m_list.entries.isEmpty())
        m_moves->scrollToItem(m_moves->item(m_moves->rowCount() - 1, 0));
}

void Form1::recordsChanged()
{
    if (listPosition(m_combo1) < 0)
        refreshMoves();
}

void Form1::playbackAt(int records)
{
    // The move being shown is highlighted as it is applied, and said in words.
    const int from = m_context.state.fromSquare, to = m_context.state.toSquare;
    for (qsizetype i = 0; i < m_list.entries.size(); ++i) {
        const MoveList::Entry &entry = m_list.entries[i];
        if (entry.recordEnd == records) {
            m_moves->setCurrentItem(m_moves->item(entry.number - m_list.entries.first().number, entry.black ? 2 : 1));
            setStatus(TypedMove::describe(m_context.state, from, to, entry.why.isEmpty() ? entry.text : QString()));
            return;
        }
    }
    if (m_context.state.board[to].side != Side::Empty)
        setStatus(TypedMove::describe(m_context.state, from, to));
}

void Form1::stepTo(int index)
{
    if (m_context.playback.running()) {
        m_context.boxes.inform(QStringLiteral("Stepping through a game is not possible while it plays back."));
        return;
    }
    if (m_frame2->isVisibleTo(this) || m_frame3->isVisibleTo(this)) {
        // The panel ends the promotion on the current move's square, which a step must not move.
        setStatus(QStringLiteral("Not stepped: a pawn waits for its promotion; choose its piece and end the "
                                 "promotion first"));
        return;
    }
    if (m_listFile.isEmpty() || index < -1 || index >= m_list.entries.size())
        return;
    const int count = index < 0 ? m_list.startRecords : m_list.entries[index].recordEnd;
    // As playback shows it: a reset board, then the records up to the move. The current move's
    // squares belong to the drops and stay as they were.
    Module1 &state = m_context.state;
    const QScopedValueRollback<int> from(state.fromSquare), to(state.toSquare);
    resetBoard(state.board, this);
    state.lastMover = Side::Empty;
    for (int k = 0; k < count && k < m_listRecords.size(); ++k) {
        const MoveRecord &record = m_listRecords[k];
        MoveRecords::apply(record, state);
        state.lastMover = state.board[record.toSquare].side;
        showSquare(record.fromSquare, state.board[record.fromSquare].imageName);
        showSquare(record.toSquare, state.board[record.toSquare].imageName);
    }
    m_step = index;
    m_moves->setCurrentItem(nullptr);
    if (index >= 0)
        playbackAt(m_list.entries[index].recordEnd);
    else
        setStatus(QStringLiteral("The start of the game"));
}

PictureCommands::View Form1::pictureView() const
{
    // What the squares show, which during a step through the list is not the model's position.
    PictureCommands::View view;
    for (int i = 0; i < Board::SquareCount; ++i)
        view.position[static_cast<std::size_t>(i)] = square(i)->shownPicture();
    view.flipped = flipped();
    view.coordinates = coordinatesShown();
    view.ratio = devicePixelRatioF();
    return view;
}

bool Form1::flipped() const
{
    return m_context.viewOptions.flipped;
}

bool Form1::coordinatesShown() const
{
    return m_context.viewOptions.coordinates;
}

void Form1::setViewOption(bool &option, QAction *action, bool value)
{
    option = value; // for the board window opened next in this run too
    if (action)
        action->setChecked(value);
    placeSquares();
}

void Form1::setFlipped(bool flipped)
{
    setViewOption(m_context.viewOptions.flipped, m_flipAction, flipped);
}

void Form1::setCoordinatesShown(bool shown)
{
    setViewOption(m_context.viewOptions.coordinates, m_coordinatesAction, shown);
}

void Form1::describeSquare(int index)
{
    // What a screen reader says of a square: "e2, White Pawn" or "e4, empty".
    const Square &model = m_context.state.board[index];
    const chess::Piece piece = ChessGame::pieceOf(model);
    const QString content =
        piece.empty() ? QStringLiteral("empty") : ChessGame::sideName(model.side) + u' ' + model.pieceName;
    square(index)->setAccessibleName(ChessGame::squareName(index) + QStringLiteral(", ") + content);
}

void Form1::buildRightPanels()
{
    auto *frame1 = makeControl<QGroupBox>(this, "Frame1", QStringLiteral("Record Game"), 12000, 840, 2775, 3375);
    m_combo2 = makeCombo(frame1, "Combo2", 240, 360, 2295, 315);
    m_combo2->setAccessibleName(QStringLiteral("Game to record"));
    makeControl<WrapButton>(frame1, "Command4", QStringLiteral("Continue Recording Last Game"), 360, 1080, 1935, 615);
    makeControl<WrapButton>(frame1, "cmdRecord", QStringLiteral("Start Recording New Game"), 360, 1920, 1935, 615);
    makeControl<WrapButton>(frame1, "Command3", QStringLiteral("Stop Recording"), 360, 2760, 1935, 615);

    auto *frame5 = makeControl<QGroupBox>(this, "Frame5", QStringLiteral("Play Back Game "), 12000, 4440, 2895, 5055);
    auto *label1 = makeControl<QLabel>(
        frame5, "Label1", QStringLiteral("Set the Play Back speed           0--5 seconds"), 240, 1200, 2175, 495);
    label1->setWordWrap(true);
    makeControl<WrapButton>(frame5, "cmdPause", QStringLiteral("Pause/Continue"), 360, 3360, 2055, 615);
    makeControl<WrapButton>(frame5, "Command10", QStringLiteral("Stop Play"), 360, 4200, 2055, 615);
    auto *command2 =
        makeControl<WrapButton>(frame5, "Command2", QStringLiteral("Pause/Continue"), 480, 5640, 1935, 615);
    command2->setFont(sansFont(9.75, true)); // below the frame's edge: never seen

    m_combo1 = makeCombo(this, "Combo1", 12240, 5040, 2175, 315);
    m_combo1->setAccessibleName(QStringLiteral("Game to play back"));
    auto *text3 = new QLineEdit(QStringLiteral("0"), this);
    text3->setAccessibleName(QStringLiteral("Play back speed in seconds"));
    text3->setObjectName(QStringLiteral("Text3"));
    text3->setAlignment(Qt::AlignCenter);
    text3->setFont(sansFont(8.25, true));
    placeTwips(text3, 12960, 6360, 495, 375);
    makeControl<WrapButton>(this, "Command12", QStringLiteral("Play "), 12360, 6960, 2055, 615);
}

void Form1::buildLeftPanels()
{
    m_frame2 = makeControl<QGroupBox>(this, "Frame2", QStringLiteral("White Promotion"), 360, 360, 2535, 2895, true);
    makeControl<QRadioButton>(m_frame2, "Option1", QStringLiteral("Queen"), 360, 360, 1815, 255, true);
    makeControl<QRadioButton>(m_frame2, "Option3", QStringLiteral("Knight"), 360, 840, 1815, 255, true);
    makeControl<QRadioButton>(m_frame2, "Option2", QStringLiteral("Bishop"), 360, 1320, 1695, 255, true);
    makeControl<QRadioButton>(m_frame2, "Option4", QStringLiteral("Rook"), 360, 1680, 1575, 375, true);
    makeControl<WrapButton>(m_frame2, "Command8", QStringLiteral("End Promtion"), 360, 2160, 1815, 495, true);

    makeControl<WrapButton>(this, "Command5", QStringLiteral("Cancel Last Move"), 1080, 3600, 1455, 735);

    m_frame3 = makeControl<QGroupBox>(this, "Frame3", QStringLiteral("YellowPromotion"), 480, 4680, 2655, 2895, true);
    makeControl<QRadioButton>(m_frame3, "Option5", QStringLiteral("Queen"), 240, 360, 1575, 255, true);
    makeControl<QRadioButton>(m_frame3, "Option6", QStringLiteral("Bishop"), 240, 840, 1455, 375, true);
    makeControl<QRadioButton>(m_frame3, "Option7", QStringLiteral("Knight"), 240, 1320, 1335, 255, true);
    makeControl<QRadioButton>(m_frame3, "Option8", QStringLiteral("Rook"), 240, 1680, 1575, 375, true);
    makeControl<WrapButton>(m_frame3, "Command9", QStringLiteral("End Promotion"), 480, 2160, 1695, 495, true);

    m_label5 = makeControl<QLabel>(this, "Label5", QString(), 1080, 7800, 1005, 1005);
    m_label5->setAlignment(Qt::AlignCenter);
    m_label5->setFont(sansFont(18, true));

    auto *reset = makeControl<WrapButton>(this, "Command1", QStringLiteral("Reset Board"), 6600, 120, 2055, 855);
    connect(reset, &QPushButton::clicked, this, &Form1::resetBoardClicked);
    makeControl<WrapButton>(this, "Command7", QStringLiteral("ViewLastMove"), 5280, -600, 1215, 495, true);

    m_text1 = makeTraceBox(this, "Text1", 0, 2640, 3375, 4095);
    m_text2 = makeTraceBox(this, "Text2", 240, -480, 2295, 3135);
    m_text1->setAccessibleName(QStringLiteral("Trace of Cancel Last Move"));
    m_text2->setAccessibleName(QStringLiteral("Trace of the last drop"));
}

void Form1::connectMoves()
{
    connect(this, &Form1::squareDropped, this, [this](int source, int target) {
        // Said in words once the rules accepted it, with its SAN when the board is a chess game.
        const QString san = source == target ? QString() : TypedMove::sanOf(m_context.state, source, target);
        if (Moves::handleDrop(m_context, source, target) && source != target)
            setStatus(TypedMove::describe(m_context.state, source, target, san));
    });
    connect(this, &Form1::whitePromotionDropped, this, [this] { Moves::dropOnWhitePromotion(m_context); });
    static const struct {
        const char *option;
        const char *code;
    } options[] = {{"Option1", "QW"}, {"Option3", "NW"}, {"Option2", "BW"}, {"Option4", "RW"},
                   {"Option5", "QY"}, {"Option6", "BY"}, {"Option7", "NY"}, {"Option8", "RY"}};
    for (const auto &option : options) {
        auto *button = findChild<QRadioButton *>(QString::fromLatin1(option.option));
        const char *code = option.code;
        connect(button, &QRadioButton::toggled, this, [this, code](bool checked) {
            if (checked)
                Moves::choosePromotion(m_context, code);
        });
    }
    connect(findChild<QPushButton *>(QStringLiteral("Command8")), &QPushButton::clicked, this,
            [this] { Moves::endPromotion(m_context, true); });
    connect(findChild<QPushButton *>(QStringLiteral("Command9")), &QPushButton::clicked, this,
            [this] { Moves::endPromotion(m_context, false); });
    connect(findChild<QPushButton *>(QStringLiteral("Command5")), &QPushButton::clicked, this, [this] {
        const Board before = m_context.state.board;
        Journal::cancelLastMove(m_context);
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
        const QString text = m_combo1->currentText();
        const int position = listPosition(m_combo1);
        const QString delay = findChild<QLineEdit *>(QStringLiteral("Text3"))->text();
        QTimer::singleShot(0, &context->playback,
                           [context, text, position, delay] { context->playback.play(text, position, delay); });
    });
    connect(button("cmdPause"), &QPushButton::clicked, this, [context] {
        QTimer::singleShot(0, &context->playback, [context] { context->playback.pauseOrContinue(); });
    });
    connect(button("Command10"), &QPushButton::clicked, this, [context] { context->playback.stop(); });
    // Command2, the second "Pause/Continue" below the panel's edge, does nothing.
}

void Form1::setPromotionFrameVisible(bool white, bool visible)
{
    QGroupBox *frame = white ? m_frame2 : m_frame3;
    frame->setVisible(visible);
    // From the keyboard the panel is next: its first piece, then its End button with Tab.
    if (visible && m_fromKeyboard) {
        // A piece chosen before stays chosen, so the panel can end without choosing again; else
        // the Queen is chosen, so that the arrow keys move the choice, not only the focus.
        QRadioButton *chosen = nullptr;
        for (QRadioButton *option : frame->findChildren<QRadioButton *>())
            if (option->isChecked())
                chosen = option;
        if (!chosen) {
            chosen = frame->findChild<QRadioButton *>(white ? QStringLiteral("Option1") : QStringLiteral("Option5"));
            chosen->setChecked(true);
        }
        chosen->setFocus();
        setStatus(QStringLiteral("%1 promotes: %2 chosen; the arrow keys choose another, then Tab to End and "
                                 "press Space")
                      .arg(white ? "White" : "Yellow", chosen->text()));
    }
    // A promotion renames its piece once its picture is shown: say the new name, on the square
    // and on the status line.
    if (!visible) {
        const int at = m_context.state.toSquare;
        describeSquare(at);
        const Square &piece = m_context.state.board[at];
        if (piece.side != Side::Empty && !piece.pieceName.isEmpty())
            setStatus(QStringLiteral("%1: promoted to %2 on %3")
                          .arg(ChessGame::sideName(piece.side), piece.pieceName, ChessGame::squareName(at)));
    }
}

void Form1::setTrace(int box, const QString &text)
{
    (box == 1 ? m_text1 : m_text2)->setPlainText(text);
}

void Form1::fillLists()
{
    // The texts shown and the entries chosen stay as they were.
    const QString texts[2] = {m_combo1->currentText(), m_combo2->currentText()};
    const QVariant chosen[2] = {m_combo1->property(chosenProperty), m_combo2->property(chosenProperty)};
    m_combo1->clear();
    m_combo2->clear();
    // The lists are read within fixed bounds, so that no index, however long, holds the window up.
    GameIndex::Head index;
    if (const auto file = m_context.openForReading(QString::fromLatin1(GameIndex::fileName)))
        index = GameIndex::readHead(*file, GameIndex::listedLines, GameIndex::listedLineChars);
    if (index.more && !m_context.toldIndexTooLong) {
        m_context.toldIndexTooLong = true;
        m_context.boxes.inform(QStringLiteral("The game index GIndex.dat has more lines than the lists show: only its "
                                              "first %1 are listed. The file itself is unchanged.")
                                   .arg(GameIndex::listedLines));
    }
    for (const GameIndex::Line &line : std::as_const(index.lines)) {
        const QString entry = GameIndex::listEntry(line.text);
        m_combo1->addItem(entry);
        m_combo2->addItem(entry);
    }
    int i = 0;
    for (QComboBox *combo : {m_combo1, m_combo2}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(texts[i]);
        combo->setProperty(chosenProperty, chosen[i]);
        ++i;
    }
}

void Form1::load()
{
    fillLists();
    for (auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        connect(m_combo1, signal, this, &Form1::refreshMoves);
    connect(m_combo1->lineEdit(), &QLineEdit::textEdited, this, &Form1::refreshMoves);
    m_combo1->setCurrentIndex(-1);
    m_combo1->setEditText(QStringLiteral("Select Game"));
    m_combo2->setCurrentIndex(-1);
    m_combo2->setEditText(QStringLiteral("Select File for Recording"));
    for (QComboBox *combo : {m_combo1, m_combo2})
        combo->setProperty(chosenProperty, -1);
    for (QComboBox *combo : {m_combo1, m_combo2})
        combo->lineEdit()->setCursorPosition(0);

    m_frame2->hide();
    m_frame3->hide();
    for (int i = 0; i < Board::SquareCount; ++i) {
        m_context.state.board[i].squareId = i;
        square(i)->hide();
        m_context.state.board[i].side = Side::Empty;
    }
    refreshMoves();
}

void Form1::resetBoardClicked()
{
    // The journal is made to exist but never changed here; a folder that cannot be written is
    // reported by the first move that writes to it.
    m_context.folder.ensureExists(QStringLiteral("LastMove.dat"));
    m_label5->clear();
    resetBoard(m_context.state.board, this);
    m_context.state.lastMover = Side::Empty;
    setStatus(QStringLiteral("The board is reset: White moves first"));
}

void Form1::clearSquare(int index)
{
    SquareLabel *control = square(index);
    control->show();
    control->clear();
    control->setShownPicture(QString());
    describeSquare(index);
}

void Form1::showSquare(int index, const QString &imageName)
{
    QPixmap pixmap = m_pictures.picture(imageName, devicePixelRatioF());
    if (pixmap.isNull()) {
        // A missing or unreadable picture: the square keeps its colour and the game goes on.
        pixmap = QPixmap(twips(1000), twips(1000));
        pixmap.fill(squareColour(Board::shadeOf(index)));
    }
    square(index)->setPixmap(pixmap);
    square(index)->setShownPicture(imageName);
    describeSquare(index);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_moves && event->type() == QEvent::KeyPress) {
        // Left and right step a move, Home to the start, End after the last move.
        const int last = static_cast<int>(m_list.entries.size()) - 1;
        const int at = m_step < -1 ? last : m_step;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
            stepTo(std::max(-1, at - 1));
            return true;
        case Qt::Key_Right:
            stepTo(std::min(last, m_step < -1 ? 0 : at + 1));
            return true;
        case Qt::Key_Home:
            stepTo(-1);
            return true;
        case Qt::Key_End:
            stepTo(last);
            return true;
        default:
            break;
        }
    }
    auto *source = qobject_cast<SquareLabel *>(watched);
    if (!source)
        return ChildForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (squareKey(source, static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragSource = source->index();
        m_pressPos = mouse->globalPosition().toPoint();
        m_dragMoved = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragSource < 0 || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragMoved && (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragMoved = true;
            m_dragImage->setPixmap(source->pixmap());
            m_dragImage->show();
            m_dragImage->raise();
        }
        if (m_dragMoved)
            m_dragImage->move(mapFromGlobal(global) - QPoint(m_dragImage->width() / 2, m_dragImage->height() / 2));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || m_dragSource < 0)
            break;
        finishDrag(mouse->globalPosition().toPoint());
        return true;
    }
    default:
        break;
    }
    return ChildForm::eventFilter(watched, event);
}

void Form1::buildKeyboard()
{

    // In the free corner under the promotion panels, left of the board's bottom row: a move typed
    // instead of dragged.
    auto *label = makeControl<QLabel>(this, "lblMove", QStringLiteral("&Move:"), 240, 8880, 2775, 285);
    m_moveEdit = makeControl<QLineEdit>(this, "txtMove", QString(), 240, 9180, 2775, 360, true);
    m_moveEdit->setAccessibleName(QStringLiteral("Move"));
    m_moveEdit->setAccessibleDescription(
        QStringLiteral("Type a move as SAN, such as e4, Nf3, O-O or e8=Q, or as squares, such as e2e4, then Return"));
    m_moveEdit->setPlaceholderText(QStringLiteral("e4, Nf3, O-O, e2e4"));
    label->setBuddy(m_moveEdit);
    connect(m_moveEdit, &QLineEdit::returnPressed, this, [this] { typeMove(m_moveEdit->text()); });
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this);
    // From anywhere in the frame, a message box just closed or another window active included.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        m_moveEdit->setFocus(Qt::ShortcutFocusReason);
        m_moveEdit->selectAll();
    });
    auto *toList = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), this);
    toList->setContext(Qt::WindowShortcut);
    connect(toList, &QShortcut::activated, this, [this] { m_moves->setFocus(Qt::ShortcutFocusReason); });

    // Under the board: each move in words.
    m_status = makeControl<QLabel>(this, "lblStatus", QString(), 3675, 9600, 7995, 330, true);
    m_status->setAccessibleDescription(QStringLiteral("The last move"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_status->setFocusPolicy(Qt::TabFocus);

    // One square at a time is in the Tab chain; the arrow keys walk the others. A click gives no
    // square the focus, so the mouse sees the board as it always was.
    for (int i = 0; i < Board::SquareCount; ++i)
        square(i)->setFocusPolicy(i == m_focusSquare ? Qt::TabFocus : Qt::NoFocus);
}

QString Form1::status() const
{
    return m_status->text();
}

void Form1::setStatus(const QString &text)
{
    m_status->setText(text);
    // A label's name follows its text, and its change is told to screen readers; this says it once more
    // for those that listen for changed values.
    QAccessibleEvent changed(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void Form1::typeMove(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    bool accepted = false;
    const QScopedValueRollback<bool> keyboard(m_fromKeyboard, true);
    QString said = TypedMove::carryOut(m_context, text, &accepted);
    // A panel that opened keeps the piece chosen before; the words say which one it is.
    for (QGroupBox *frame : {m_frame2, m_frame3}) {
        if (!frame->isVisibleTo(this))
            continue;
        for (QRadioButton *option : frame->findChildren<QRadioButton *>())
            if (option->isChecked())
                said.replace(QStringLiteral("with the Queen chosen"),
                             QStringLiteral("with the %1 chosen").arg(option->text()));
    }
    setStatus(said);
    if (accepted)
        m_moveEdit->clear();
    else
        m_moveEdit->selectAll();
}

QString Form1::keyboardHelp()
{
    return QStringLiteral(
        "Playing by keyboard\r\n\r\n"
        "Ctrl+M goes to the Move box. Type a move and press Return: as SAN (e4, Nf3, exd5, O-O, e8=Q) or as "
        "squares (e2e4, e2-e4, g1f3, e7e8q). Castling is made as the king's move and then the rook's, as two "
        "drags would make it. A promotion without its piece opens the promotion panel with the piece chosen "
        "before, or else the Queen: the arrow keys choose another piece, then Tab goes to its End button and Space "
        "presses it.\r\n\r\n"
        "The line under the board says every move in words, and why a move was not made.\r\n\r\n"
        "On the board, Tab reaches one square; the arrow keys walk the squares. Each square says its name and "
        "what stands on it. Space picks the piece up; Space on another square puts it down there, as a drag "
        "would; Escape puts it back.\r\n\r\n"
        "Ctrl+L goes to the list of moves of the game chosen in Select Game: Left and Right step one move back and "
        "forward, Home goes to the start and End to the last move.\r\n\r\n"
        "Tab and Shift+Tab go from control to control; Space presses a button; the Down key opens a game list.");
}

void Form1::focusSquare(int index)
{
    square(m_focusSquare)->setFocusPolicy(Qt::NoFocus);
    m_focusSquare = index;
    square(index)->setFocusPolicy(Qt::TabFocus);
    square(index)->setFocus(Qt::OtherFocusReason);
}

bool Form1::squareKey(SquareLabel *square, QKeyEvent *key)
{
    const int index = square->index();
    if (index < 0 || index >= Board::SquareCount)
        return false;
    // The arrows follow the board as it is shown: flipped, square i stands where 63 - i would.
    const int place = flipped() ? 63 - index : index;
    int next = -1;
    switch (key->key()) {
    case Qt::Key_Up:
        next = place / 8 < 7 ? place + 8 : -1;
        break;
    case Qt::Key_Down:
        next = place / 8 > 0 ? place - 8 : -1;
        break;
    case Qt::Key_Left:
        next = place % 8 > 0 ? place - 1 : -1;
        break;
    case Qt::Key_Right:
        next = place % 8 < 7 ? place + 1 : -1;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (m_keyboardSource < 0 && m_context.state.board[index].side == Side::Empty &&
            !Moves::promotionPending(m_context)) {
            setStatus(QStringLiteral("%1 is empty").arg(ChessGame::squareName(index)));
            return true;
        }
        if (m_keyboardSource < 0 && !Moves::promotionPending(m_context)) {
            m_keyboardSource = index;
            square->setProperty("pickedUp", true);
            square->update();
            const Square &piece = m_context.state.board[index];
            setStatus(QStringLiteral("%1 %2 on %3 picked up: go to its square and press Space")
                          .arg(ChessGame::sideName(piece.side), piece.pieceName, ChessGame::squareName(index)));
            return true;
        }
        const int source = m_keyboardSource < 0 ? index : m_keyboardSource;
        m_keyboardSource = -1;
        this->square(source)->setProperty("pickedUp", false);
        this->square(source)->update();
        const QScopedValueRollback<bool> keyboard(m_fromKeyboard, true);
        emit squareDropped(source, index); // as a drag would end there
        return true;
    }
    case Qt::Key_Escape:
        if (m_keyboardSource < 0)
            return false;
        this->square(m_keyboardSource)->setProperty("pickedUp", false);
        this->square(m_keyboardSource)->update();
        m_keyboardSource = -1;
        setStatus(QStringLiteral("Put back"));
        return true;
    default:
        return false;
    }
    if (next >= 0)
        focusSquare(flipped() ? 63 - next : next);
    return true;
}

void Form1::finishDrag(const QPoint &globalPos)
{
    const int sourceIndex = m_dragSource;
    m_dragSource = -1;
    m_dragImage->hide();
    QWidget *target = childAt(mapFromGlobal(globalPos));
    if (auto *square = qobject_cast<SquareLabel *>(target)) {
        emit squareDropped(sourceIndex, square->index());
    } else if (target && target == m_frame2) {
        // Only the panel itself takes a drop; its options and button do not.
        emit whitePromotionDropped(sourceIndex);
    }
    // Anything else: nothing happens.
}
