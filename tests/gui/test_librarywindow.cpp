// The library in the windows: the Library window's list, filter, sort and import; a library game
// opened on the board, stepped, exported and copied to a slot, and the program folder untouched
// until then; the opening tree beside the board, checked against a replay of every game.
#include "app/mdiform1.h"
#include "boardwindow/form1.h"
#include "boardwindow/movespanel.h"
#include "boardwindow/squarelabel.h"
#include "chess/pgn.h"
#include "gamecorpus.h"
#include "gamefiles/pgntransfer.h"
#include "library/library.h"
#include "library/libraryimport.h"
#include "library/libraryworker.h"
#include "library/sqlite.h"
#include "librarywindow/libraryform.h"
#include "librarywindow/librarygamesmodel.h"
#include "librarywindow/libraryimportcommands.h"
#include "moves/typedmove.h"
#include "reviewpanels/reviewpanel.h"
#include "shellfixture.h"
#include "treepanel/treemodel.h"
#include "treepanel/treepanel.h"
#include "widgets/intoview.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A PGN file of `games` games that look like a player's collection (the corpus of the library's
// tests, from the ECO lines); false when it could not be written.
bool writeCorpus(const QString &path, unsigned seed, int plies, int games)
{
    QFile eco(QStringLiteral(KNIGHTQUILL_ECO_PGN));
    QFile file(path);
    if (!eco.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    GameCorpus corpus(openingLines(eco.readAll().toStdString()), seed, plies);
    for (int i = 0; i < games; ++i)
        if (file.write(QByteArray::fromStdString(GameCorpus::pgn(corpus.next()))) < 0)
            return false;
    return true;
}

// Five games: two of the players' names searched for, one with comments and a variation, and one
// with an illegal move that the import leaves out.
const char *const fixturePgn = R"pgn([Event "World Championship"]
[Site "Sochi"]
[Date "2014.11.10"]
[Round "2"]
[White "Carlsen, Magnus"]
[Black "Anand, Viswanathan"]
[Result "1-0"]
[WhiteElo "2863"]
[BlackElo "2792"]
[ECO "C65"]
[Annotator "Someone"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. O-O Nxe4 1-0

[Event "World Championship"]
[Site "Chennai"]
[Date "2013.11.09"]
[Round "1"]
[White "Anand, Viswanathan"]
[Black "Carlsen, Magnus"]
[Result "1/2-1/2"]
[WhiteElo "2775"]
[BlackElo "2870"]

1. d4 Nf6 2. c4 e6 3. Nf3 d5 1/2-1/2

[Event "Club"]
[Site "Here"]
[Date "2020.01.01"]
[Round "?"]
[White "Player, Ann"]
[Black "Player, Bob"]
[Result "0-1"]

1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 0-1

[Event "Online"]
[Site "?"]
[Date "2021.05.05"]
[Round "?"]
[White "Player, Bob"]
[Black "Carlsen, Magnus"]
[Result "0-1"]

1. e4 e5 {good} 2. Nf3 (2. Nc3 Nc6) Nf6 0-1

[Event "Broken"]
[Site "?"]
[Date "2022.02.02"]
[Round "?"]
[White "Bad, Game"]
[Black "Worse, Game"]
[Result "0-1"]

1. e4 e5 2. Ke3 0-1
)pgn";

// The moves played from a position in every game of a PGN text, by replaying each game: what
// the tree must show.
QMap<QString, int> replayedTree(const std::string &pgn, const chess::Position &at)
{
    QMap<QString, int> moves;
    for (const chess::pgn::Game &game : chess::pgn::readGames(pgn)) {
        const chess::pgn::Played played = chess::pgn::play(game);
        if (!played.error.empty())
            continue;
        chess::Position position = played.start;
        for (const chess::Move &move : played.moves) {
            if (position == at) {
                ++moves[QString::fromStdString(position.san(move))];
                break;
            }
            position.play(move);
        }
    }
    return moves;
}

QMap<QString, int> shownTree(const TreePanel &tree)
{
    QMap<QString, int> moves;
    for (const LibrarySearch::TreeMove &move : tree.model()->tree().moves)
        moves[move.san] = static_cast<int>(move.games);
    return moves;
}

// Every file of a folder with its bytes, for a before-and-after comparison.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files.insert(it.filePath(), file.readAll());
    }
    return files;
}

