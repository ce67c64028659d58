// "Analyse This Game" in the board window: a listed game entered as an analysis, a move that
// differs from the game's starting a variation, comments and marks from the keyboard, the export
// read back, and the record file and journal untouched throughout; after it, drops are recorded
// as before.
#include "analysisboard/analysisboard.h"
#include "analysisboard/variationmodel.h"
#include "boardwindow.h"
#include "boardwindow/clipboardcommands.h"
#include "boardwindow/squarelabel.h"
#include "chess/gametree.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/pgntransfer.h"
#include "library/library.h"
#include "library/librarysearch.h"
#include "pgnjudges.h"
#include "setupposition/setupdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

int square(const char *name)
{
    return ChessGame::toBoard(chess::parseSquare(name));
}

QString rows(const AnalysisBoard *analysis)
{
    QStringList texts;
    const QAbstractItemModel *model = analysis->list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts.join(u'|');
}

} // namespace

class TestAnalysisBoard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void variationsAndCommentsStayOutOfTheRecordFiles();
    void editsUndoneSavedToTheLibraryAndCopiedToASlot();
    void aPositionSetUpByMouseAndKeys();
    void theLastMoveIsMarked();
    void aGameAgainstTheEngineWaitsForTheAnalysisToEnd();
    void positionsAndGamesPastedAndCopied();
    void pasteAndCopyRoundTripsJudged();
    void badClipboardTextChangesNothing_data();
    void badClipboardTextChangesNothing();

private:
    QTemporaryDir m_data; // the player's data folder, where the library is
};

void TestAnalysisBoard::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
}