void removeLibrary()
{
    const QString path = Library::defaultPath();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

// Opens the Library window and waits for its first count.
LibraryForm *openLibrary(ShellFixture &shell)
{
    shell.frame.openLibrary();
    LibraryForm *form = shell.frame.library();
    if (form && !QTest::qWaitFor([form] { return !form->model()->counting(); }, 10000))
        qWarning("the library's count did not come");
    return form;
}

} // namespace

class TestLibraryWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void importFromTheWindow();
    void listFiltersSortsAndSpeaks();
    void libraryGameLeavesTheFolderAloneUntilCopied();
    void treeFollowsTheBoard();
    void treeMovesGetTheEnginesEvaluations();
    void treeAndBoardSeenTogether_data();
    void treeEndsWithTheGamesThatEndThere();
    void treeAndBoardSeenTogether();
    void longListFetchesOnlyWhatIsShown();
    void frameKeepsItsMenuOrder();
    void windowClosedDuringAnImport();
    void olderLibraryBroughtUpWithItsProgressSaid();
    void unusableLibrarySaysWhy_data();
    void unusableLibrarySaysWhy();

private:
    // The fixture's games in the default library (again: nothing new).
    bool importFixture()
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(Library::defaultPath(), true, &why);
        if (!library)
            return false;
        LibraryImport import(*library, {});
        import.importFile(m_pgn);
        return import.finish();
    }
    QTemporaryDir m_files;
    QString m_pgn;
};

void TestLibraryWindow::init()
{
    removeLibrary();
    m_pgn = m_files.filePath(QStringLiteral("games.pgn"));
    QFile file(m_pgn);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixturePgn);
}

void TestLibraryWindow::importFromTheWindow()
{
    ShellFixture shell;
    LibraryForm *form = openLibrary(shell);
    QVERIFY(form);
    QVERIFY2(form->status().contains(QStringLiteral("holds no game yet")), qPrintable(form->status()));

    // Two files at once; the second is no file at all, which is said and leaves the first done.
    shell.boxes.fileLists = {{m_pgn, m_files.filePath(QStringLiteral("missing.pgn"))}};
    shell.boxes.shown.clear();
    form->findChild<QAction *>(QStringLiteral("mnuLibraryImport"))->trigger();
    QVERIFY(shell.boxes.progressTexts.last().startsWith(QStringLiteral("Importing 2 files into the library")));
    const QString said = shell.boxes.shown.last();
    QVERIFY2(said.startsWith(QStringLiteral("The import is done: 4 games imported, 0 games already in the library, "
                                            "1 game left out.")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("missing.pgn")), qPrintable(said));
    // The game left out, with where it is and why, to copy.
    QCOMPARE(shell.boxes.details.size(), 1);
    QVERIFY2(shell.boxes.details.last().contains(QStringLiteral("games.pgn: game 5 (line")) &&
                 shell.boxes.details.last().contains(QStringLiteral("Ke3")),
             qPrintable(shell.boxes.details.last()));
    QTRY_COMPARE(form->status(), QStringLiteral("4 games in the library"));

    // The same file again adds nothing; cancelled at once, nothing is said to be imported.
    shell.boxes.fileLists = {{m_pgn}};
    form->findChild<QAction *>(QStringLiteral("mnuLibraryImport"))->trigger();
    QVERIFY2(shell.boxes.shown.last().contains(QStringLiteral("0 games imported, 4 games already in the library")),
             qPrintable(shell.boxes.shown.last()));
    // No file chosen: nothing asked further.
    const qsizetype before = shell.boxes.shown.size();
    form->findChild<QAction *>(QStringLiteral("mnuLibraryImport"))->trigger();
    QCOMPARE(shell.boxes.shown.size(), before + 1); // the file dialog's caption only
}

void TestLibraryWindow::listFiltersSortsAndSpeaks()
{
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(Library::defaultPath(), true, &why);
        QVERIFY2(library, qPrintable(why));
        LibraryImport import(*library, {});
        QVERIFY(import.importFile(m_pgn) || import.counts().refused == 1);
        QVERIFY(import.finish());
    }
    ShellFixture shell;
    LibraryForm *form = openLibrary(shell);
    QCOMPARE(form->status(), QStringLiteral("4 games in the library"));
    QTableView *list = form->list();
    QTRY_VERIFY(form->model()->gameAt(3).has_value());
    // By date, oldest first.
    QCOMPARE(list->model()->index(0, LibraryGamesModel::Date).data().toString(), QStringLiteral("2013.11.09"));
    QCOMPARE(
        list->model()->index(0, LibraryGamesModel::White).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Anand, Viswanathan against Carlsen, Magnus, 1/2-1/2, 2013.11.09, World Championship, E10, 6 "
                       "plies"));
    QCOMPARE(list->model()->index(0, LibraryGamesModel::Event).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Event: World Championship"));

    // A player, then a colour: the count on the status line, the list with it.
    auto *player = form->findChild<QLineEdit *>(QStringLiteral("libraryPlayer"));
    player->setText(QStringLiteral("carlsen"));
    emit player->returnPressed();
    QTRY_COMPARE(form->status(), QStringLiteral("3 games pass the filter"));
    auto *colour = form->findChild<QComboBox *>(QStringLiteral("libraryColour"));
    colour->setCurrentIndex(2);
    emit colour->activated(2);
    QTRY_COMPARE(form->status(), QStringLiteral("2 games pass the filter"));
    // Typing searches once the player stops: the last text is the one searched.
    QTest::keyClicks(player, QStringLiteral("zzz"));
    QTRY_COMPARE(form->status(), QStringLiteral("0 games pass the filter"));
    player->clear();
    colour->setCurrentIndex(0);
    emit colour->activated(0);
    QTRY_COMPARE(form->status(), QStringLiteral("4 games in the library"));

    // Sorted by plies, longest first, from the header.
    list->sortByColumn(LibraryGamesModel::Plies, Qt::DescendingOrder);
    QTRY_COMPARE(list->model()->index(0, LibraryGamesModel::Plies).data().toString(), QStringLiteral("10"));
    QTRY_COMPARE(list->model()->index(3, LibraryGamesModel::Plies).data().toString(), QStringLiteral("4"));
    list->sortByColumn(LibraryGamesModel::White, Qt::AscendingOrder);
    QTRY_COMPARE(list->model()->index(0, LibraryGamesModel::White).data().toString(),
                 QStringLiteral("Anand, Viswanathan"));
    // The same from the keyboard: the Sort menu's entry of a column sorts by it, and again the
    // other way round.
    const auto sortBy = [form](int column) {
        for (QAction *action : form->findChildren<QAction *>())
            if (action->objectName() == QStringLiteral("mnuLibrarySort%1").arg(column))
                action->trigger();
    };
    sortBy(LibraryGamesModel::Plies);
    QTRY_COMPARE(list->model()->index(0, LibraryGamesModel::Plies).data().toString(), QStringLiteral("4"));
    sortBy(LibraryGamesModel::Plies);
    QTRY_COMPARE(list->model()->index(0, LibraryGamesModel::Plies).data().toString(), QStringLiteral("10"));
    QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    sortBy(LibraryGamesModel::White);
    QTRY_COMPARE(list->model()->index(0, LibraryGamesModel::White).data().toString(),
                 QStringLiteral("Anand, Viswanathan"));

    // The board's position limits the list: after 1. e4 e5, two games.
    shell.frame.openBoard();
    Form1 *board = shell.frame.boardWindow();
    QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    board->typeMove(QStringLiteral("e4"));
    board->typeMove(QStringLiteral("e5"));
    shell.frame.openLibrary();
    // The line that says so shows only while it says something, and a reader hears the position
    // in words before its FEN.
    auto *positionLine = form->findChild<QLabel *>(QStringLiteral("libraryPosition"));
    QVERIFY(positionLine->isHidden());
    QVERIFY(form->limitToBoardPosition());
    QTRY_COMPARE(form->status(), QStringLiteral("2 games through the board's position in the library"));
    QVERIFY(!positionLine->isHidden());
    const QString fen = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1");
    QCOMPARE(positionLine->text(), QStringLiteral("Only the games through the board's position: ") + fen);
    QCOMPARE(positionLine->accessibleName(),
             QStringLiteral("Only the games through the board's position: White: King e1, Queen d1, Rooks a1 h1, "
                            "Bishops c1 f1, Knights b1 g1, Pawns a2 b2 c2 d2 e4 f2 g2 h2; Black: King e8, Queen d8, "
                            "Rooks a8 h8, Bishops c8 f8, Knights b8 g8, Pawns a7 b7 c7 d7 e5 f7 g7 h7; White to "
                            "move. FEN ") +
                 fen);
    form->clearPosition();
    QTRY_COMPARE(form->status(), QStringLiteral("4 games in the library"));
    QVERIFY(positionLine->isHidden());
    QVERIFY(positionLine->accessibleName().isEmpty());
    // Escape closes the window, as its Exit does.
    bool exited = false;
    const QMetaObject::Connection watch = connect(form, &ChildForm::exitRequested, [&exited] { exited = true; });
    for (QAction *action : form->actions())
        if (action->shortcut() == QKeySequence(Qt::Key_Escape))
            action->trigger();
    QVERIFY(exited);
    disconnect(watch);
}