void TestAnalysisBoard::variationsAndCommentsStayOutOfTheRecordFiles()
{
    BoardWindow board;
    importGame(board, 0, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *");
    Form1 *form = board.open();
    auto *combo = form->findChild<QComboBox *>("Combo1");
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    form->stepTo(1); // after 1... e5
    const QByteArray record = board.dir.read(QStringLiteral("RF000.dat"));
    const QByteArray journal = board.dir.read(QStringLiteral("LastMove.dat"));

    board.trigger("mnuAnalyseGame");
    AnalysisBoard *analysis = form->analysis();
    QVERIFY(analysis->active());
    QVERIFY(!form->movesTable()->isVisible());
    QVERIFY(analysis->list()->isVisible());
    QCOMPARE(rows(analysis), QStringLiteral("1. e4|1... e5|2. Nf3|2... Nc6|3. Bb5|3... a6"));
    QCOMPARE(analysis->list()->currentIndex().row(), 1);

    // 2. Nc3 instead of the game's 2. Nf3, dragged: a variation, and the board shows it.
    emit form->squareDropped(square("b1"), square("c3"));
    QCOMPARE(rows(analysis), QStringLiteral("1. e4|1... e5|2. Nf3|    ( 2. Nc3|2... Nc6|3. Bb5|3... a6"));
    // The status line adds the opening the board entered, as for any move.
    QVERIFY2(form->status().startsWith(QStringLiteral("2. Nc3: a new variation")), qPrintable(form->status()));
    QCOMPARE(form->square(square("c3"))->shownPicture().left(2), QStringLiteral("NW"));
    // Typed, and refused when it is no legal move.
    form->typeMove(QStringLiteral("Nf6"));
    QVERIFY2(form->status().startsWith(QStringLiteral("2... Nf6")), qPrintable(form->status()));
    form->typeMove(QStringLiteral("Ke3"));
    QCOMPARE(form->status(),
             QStringLiteral("Ke3 names no single move of White here: type it as squares, such as e2e4"));
    emit form->squareDropped(square("e1"), square("e3"));
    QCOMPARE(form->status(), QStringLiteral("e1e3: not a legal move in the analysis"));

    // A comment after Nf6, a mark on it, from the keys.
    board.boxes.texts = {QStringLiteral("solid {and} sound")};
    QTest::keyClick(analysis->list(), Qt::Key_Return);
    QTest::keyClick(analysis->list(), Qt::Key_5);
    QCOMPARE(analysis->list()->currentIndex().data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("in variation, 2... Nf6, interesting move, comment: solid (and) sound"));
    // Left twice to 1... e5, Right to the game's 2. Nf3, Down to the variation's 2. Nc3.
    QTest::keyClick(analysis->list(), Qt::Key_Left);
    QTest::keyClick(analysis->list(), Qt::Key_Left);
    QTest::keyClick(analysis->list(), Qt::Key_Right);
    QCOMPARE(analysis->list()->currentIndex().row(), 2);
    QTest::keyClick(analysis->list(), Qt::Key_Down);
    QCOMPARE(analysis->list()->currentIndex().row(), 3);

    // Exported: the variation and the comment, read back by our own reader as the same tree.
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("analysis.pgn"));
    board.boxes.files = {path};
    board.trigger("mnuExportAnalysis");
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray pgn = written.readAll();
    QVERIFY2(pgn.contains("1. e4 e5 2. Nf3 (2. Nc3 Nf6 $5 {solid (and) sound}) 2... Nc6 3. Bb5 a6 *"), pgn.constData());
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(pgn.toStdString());
    QCOMPARE(games.size(), std::size_t(1));
    QCOMPARE(chess::GameTree::read(games.front()).tree.moveText("*"), analysis->tree()->moveText("*"));

    // Promoted with Shift+Up: the variation is the main line.
    QTest::keyClick(analysis->list(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(analysis->tree()->moveText("*").substr(0, 40), std::string("1. e4 e5 2. Nc3 (2. Nf3 Nc6 3. Bb5 a6) 2"));
    // Down to the game's old line, now the variation; Shift+Delete deletes it whole.
    QTest::keyClick(analysis->list(), Qt::Key_Down);
    QTest::keyClick(analysis->list(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(analysis->tree()->moveText("*"), std::string("1. e4 e5 2. Nc3 Nf6 $5 {solid (and) sound} *\n\n"));

    // Nothing of the analysis reached the record file or the journal.
    QCOMPARE(board.dir.read(QStringLiteral("RF000.dat")), record);
    QCOMPARE(board.dir.read(QStringLiteral("LastMove.dat")), journal);

    // Exit asks first too, and No keeps the window and the analysis.
    QSignalSpy exits(form, &ChildForm::exitRequested);
    board.boxes.answers = {false};
    board.trigger("mnuExit");
    QCOMPARE(exits.size(), 0);
    QVERIFY(analysis->active());
    QCOMPARE(board.boxes.asked.size(), 1);
    board.boxes.asked.clear();

    // Left: asked first, since it holds work not exported; then drops are the Parts' again.
    board.boxes.answers = {true};
    board.trigger("mnuAnalyseGame");
    QVERIFY(!analysis->active());
    QCOMPARE(board.boxes.asked.size(), 1);
    QVERIFY(form->movesTable()->isVisible());
    board.reset();
    const QByteArray journalBefore = board.dir.read(QStringLiteral("LastMove.dat"));
    emit form->squareDropped(square("e2"), square("e4"));
    QVERIFY(board.dir.read(QStringLiteral("LastMove.dat")).size() > journalBefore.size());
}

void TestAnalysisBoard::editsUndoneSavedToTheLibraryAndCopiedToASlot()
{
    BoardWindow board;
    Form1 *form = board.open();
    QGuiApplication::clipboard()->setText(QStringLiteral("[White \"Ames\"]\n[Black \"Bose\"]\n\n1. e4 e5 2. Nf3 *\n"));
    board.trigger("mnuPaste");
    board.trigger("mnuAnalyseGame");
    AnalysisBoard *analysis = form->analysis();
    QVERIFY(analysis->active());
    const auto game = [&] { return analysis->tree()->moveText("*"); };
    const auto libraryGames = [] {
        QString why;
        const std::unique_ptr<Library> library = Library::open(Library::defaultPath(), false, &why);
        std::vector<LibrarySearch::Whole> games;
        for (qint64 id = 1; library && id < 10; ++id)
            if (std::optional<LibrarySearch::Whole> whole = LibrarySearch::whole(*library, id))
                games.push_back(*whole);
        return games;
    };

    // Undo takes back each edit in turn, and says when there is none.
    analysis->goTo(analysis->tree()->mainLine()[1]);
    form->typeMove(QStringLiteral("Nc3"));
    board.boxes.texts = {QStringLiteral("quieter")};
    QTest::keyClick(analysis->list(), Qt::Key_Return);
    QTest::keyClick(analysis->list(), Qt::Key_1, Qt::AltModifier); // the first position mark: =
    QCOMPARE(game(), std::string("1. e4 e5 2. Nf3 (2. Nc3 $10 {quieter}) *\n\n"));
    board.trigger("mnuUndoAnalysis");
    QCOMPARE(game(), std::string("1. e4 e5 2. Nf3 (2. Nc3 {quieter}) *\n\n"));
    board.trigger("mnuUndoAnalysis");
    board.trigger("mnuUndoAnalysis");
    QCOMPARE(game(), std::string("1. e4 e5 2. Nf3 *\n\n"));
    QCOMPARE(analysis->current(), analysis->tree()->mainLine()[1]);
    QVERIFY(!form->findChild<QAction *>(QStringLiteral("mnuUndoAnalysis"))->isEnabled());

    // A game from elsewhere is added to the library, with its variation and comment.
    form->typeMove(QStringLiteral("Nc3"));
    board.boxes.texts = {QStringLiteral("quieter")};
    QTest::keyClick(analysis->list(), Qt::Key_Return);
    board.trigger("mnuSaveAnalysis");
    QTRY_COMPARE(form->status(), QStringLiteral("The analysis is saved in the library as a new game"));
    std::vector<LibrarySearch::Whole> games = libraryGames();
    QCOMPARE(games.size(), std::size_t(1));
    QCOMPARE(LibrarySearch::pgnOf(games[0]).substr(LibrarySearch::pgnOf(games[0]).find("\n\n1.")),
             std::string("\n\n1. e4 e5 2. Nf3 (2. Nc3 {quieter}) *\n\n"));
    // Saved: leaving asks nothing.
    QVERIFY(!analysis->unkept());

    // Saved again after a comment: in place, the same game.
    QTest::keyClick(analysis->list(), Qt::Key_Left);
    board.boxes.texts = {QStringLiteral("open")};
    QTest::keyClick(analysis->list(), Qt::Key_Return);
    board.trigger("mnuSaveAnalysis");
    QTRY_COMPARE(form->status(), QStringLiteral("The analysis is saved in the library"));
    games = libraryGames();
    QCOMPARE(games.size(), std::size_t(1));
    QVERIFY2(games[0].annotated.find("e5 {open}") != std::string::npos, games[0].annotated.c_str());

    // The variation promoted: another main line is another game, added beside the first, which
    // stays as it was.
    QTest::keyClick(analysis->list(), Qt::Key_Right);
    QTest::keyClick(analysis->list(), Qt::Key_Down);
    QTest::keyClick(analysis->list(), Qt::Key_Up, Qt::ShiftModifier);
    board.trigger("mnuSaveAnalysis");
    QTRY_VERIFY2(form->status().startsWith(QStringLiteral("The analysis's main line differs")),
                 qPrintable(form->status()));
    games = libraryGames();
    QCOMPARE(games.size(), std::size_t(2));
    QCOMPARE(games[0].moves.size(), std::size_t(3));
    QCOMPARE(chess::Position().san(games[1].moves[0]), std::string("e4"));
    QVERIFY2(games[1].annotated.find("2. Nc3 {quieter} (2. Nf3)") != std::string::npos, games[1].annotated.c_str());

    // A library game opened while the analysis holds unsaved edits: asked, and No keeps it.
    QTest::keyClick(analysis->list(), Qt::Key_2);
    board.boxes.answers = {false};
    form->showLibraryGame(1, games[0]);
    QVERIFY(analysis->active());
    QCOMPARE(form->status(), QStringLiteral("The analysis goes on: the library's game was not opened"));

    // The main line copied to a slot, after the player agrees that the rest stays behind.
    board.boxes.answers = {true};
    board.boxes.picks = {7};
    board.boxes.texts = {QStringLiteral("Ames v Bose")};
    board.trigger("mnuCopyAnalysis");
    QVERIFY2(form->status().startsWith(QStringLiteral("The analysis's main line (3 moves) was copied")),
             qPrintable(form->status()));
    QByteArray records;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), games[1].moves))
        records += MoveRecords::formatRecord(record);
    QCOMPARE(board.dir.read(QStringLiteral("RF007.dat")), records);
}

void TestAnalysisBoard::aPositionSetUpByMouseAndKeys()
{
    BoardWindow board;
    Form1 *form = board.open();
    board.reset();
    board.trigger("mnuSetUpPosition");
    auto *dialog = form->window()->findChild<SetUpDialog *>();
    QVERIFY(dialog);
    SetUpBoard *men = dialog->board();
    QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    // Opened on the board's position.
    QCOMPARE(dialog->fenField()->text(), QString::fromStdString(chess::Position().fen()));
    QVERIFY(ok->isEnabled());

    dialog->findChild<QPushButton *>(QStringLiteral("setUpClear"))->click();
    QCOMPARE(dialog->fenField()->text(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
    QCOMPARE(dialog->problem(), QStringLiteral("A position needs one king of each side"));
    QVERIFY(!ok->isEnabled());

    // The kings by keys: the cursor starts on e4, and the arrows go as the board is drawn, Yellow
    // below: up is towards White's first rank.
    men->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(men, Qt::Key_Up);
    QTest::keyClicks(men, QStringLiteral("K"));
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(men, Qt::Key_Down);
    QTest::keyClicks(men, QStringLiteral("k"));
    QCOMPARE(men->accessibleDescription(), QStringLiteral("e8: Yellow King"));
    // A rook dragged from the palette to a1, another to h1.
    for (const int target : {0, 7}) {
        QTest::mousePress(men, Qt::LeftButton, {}, men->paletteRect(2).center());
        QTest::mouseMove(men, men->squareRect(target).center());
        QTest::mouseRelease(men, Qt::LeftButton, {}, men->squareRect(target).center());
    }
    QCOMPARE(dialog->fenField()->text(), QStringLiteral("4k3/8/8/8/8/8/8/R3K2R w - - 0 1"));
    QVERIFY(ok->isEnabled());

    // A right that fits, then one whose rook has left.
    dialog->findChild<QCheckBox *>(QStringLiteral("setUpCastlingQ"))->setChecked(true);
    QVERIFY(ok->isEnabled());
    QTest::mousePress(men, Qt::LeftButton, {}, men->squareRect(7).center());
    QTest::mouseMove(men, men->squareRect(15).center());
    QTest::mouseRelease(men, Qt::LeftButton, {}, men->squareRect(15).center());
    dialog->findChild<QCheckBox *>(QStringLiteral("setUpCastlingK"))->setChecked(true);
    QCOMPARE(dialog->fenField()->text(), QStringLiteral("4k3/8/8/8/8/8/7R/R3K3 w KQ - 0 1"));
    QCOMPARE(dialog->problem(),
             QStringLiteral("White cannot castle on the king's side: its king or that rook is not at home"));
    QVERIFY(!ok->isEnabled());
    // Dragged off the board: taken away; and the right unticked.
    QTest::mousePress(men, Qt::LeftButton, {}, men->squareRect(15).center());
    QTest::mouseMove(men, QPoint(men->width() - 2, men->height() - 2));
    QTest::mouseRelease(men, Qt::LeftButton, {}, QPoint(men->width() - 2, men->height() - 2));
    dialog->findChild<QCheckBox *>(QStringLiteral("setUpCastlingK"))->setChecked(false);
    QCOMPARE(dialog->fenField()->text(), QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));

    // The FEN typed: the controls follow it; a pawn on the last rank is refused with its reason.
    dialog->fenField()->clear();
    QTest::keyClicks(dialog->fenField(), QStringLiteral("4k2P/8/8/8/8/8/8/4K3 b - - 0 40"));
    QCOMPARE(dialog->problem(), QStringLiteral("A pawn stands on the first or last rank"));
    dialog->fenField()->clear();
    QTest::keyClicks(dialog->fenField(), QStringLiteral("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 40"));
    QCOMPARE(dialog->problem(), QString());
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("setUpEnPassant"))->text(), QStringLiteral("e3"));
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("setUpMoveNumber"))->value(), 40);

    // OK: the board shows it as a game's start, and the analysis starts from it whole.
    ok->click();
    QVERIFY2(form->status().startsWith(QStringLiteral("Position set up: Yellow to move")), qPrintable(form->status()));
    QCOMPARE(form->square(square("e4"))->shownPicture().left(2), QStringLiteral("PW"));
    QCOMPARE(form->square(square("d4"))->shownPicture().left(2), QStringLiteral("PY"));
    board.trigger("mnuAnalyseGame");
    QVERIFY(form->analysis()->active());
    QCOMPARE(form->analysis()->tree()->start().fen(), std::string("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 40"));
    form->typeMove(QStringLiteral("dxe3"));
    QVERIFY2(form->status().startsWith(QStringLiteral("40... dxe3")), qPrintable(form->status()));

    // A pawn dragged to the last rank in an analysis: the piece is asked; no choice, no move.
    QGuiApplication::clipboard()->setText(QStringLiteral("4k3/P7/8/8/8/8/8/4K3 w - - 0 50"));
    board.boxes.answers = {true};
    board.trigger("mnuAnalyseGame"); // leaves the analysis of the set-up position
    board.trigger("mnuPaste");
    board.trigger("mnuAnalyseGame");
    board.boxes.picks = {-1};
    emit form->squareDropped(square("a7"), square("a8"));
    QCOMPARE(form->status(), QStringLiteral("a7a8: not played, no piece was chosen"));
    QCOMPARE(form->analysis()->tree()->size(), std::size_t(0));
    board.boxes.picks = {3};
    emit form->squareDropped(square("a7"), square("a8"));
    QVERIFY2(form->status().startsWith(QStringLiteral("50. a8=N")), qPrintable(form->status()));
    QCOMPARE(board.boxes.offered, (QStringList{"Queen", "Rook", "Bishop", "Knight"}));
}