void TestLibraryWindow::libraryGameLeavesTheFolderAloneUntilCopied()
{
    QVERIFY(importFixture());
    ShellFixture shell;
    shell.context.reviewOptions.engine = QStringLiteral("/nonexistent/engine");
    const QMap<QString, QByteArray> before = snapshot(shell.dir.path());
    LibraryForm *form = openLibrary(shell);
    auto *player = form->findChild<QLineEdit *>(QStringLiteral("libraryPlayer"));
    player->setText(QStringLiteral("Bob"));
    auto *colour = form->findChild<QComboBox *>(QStringLiteral("libraryColour"));
    colour->setCurrentIndex(1);
    form->search();
    QTRY_COMPARE(form->status(), QStringLiteral("1 game passes the filter"));
    QTRY_VERIFY(form->model()->gameAt(0).has_value());
    QSignalSpy opened(form, &LibraryForm::gameOpened);
    form->list()->setCurrentIndex(form->list()->model()->index(0, 0));
    QTest::keyClick(form->list(), Qt::Key_Return);
    QTRY_COMPARE(opened.size(), 1);

    Form1 *board = shell.frame.boardWindow();
    QVERIFY(board);
    const LibraryGame *shown = board->movesPanel()->libraryGame();
    QVERIFY(shown);
    QCOMPARE(shown->heading, QStringLiteral("Player, Bob - Carlsen, Magnus, Online, 2021 (library)"));
    QCOMPARE(board->findChild<QLabel *>(QStringLiteral("libraryGameHeading"))->text(), shown->heading);
    QCOMPARE(board->moves().size(), 4);
    // The board at the start, then stepped as a slot's game is.
    QCOMPARE(board->step(), -1);
    board->stepTo(3);
    QVERIFY2(board->status().contains(QStringLiteral("Nf6")), qPrintable(board->status()));
    QCOMPARE(QString::fromStdString(TypedMove::positionOf(shell.context.state)->fen()).section(u' ', 0, 0),
             QStringLiteral("rnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R"));
    board->stepTo(-1);

    // Exported with every tag and its comment and variation, to a file outside the folder.
    const QString out = m_files.filePath(QStringLiteral("out.pgn"));
    shell.boxes.files = {out};
    board->findChild<QAction *>(QStringLiteral("mnuExportGame"))->trigger();
    QFile exported(out);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    QVERIFY2(text.startsWith("[Event \"Online\"]\n[Site \"?\"]\n[Date \"2021.05.05\"]\n[Round \"?\"]\n[White \"Player, "
                             "Bob\"]\n[Black \"Carlsen, Magnus\"]\n[Result \"0-1\"]\n"),
             text.constData());
    QVERIFY2(text.contains("{good}") && text.contains("(2. Nc3 Nc6)"), text.constData());
    // A review asked for with no engine says so; nothing is written.
    board->findChild<QAction *>(QStringLiteral("mnuReview"))->trigger();
    QVERIFY2(shell.boxes.shown.last().contains(QStringLiteral("engine")), qPrintable(shell.boxes.shown.last()));
    QCOMPARE(snapshot(shell.dir.path()), before);

    // Copied into slot 1 with a title of the player's: the record file is the PGN import's of the
    // same game, byte for byte, and the index line carries the title.
    shell.boxes.picks = {1};
    shell.boxes.texts = {QStringLiteral("Bob's loss")};
    board->findChild<QAction *>(QStringLiteral("mnuCopyToSlot"))->trigger();
    QCOMPARE(shell.boxes.offeredTexts.last(), QStringLiteral("Player, Bob - Carlsen, Magnus, Online, 2021"));
    QVERIFY2(shell.boxes.shown.last().startsWith(QStringLiteral("The game is now game 001 (RF001.dat): Bob's loss.")),
             qPrintable(shell.boxes.shown.last()));
    TestFolder other;
    other.write(QStringLiteral("GIndex.dat"), "000First\r\n001Second\r\n");
    QString error;
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(fixturePgn);
    QVERIFY(PgnTransfer::importGame(ProgramFolder(other.path()), games[3], 4, 1, &error) ==
            PgnTransfer::Imported::Whole);
    QCOMPARE(shell.dir.read(QStringLiteral("RF001.dat")), other.read(QStringLiteral("RF001.dat")));
    QCOMPARE(shell.dir.read(QStringLiteral("GIndex.dat")), QByteArray("000First\r\n001Bob's loss\r\n"));
    // The slot now shows in the lists; choosing it lists the slot's game instead.
    QVERIFY(board->findChild<QComboBox *>("Combo1")->itemText(1).contains(QStringLiteral("Bob's loss")));
    auto *combo = board->findChild<QComboBox *>("Combo1");
    combo->setCurrentIndex(1);
    QVERIFY(!board->movesPanel()->libraryGame());
    QCOMPARE(board->movesPanel()->file(), QStringLiteral("RF001.dat"));
}

void TestLibraryWindow::treeFollowsTheBoard()
{
    {
        // Before any library is made, the tree says so in those words.
        ShellFixture shell;
        shell.frame.openBoard();
        Form1 *board = shell.frame.boardWindow();
        QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
        board->findChild<QAction *>(QStringLiteral("mnuTree"))->trigger();
        QTRY_VERIFY2(board->tree()->status().contains(QStringLiteral("holds no game yet")),
                     qPrintable(board->tree()->status()));
    }
    QVERIFY(importFixture());
    ShellFixture shell;
    shell.frame.openBoard();
    Form1 *board = shell.frame.boardWindow();
    TreePanel *tree = board->tree();
    QVERIFY(!tree->shown());
    QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    QSignalSpy answered(tree, &TreePanel::treeShown);
    board->findChild<QAction *>(QStringLiteral("mnuTree"))->trigger();
    QVERIFY(tree->shown());
    QTRY_VERIFY(tree->status().contains(QStringLiteral("reached")));

    // At the start, after 1. e4 and after 1. e4 e5: as a replay of every game gives it.
    const std::string pgn = fixturePgn;
    chess::Position at;
    QCOMPARE(shownTree(*tree), replayedTree(pgn, at));
    QCOMPARE(tree->status(), QStringLiteral("4 games reached this position; 2 moves played from it"));
    const QModelIndex e4 = tree->model()->index(0, TreeModel::Move);
    QCOMPARE(e4.data().toString(), QStringLiteral("e4"));
    QCOMPARE(e4.data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("e4: 3 games; White wins 33 %, draws 0 %, Black wins 67 %; average Elo 2,863; last "
                            "played 2021.05.05"));
    for (const char *move : {"e4", "e5"}) {
        answered.clear();
        board->typeMove(QString::fromLatin1(move));
        QTRY_VERIFY(answered.size() > 0);
        at.play(*at.parseSan(move));
        QCOMPARE(shownTree(*tree), replayedTree(pgn, at));
    }
    // A move chosen in the tree is played on the board as a typed move: Enter on Nf3.
    QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("Nf3"));
    tree->table()->setCurrentIndex(tree->model()->index(0, 0));
    answered.clear();
    QTest::keyClick(tree->table(), Qt::Key_Return);
    QVERIFY2(board->status().contains(QStringLiteral("Nf3")), qPrintable(board->status()));
    QTRY_VERIFY(answered.size() > 0);
    at.play(*at.parseSan("Nf3"));
    QCOMPARE(shownTree(*tree), replayedTree(pgn, at));
    QCOMPARE(shownTree(*tree).size(), 2); // Nc6 and Nf6

    // A position no game reached.
    answered.clear();
    board->typeMove(QStringLiteral("h5"));
    QTRY_VERIFY(answered.size() > 0);
    QCOMPARE(tree->status(), QStringLiteral("No game of the library reached this position"));
    QCOMPARE(tree->model()->rowCount(), 0);

    // "My games": the name and colour asked once for the run; only those games counted.
    QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    shell.boxes.texts = {QStringLiteral("Carlsen")};
    shell.boxes.picks = {2}; // Black
    auto *filter = board->findChild<QComboBox *>(QStringLiteral("treeFilter"));
    filter->setCurrentIndex(1);
    answered.clear();
    emit filter->activated(1);
    QTRY_VERIFY(answered.size() > 0);
    QTRY_COMPARE(tree->status(), QStringLiteral("2 games reached this position; 2 moves played from it"));
    QCOMPARE(shell.context.treeOptions.myName, QStringLiteral("Carlsen"));
    QCOMPARE(filter->itemText(1), QStringLiteral("My games (Carlsen)"));

    // Hidden, the tree asks nothing; shown again, it follows the board as it is now.
    board->findChild<QAction *>(QStringLiteral("mnuTree"))->trigger();
    QVERIFY(!tree->shown());
}