void TestAnalysisBoard::theLastMoveIsMarked()
{
    BoardWindow board;
    Form1 *form = board.open();
    board.reset();
#define MARKED(from, to) QTRY_COMPARE(form->lastMoveMarked(), std::make_pair(from, to))
    // Each move its own turn of the event loop, as a player's are: what changes in one turn is
    // one change of the board.
    const auto play = [form](const char *move) {
        form->typeMove(QString::fromLatin1(move));
        QCoreApplication::processEvents();
    };
    QCoreApplication::processEvents();
    QCOMPARE(form->lastMoveMarked(), std::make_pair(-1, -1));
    // Dropped, typed, taken en passant (the pawn's own squares, not the taken pawn's), castled
    // (the king's squares).
    emit form->squareDropped(square("e2"), square("e4"));
    MARKED(square("e2"), square("e4"));
    for (const char *move : {"a6", "e5", "d5"})
        play(move);
    MARKED(square("d7"), square("d5"));
    play("exd6");
    MARKED(square("e5"), square("d6"));
    for (const char *move : {"a5", "Nf3", "a4", "Bc4", "a3", "O-O"})
        play(move);
    MARKED(square("e1"), square("g1"));
    // A reset clears the marks.
    board.reset();
    MARKED(-1, -1);

    // Stepping through a listed game: each step marks its own move, backwards too.
    importGame(board, 0, "1. e4 e5 2. Nf3 Nc6 *");
    auto *combo = form->findChild<QComboBox *>("Combo1");
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    form->stepTo(2);
    MARKED(square("g1"), square("f3"));
    form->stepTo(1);
    MARKED(square("e7"), square("e5"));
    form->stepTo(-1);
    MARKED(-1, -1);
    // In an analysis, as it steps.
    form->stepTo(3);
    board.trigger("mnuAnalyseGame");
    QTest::keyClick(form->analysis()->list(), Qt::Key_Left);
    MARKED(square("g1"), square("f3"));
}