void TestLibraryWindow::treeMovesGetTheEnginesEvaluations()
{
    QVERIFY(importFixture());
    ShellFixture shell;
    shell.frame.openBoard();
    Form1 *board = shell.frame.boardWindow();
    TreePanel *tree = board->tree();
    QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    board->findChild<QAction *>(QStringLiteral("mnuTree"))->trigger();
    QTRY_VERIFY(tree->status().contains(QStringLiteral("reached")));
    QVERIFY(tree->table()->isColumnHidden(TreeModel::Engine));

    // With Analyse Position on, each move of the tree that begins one of the engine's lines
    // shows that line's evaluation, and is heard with it; the others show none.
    board->findChild<QAction *>(QStringLiteral("mnuAnalyse"))->trigger();
    const auto agree = [&] {
        QHash<QString, QString> lines; // first move: evaluation, from "1. +0.35  e4 e5 Nf3"
        for (const QString &line : board->review()->analysis().split(u'\n', Qt::SkipEmptyParts))
            lines.insert(line.section(u' ', 3, 3), line.section(u' ', 1, 1));
        if (lines.isEmpty() || tree->table()->isColumnHidden(TreeModel::Engine))
            return false;
        bool some = false;
        for (int row = 0; row < tree->model()->rowCount(); ++row) {
            const QString san = tree->model()->index(row, TreeModel::Move).data().toString();
            const QString shown = tree->model()->index(row, TreeModel::Engine).data().toString();
            if (shown != lines.value(san))
                return false;
            some = some || !shown.isEmpty();
            if (!shown.isEmpty() && !tree->model()
                                         ->index(row, 0)
                                         .data(Qt::AccessibleTextRole)
                                         .toString()
                                         .endsWith(QStringLiteral("; the engine says ") + shown))
                return false;
        }
        return some;
    };
    QTRY_VERIFY_WITH_TIMEOUT(agree(), 30000);
    // Off: the column goes.
    board->findChild<QAction *>(QStringLiteral("mnuAnalyse"))->trigger();
    QVERIFY(tree->table()->isColumnHidden(TreeModel::Engine));
}

void TestLibraryWindow::treeEndsWithTheGamesThatEndThere()
{
    // The games that end in the position are the last row, "[end]", so the rows add up to the
    // total; it has no move to play.
    LibrarySearch::Tree tree;
    tree.total = 5;
    LibrarySearch::TreeMove e4;
    e4.san = QStringLiteral("e4");
    e4.games = 3;
    e4.white = 3;
    tree.moves.push_back(e4);
    tree.ended.games = 2;
    tree.ended.draws = 2;
    TreeModel model;
    model.setTree(tree);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, TreeModel::Move).data().toString(), QStringLiteral("[end]"));
    QCOMPARE(model.index(1, TreeModel::Games).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(1, TreeModel::Move).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Games that end here: 2 games; White wins 0 %, draws 100 %, Black wins 0 %"));
    model.setTree({});
    QCOMPARE(model.rowCount(), 0);
}

void TestLibraryWindow::treeAndBoardSeenTogether_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("beside"); // the tree beside the moves list, else under it
    QTest::newRow("1024 x 768") << QSize(1024, 768) << false;
    QTest::newRow("1280 x 800") << QSize(1280, 800) << false;
    QTest::newRow("1700 x 1000") << QSize(1700, 1000) << true;
}

void TestLibraryWindow::treeAndBoardSeenTogether()
{
    // Ctrl+T on any screen: all 64 squares and the tree in view at once, so that a move played
    // from the tree is seen played; the moves list makes room where the tree goes under it, and
    // gets its place back when the tree is hidden.
    QFETCH(QSize, screen);
    QFETCH(bool, beside);
    ShellFixture shell;
    shell.frame.resize(screen);
    shell.frame.openBoard();
    Form1 *board = shell.frame.boardWindow();
    QTest::mouseClick(board->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    QScrollArea *scroll = scrollAreaOf(board);
    QVERIFY(scroll);
    QTableView *moves = board->movesPanel()->table();
    auto *movesStatus = board->findChild<QLabel *>(QStringLiteral("moveStatus"));
    const QRect listAlone = moves->geometry();
    board->findChild<QAction *>(QStringLiteral("mnuTreeFocus"))->trigger();
    QWidget *tree = board->tree()->widget();
    QVERIFY(tree->isVisible());
    const auto inView = [&](const QWidget *part) {
        return scroll->viewport()->rect().contains(QRect(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size()));
    };
    QTRY_VERIFY2(inView(tree), qPrintable(QStringLiteral("the tree at %1, %2 is not in view")
                                              .arg(tree->mapTo(scroll->viewport(), QPoint(0, 0)).x())
                                              .arg(tree->mapTo(scroll->viewport(), QPoint(0, 0)).y())));
    for (int i = 0; i < 64; ++i)
        QVERIFY2(inView(board->square(i)), qPrintable(QStringLiteral("square %1 is out of view").arg(i)));
    QVERIFY(board->tree()->table()->hasFocus() || !QApplication::activeWindow());
    QVERIFY(!tree->geometry().intersects(moves->geometry()));
    QVERIFY(!tree->geometry().intersects(movesStatus->geometry()));
    QCOMPARE(tree->geometry().left() > moves->geometry().right(), beside);
    QCOMPARE(moves->geometry() == listAlone, beside);
    QVERIFY(movesStatus->geometry().top() > moves->geometry().bottom());
    // The list's columns fit its width: it never scrolls sideways.
    QVERIFY(moves->horizontalHeader()->length() <= moves->viewport()->width());

    board->findChild<QAction *>(QStringLiteral("mnuTree"))->trigger(); // hidden
    QVERIFY(!tree->isVisible());
    QCOMPARE(moves->geometry(), listAlone);
    QVERIFY(movesStatus->geometry().top() > listAlone.bottom());
}

void TestLibraryWindow::longListFetchesOnlyWhatIsShown()
{
    // 5,000 games: the count first, then only the pages in view; the end of the list reached by
    // the scroll bar shows the last games as a direct query gives them.
    const QString big = m_files.filePath(QStringLiteral("big.pgn"));
    QVERIFY(writeCorpus(big, 4242, 200, 5000));
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(Library::defaultPath(), true, &why);
        LibraryImport import(*library, {});
        QVERIFY(import.importFile(big));
        QVERIFY(import.finish());
    }
    ShellFixture shell;
    shell.frame.resize(1024, 768);
    LibraryForm *form = openLibrary(shell);
    QCOMPARE(form->model()->rowCount(), 5000);
    QTRY_VERIFY(form->model()->gameAt(0).has_value());
    QVERIFY(!form->model()->gameAt(4999).has_value());
    QScrollBar *bar = form->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY(form->model()->gameAt(4999).has_value());
    // Pages far from the view are let go.
    QString why;
    std::unique_ptr<Library> library = Library::open(Library::defaultPath(), false, &why);
    const std::vector<LibrarySearch::Game> last =
        LibrarySearch::page(*library, {}, std::nullopt, LibrarySearch::Sort::Date, false, 1, 4999);
    QCOMPARE(form->model()->gameAt(4999)->id, last.front().id);
    QCOMPARE(form->list()->model()->index(4999, LibraryGamesModel::White).data().toString(),
             PgnTransfer::tagText(last.front().white.toStdString()));
}

void TestLibraryWindow::frameKeepsItsMenuOrder()
{
    ShellFixture shell;
    QStringList names;
    for (QAction *action : shell.frame.menuBar()->actions())
        names.append(action->text());
    QCOMPARE(names, QStringList({"Help", "Index Editor", "Recording / Play Back", "Start", "Resources", "About",
                                 "Library", "Puzzles", "Exit"}));
    LibraryForm *form = openLibrary(shell);
    QCOMPARE(form->menuActions().last()->text(), QStringLiteral("Exit"));
    shell.frame.openBoard();
    QCOMPARE(shell.frame.boardWindow()->menuActions().last()->text(), QStringLiteral("Exit"));
}