void TestAnalysisBoard::aGameAgainstTheEngineWaitsForTheAnalysisToEnd()
{
    BoardWindow board;
    Form1 *form = board.open();
    board.reset();
    // Nothing listed: the board's own position is analysed.
    board.trigger("mnuAnalyseGame");
    QVERIFY(form->analysis()->active());
    QCOMPARE(form->analysis()->tree()->start().fen(), chess::Position().fen());
    // Staying in the analysis (No to leaving it) keeps the game from starting.
    emit form->squareDropped(square("d2"), square("d4"));
    board.boxes.answers = {false};
    PlayDialog::Choice choice;
    choice.settings.engine = QStringLiteral(KNIGHTQUILL_FAKE_UCI);
    QVERIFY(!form->play()->startGame(choice));
    QVERIFY(form->analysis()->active());
    QVERIFY(!form->play()->game()->playing());
}

void TestAnalysisBoard::positionsAndGamesPastedAndCopied()
{
    BoardWindow board;
    Form1 *form = board.open();
    QClipboard *clipboard = QGuiApplication::clipboard();

    // A FEN: the board shows it, nothing is written, and it copies back the same.
    const QString fen = QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    clipboard->setText(QStringLiteral("  ") + fen + QStringLiteral("\n"));
    board.trigger("mnuPaste");
    QVERIFY2(form->status().startsWith(QStringLiteral("Position pasted: White to move")), qPrintable(form->status()));
    QCOMPARE(form->square(square("f3"))->shownPicture().left(2), QStringLiteral("NW"));
    QVERIFY(!board.dir.exists(QStringLiteral("LastMove.dat")) ||
            board.dir.read(QStringLiteral("LastMove.dat")).isEmpty());
    clipboard->clear();
    board.trigger("mnuCopyFen");
    QCOMPARE(clipboard->text(), QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1"));

    // A game with a variation and a comment: listed, analysed with them, copied as PGN.
    clipboard->setText(
        QStringLiteral("[White \"Anand\"]\n[Black \"Carlsen\"]\n\n1. e4 c5 (1... e5 {classical}) 2. Nf3 *\n"));
    board.trigger("mnuPaste");
    QVERIFY2(form->status().startsWith(QStringLiteral("Anand - Carlsen")), qPrintable(form->status()));
    QCOMPARE(form->moves().size(), 3);
    board.trigger("mnuAnalyseGame");
    QCOMPARE(rows(form->analysis()), QStringLiteral("1. e4|1... c5|    ( 1... e5 {classical}|2. Nf3"));
    board.trigger("mnuCopyPgn");
    QVERIFY2(clipboard->text().contains(QStringLiteral("1. e4 c5 (1... e5 {classical}) 2. Nf3 *")),
             qPrintable(clipboard->text()));
    // While the analysis is on, nothing is pasted over it.
    board.trigger("mnuPaste");
    QCOMPARE(form->status(), QStringLiteral("Not pasted: an analysis is on (Ctrl+J ends it)"));

    // Several games: the player chooses one.
    board.boxes.answers = {true};
    board.trigger("mnuAnalyseGame");
    QVERIFY(!form->analysis()->active());
    board.boxes.picks = {1};
    clipboard->setText(QStringLiteral("[Event \"One\"]\n\n1. d4 *\n\n[Event \"Two\"]\n\n1. c4 e5 *\n"));
    board.trigger("mnuPaste");
    QCOMPARE(board.boxes.offered.size(), 2);
    QCOMPARE(form->moves().size(), 2);
}

void TestAnalysisBoard::pasteAndCopyRoundTripsJudged()
{
    BoardWindow board;
    Form1 *form = board.open();
    QClipboard *clipboard = QGuiApplication::clipboard();

    // A FEN with what the squares cannot show (castling on one side, en passant, the counters):
    // analysed, it copies back whole.
    const QString fen = QStringLiteral("rnbqkbnr/ppp1pppp/8/8/3pP3/5N2/PPPP1PPP/RNBQKB1R b Qkq e3 0 3");
    clipboard->setText(fen);
    board.trigger("mnuPaste");
    board.trigger("mnuAnalyseGame");
    board.trigger("mnuCopyFen");
    QCOMPARE(clipboard->text(), fen);

    // From that position, a line with a variation, comments and marks, copied as PGN: pgn-extract
    // reads every move of it with nothing to say, chess.js loads its main line strictly, and the
    // copy pasted again is the same analysis.
    form->typeMove(QStringLiteral("dxe3"));
    form->typeMove(QStringLiteral("dxe3"));
    form->analysis()->goTo(form->analysis()->tree()->mainLine()[0]);
    form->typeMove(QStringLiteral("fxe3"));
    board.boxes.texts = {QStringLiteral("towards the centre, \"by the book\"")};
    QTest::keyClick(form->analysis()->list(), Qt::Key_Return);
    QTest::keyClick(form->analysis()->list(), Qt::Key_3);
    QTest::keyClick(form->analysis()->list(), Qt::Key_4, Qt::AltModifier);
    const std::string analysed = form->analysis()->tree()->moveText("*");
    QVERIFY2(analysed == "3... dxe3 4. dxe3 (4. fxe3 $3 $15 {towards the centre, \"by the book\"}) *\n\n",
             analysed.c_str());
    board.trigger("mnuCopyPgn");
    const QString copied = clipboard->text();
    QVERIFY2(copied.contains(QStringLiteral("[FEN \"%1\"]").arg(fen)), qPrintable(copied));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copied.pgn"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(copied.toUtf8());
    file.close();
    const PgnJudges::Extracted extracted = PgnJudges::pgnExtract(path);
    QVERIFY(extracted.ran);
    QCOMPARE(extracted.log, QString());
    QVERIFY2(extracted.kept.contains(QStringLiteral("(4. fxe3")), qPrintable(extracted.kept));
    const QJsonObject judged = PgnJudges::chessJs(path);
    QCOMPARE(judged.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(judged.value(QStringLiteral("plies")).toInt(), 2);
    const chess::Position end = form->analysis()->tree()->position(form->analysis()->tree()->mainLine().back());
    QCOMPARE(judged.value(QStringLiteral("fen")).toString(), QString::fromStdString(end.fen()));

    board.boxes.answers = {true};
    board.trigger("mnuAnalyseGame");
    clipboard->setText(copied);
    board.trigger("mnuPaste");
    board.trigger("mnuAnalyseGame");
    QCOMPARE(form->analysis()->tree()->moveText("*"), analysed);
    QCOMPARE(form->analysis()->tree()->start().fen(), fen.toStdString());
}

void TestAnalysisBoard::badClipboardTextChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("empty") << QString() << "Not pasted: the clipboard holds no text";
    QTest::newRow("no king of Black")
        << "8/8/8/8/8/8/8/K7 w - - 0 1"
        << "Not pasted: a position needs one king of each side (8/8/8/8/8/8/8/K7 w - - 0 1)";
    QTest::newRow("binary") << QStringLiteral("PK\x03\x04abc")
                            << "Not pasted: the clipboard holds control characters, not a position or a game";
    QTest::newRow("an escape in the text")
        << QStringLiteral("1. e4 \x1b[31m e5")
        << "Not pasted: the clipboard holds control characters, not a position or a game";
    QTest::newRow("too long")
        << QString(ClipboardCommands::maxPasteBytes + 1, u'e')
        << "Not pasted: the clipboard holds 1048577 characters; a position or a game is read up to 1048576";
    QTest::newRow("prose") << "see you at the club on Tuesday"
                           << "Not pasted: move 1. see: not a legal move here";
    QTest::newRow("an illegal move") << "1. e4 e5 2. Ke3 *"
                                     << "Not pasted: move 2. Ke3: not a legal move here";
}

void TestAnalysisBoard::badClipboardTextChangesNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    BoardWindow board;
    Form1 *form = board.open();
    board.reset();
    const QString before = form->square(square("e2"))->shownPicture();
    QGuiApplication::clipboard()->setText(text);
    board.trigger("mnuPaste");
    QCOMPARE(form->status(), said);
    QCOMPARE(form->square(square("e2"))->shownPicture(), before);
    QCOMPARE(form->moves().size(), 0);
}

QTEST_MAIN(TestAnalysisBoard)
#include "test_analysisboard.moc"