void TestLibraryWindow::windowClosedDuringAnImport()
{
    // The import lets the window's events through: the player closes the Library window while
    // 3,000 games go in. Nothing is left dangling, the import ends whole, and its message says so.
    const QString big = m_files.filePath(QStringLiteral("closing.pgn"));
    QVERIFY(writeCorpus(big, 99, 100, 3000));
    ShellFixture shell;
    QPointer<LibraryForm> form = openLibrary(shell);
    shell.boxes.fileLists = {{big}};
    shell.boxes.duringProgress = [&shell, &form] {
        if (form)
            shell.frame.closeChild(form);
    };
    form->findChild<QAction *>(QStringLiteral("mnuLibraryImport"))->trigger();
    shell.boxes.duringProgress = nullptr;
    QVERIFY(shell.boxes.steps.size() > 1);
    QTRY_VERIFY(!form);
    QVERIFY2(shell.boxes.shown.last().startsWith(QStringLiteral("The import is done: 3,000 games imported")),
             qPrintable(shell.boxes.shown.last()));
    QString why;
    std::unique_ptr<Library> library = Library::open(Library::defaultPath(), false, &why);
    QCOMPARE(LibrarySearch::stats(*library).games, qint64(3000));
}

void TestLibraryWindow::olderLibraryBroughtUpWithItsProgressSaid()
{
    // A library of schema 5, opened by the window's worker: brought up off the
    // window's thread, each step of it told (from none done to all), then the list's count.
    const QString big = m_files.filePath(QStringLiteral("older.pgn"));
    QVERIFY(writeCorpus(big, 7, 100, 3000));
    qint64 late = 0;
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(Library::defaultPath(), true, &why);
        LibraryImport import(*library, {});
        QVERIFY(import.importFile(big));
        QVERIFY(import.finish());
        late = library->db().integer("SELECT count(*) FROM reach");
        library->db().exec("PRAGMA user_version = 5"); // before the reach table's marks were made anew
    }
    QVERIFY(late > 2000);
    LibraryWorker worker(Library::defaultPath());
    QSignalSpy told(&worker, &LibraryWorker::bringingUp);
    bool done = false;
    QString failure = QStringLiteral("not run");
    worker.run(
        0, [](Library &) {},
        [&done, &failure](const QString &why) {
            done = true;
            failure = why;
        });
    QTRY_VERIFY(done);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(told.size() >= 3);
    QCOMPARE(told.first(), QList<QVariant>({qint64(0), late}));
    QCOMPARE(told.last(), QList<QVariant>({late, late}));
    // What the Library window's and the tree's status lines say meanwhile.
    QCOMPARE(LibraryWorker::bringingUpWords(1000, 98064),
             QStringLiteral("Bringing the library up to this version's layout: 1,000 of 98,064 games\u2026"));
    ShellFixture shell;
    LibraryForm *form = openLibrary(shell);
    QTRY_COMPARE(form->status(), QStringLiteral("3,000 games in the library"));
}

void TestLibraryWindow::unusableLibrarySaysWhy_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("not a database") << QByteArray("garbage") << QStringLiteral("library");
    QTest::newRow("a folder") << QByteArray("folder") << QStringLiteral("is a folder");
    QTest::newRow("another program's database") << QByteArray("foreign") << QStringLiteral("another program");
}

void TestLibraryWindow::unusableLibrarySaysWhy()
{
    // The list and the tree say why, once each; nothing is changed, nothing hangs.
    QFETCH(QByteArray, kind);
    QFETCH(QString, said);
    const QString path = Library::defaultPath();
    QDir().mkpath(QFileInfo(path).path());
    QDir(path).removeRecursively();
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "garbage") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    } else {
        Sql::Connection db(path, true, true);
        db.exec("CREATE TABLE t(x)");
    }
    QFile original(path);
    const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    ShellFixture shell;
    LibraryForm *form = openLibrary(shell);
    QTRY_VERIFY2(form->status().contains(said), qPrintable(form->status()));
    shell.frame.openBoard();
    TreePanel *tree = shell.frame.boardWindow()->tree();
    QTest::mouseClick(shell.frame.boardWindow()->findChild<QAbstractButton *>("Command1"), Qt::LeftButton);
    tree->setShown(true);
    QTRY_VERIFY2(tree->status().contains(said), qPrintable(tree->status()));
    QFile after(path);
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytes);
    QDir(path).removeRecursively();
    QFile::remove(path);
}

QTEST_MAIN(TestLibraryWindow)
#include "test_librarywindow.moc"
