/*
 * Checks the pictures and animations made from a game, and the piece pictures they are drawn with.
 * Most tests drive a board window: they queue the answers to the dialogs, trigger a menu entry,
 * then read the saved file back and compare it with the window or with a freshly drawn board. The
 * answers must be queued before the trigger, since the dialogs take them while the menu entry
 * runs. Colours are compared with a tolerance, because scaling, JPEG and the GIF palette all shift
 * them slightly. The remaining tests ask the picture cache directly for images at several screen
 * ratios and check their sizes.
 */
#include "pictures/boardimage.h"
#include "boardwindow/form1.h"
#include "pictures/gif.h"
#include "pictures/picturecache.h"
#include "boardwindow/squarelabel.h"
#include "boardwindow.h"
#include "gamefiles/movelist.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/appcontext.h"
#include "storage/userfolder.h"
#include "testfolder.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// A board window over a folder whose game 003 is Scholar's mate (seven records).
struct Pictures : BoardWindow {
    Pictures() : BoardWindow("000\r\n001\r\n002\r\n003Scholar\r\n")
    {
        const QByteArray pgn = fixture(QStringLiteral("pgn/special-moves.pgn"));
        // The view borrows the bytes of pgn, so pgn has to outlive the reading.
        const auto games = chess::pgn::readGames(std::string_view(pgn.constData(), static_cast<size_t>(pgn.size())));
        QString error;
        // The third game of the fixture becomes game 003. A failure ends the whole run with
        // qFatal, because a failed QVERIFY would only leave the constructor and let the test go on
        // without its game.
        if (PgnTransfer::importGame(context.folder, games.at(2), 3, 3, &error) != PgnTransfer::Imported::Whole)
            qFatal("import: %s", qPrintable(error));
    }
    Form1 *open() { return BoardWindow::open(); }
    // Takes a position counted from 0 and presses Down once more than that, because the first
    // press goes from no selection to entry 0. Position 3 takes four presses and reaches
    // 003Scholar. It works only while nothing is chosen yet; a second call would move on from the
    // current entry.
    void chooseGame(int position)
    {
        auto *combo = form->findChild<QComboBox *>("Combo1");
        combo->setFocus();
        for (int i = 0; i <= position; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }
};

// The largest difference in any one channel, ignoring alpha: (200, 30, 40) and (190, 34, 40) are
// 10 apart.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The centre of board square i in a picture drawn with the given options.
QPoint centreOf(int i, const BoardImage::Options &options)
{
    // The border grows with the picture but is at least one pixel wide: 1072 / 400 gives 2.
    const int line = options.border ? std::max(1, options.size / 400) : 0;
    // With coordinates the side is divided into 8.32 squares, the extra 0.32 being the strip for
    // the labels. At 536 pixels without a border a square is about 64.42 wide and the strip below
    // is 536 - 515 = 21.
    const double square = (options.size - 2 * line) / (options.coordinates ? 8.32 : 8.0);
    const int margin = options.size - 2 * line - qRound(8 * square);
    // Turning the board by half a turn swaps square 0 with 63, 1 with 62 and so on.
    const int place = options.flipped ? 63 - i : i;
    // The strip lies at the left and the bottom, so only x is shifted by it. Rows count upwards
    // from the bottom while y grows downwards: square 0 at 536 pixels has its centre at (53, 483).
    return QPoint(qRound(line + margin + (place % 8 + 0.5) * square), qRound(line + (7 - place / 8 + 0.5) * square));
}

// Frames of a GIF against the pictures they were made from: a palette of 256 colours moves a
// colour a little, never a square's look.
void compareQuantized(const QImage &gifFrame, const QImage &drawn, const char *what)
{
    // Sizes come first so that the loop reads inside both images. A failure here returns from this
    // helper only, not from the test calling it.
    QCOMPARE(gifFrame.size(), drawn.size());
    qint64 far = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            far += distance(gifFrame.pixel(x, y), drawn.pixel(x, y)) > 16;
    // For 536 by 536 pixels, 287,296 in all, up to 1,436 may differ by more than 16.
    QVERIFY2(far * 200 < qint64(drawn.width()) * drawn.height(), // fewer than half a percent
             qPrintable(QStringLiteral("%1: %2 pixels differ").arg(QLatin1String(what)).arg(far)));
}

} // namespace

// Every test makes its own folder, so the order does not matter. A slot ending in _data fills a
// table, and the test of the same name runs once for each row.
class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void boardPictureMatchesTheWindow_data();
    void boardPictureMatchesTheWindow();
    void animationHoldsAFramePerRecord();
    void animationHoldsAFramePerChessMove();
    void animationOfADamagedGameStopsAtTheDamage();
    void hugePicturesAreDecodedAtTheDrawnSize();
    void animationCanBeCancelled();
    void animationNeedsAChosenGame();
    void picturesForTheScreensRatio_data();
    void picturesForTheScreensRatio();
    void playersOwnPictureIsKeptOnLargeScreens();
};

void TestPictures::boardPictureMatchesTheWindow_data()
{
    QTest::addColumn<bool>("flipped");
    QTest::addColumn<bool>("coordinates");
    QTest::addColumn<int>("choice"); // of the sizes offered: 0 the screen's, 1 twice, 4 twice with a border
    QTest::newRow("as shown") << false << true << 0;
    QTest::newRow("flipped") << true << true << 0;
    QTest::newRow("no coordinates, twice as large") << false << false << 1;
    QTest::newRow("flipped, twice as large, border") << true << true << 4;
}

void TestPictures::boardPictureMatchesTheWindow()
{
    QFETCH(bool, flipped);
    QFETCH(bool, coordinates);
    QFETCH(int, choice);
    Pictures p;
    Form1 *form = p.open();
    form->setFlipped(flipped);
    form->setCoordinatesShown(coordinates);
    p.chooseGame(3);
    form->stepTo(3);                                             // after 2... Nc6: pieces of both sides away from home
    const QString out = p.dir.filePath(QStringLiteral("board")); // the suffix is added
    p.boxes.picks = {choice};
    p.boxes.files = {out};
    p.trigger("mnuSavePicture");
    // The choice holds two things: its remainder by 3 gives the scale, and 3 or more adds a
    // border. Choice 4 is therefore 536 * 2 = 1072 pixels with a border.
    const int size = 536 * (choice % 3 + 1);
    QCOMPARE(p.boxes.offered.value(choice).left(QString::number(size).size()), QString::number(size));
    QCOMPARE(p.boxes.shown.last(),
             QStringLiteral("The board picture was saved to %1.png (%2 \u00d7 %2 pixels).").arg(out).arg(size));
    const QImage picture(out + QStringLiteral(".png"));
    QCOMPARE(picture.size(), QSize(size, size));

    // Each square's centre as the window shows it.
    const QImage window = form->grab().toImage();
    BoardImage::Options options{size, flipped, coordinates, choice >= 3};
    // The mean of a patch around each centre: the two are scaled differently, pixel for pixel.
    const auto patch = [](const QImage &image, QPoint centre, int radius) {
        // A radius of 6 averages 13 by 13 = 169 pixels. The sums stay small enough for int even at
        // radius 12.
        int r = 0, g = 0, b = 0, n = 0;
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x, ++n) {
                const QRgb c = image.pixel(centre + QPoint(x, y));
                r += qRed(c), g += qGreen(c), b += qBlue(c);
            }
        return qRgb(r / n, g / n, b / n);
    };
    // The patch grows with the picture, so both patches cover about the same part of a square.
    const int scale = choice % 3 + 1;
    // Both sides are asked for the same board square, the window by where its label lies and the
    // picture by calculation. A flip applied in only one of them would therefore show as wrong
    // colours.
    for (int i = 0; i < 64; ++i) {
        const QPoint shown = form->square(i)->geometry().center();
        const QRgb expected = patch(window, shown, 6), drawn = patch(picture, centreOf(i, options), 6 * scale);
        QVERIFY2(
            distance(expected, drawn) <= 24,
            qPrintable(
                QStringLiteral("square %1: %2 in the window, %3 drawn").arg(i).arg(expected, 0, 16).arg(drawn, 0, 16)));
    }
    // The corner pixel belongs to the border and is not scaled from anything, so its colour must
    // match exactly.
    if (choice >= 3)
        QCOMPARE(distance(picture.pixel(0, 0), qRgb(32, 32, 32)), 0);
}

void TestPictures::animationHoldsAFramePerRecord()
{
    Pictures p;
    p.open();
    p.chooseGame(3);
    const QString out = p.dir.filePath(QStringLiteral("game.gif"));
    // The first pick answers the size question, the second the delay.
    p.boxes.picks = {0, 5}; // the screen's size; half a second
    p.boxes.files = {out};
    p.trigger("mnuSaveAnimation");
    QCOMPARE(p.boxes.shown.last(), QStringLiteral("The animation of RF003.dat was saved to %1 (7 moves).").arg(out));

    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Gif::Decoded gif = Gif::decode(bytes);
    QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
    QCOMPARE(gif.frames.size(), 8); // the start, then one per record
    // GIF delays are in hundredths of a second: 50 is the chosen half second, and the final
    // position is held for two seconds.
    QCOMPARE(gif.delays, (QList<int>{50, 50, 50, 50, 50, 50, 50, 200}));
    // In a GIF, a loop count of 0 means repeating without end.
    QCOMPARE(gif.loops, 0);
    // Frame k is the board after k records, drawn at the same size.
    BoardImage::Painter painter(p.context.folder);
    for (int k = 0; k < 8; ++k) {
        // Replays the game from its file up to record k and keeps just that position, so each
        // frame is checked against a board reached separately from the animation.
        const BoardImage::Game game = BoardImage::playGame(p.context.folder, QStringLiteral("RF003.dat"), k);
        QCOMPARE(game.records, k);
        QCOMPARE(game.positions.size(), 1);
        compareQuantized(gif.frames[k], painter.draw(game.positions[0], BoardImage::Options{}),
                         qPrintable(QStringLiteral("frame %1").arg(k)));
    }
    // Only what changed is written again: far less than eight whole boards.
    QVERIFY2(bytes.size() < 3 * Gif::encode({gif.frames[0]}, {100}, nullptr).size(),
             qPrintable(QString::number(bytes.size())));
}

void TestPictures::animationHoldsAFramePerChessMove()
{
    // Castling, en passant and promotions: a move of two records is one frame.
    Pictures p;
    const QByteArray pgn = fixture(QStringLiteral("pgn/special-moves.pgn"));
    const auto games = chess::pgn::readGames(std::string_view(pgn.constData(), static_cast<size_t>(pgn.size())));
    QString error;
    QCOMPARE(PgnTransfer::importGame(p.context.folder, games.at(0), 1, 4, &error), PgnTransfer::Imported::Whole);
    // The number of moves comes from the PGN game itself, not from the record file, so it checks
    // the grouping of records independently.
    const size_t moves = chess::pgn::play(games.at(0)).moves.size();
    const QString file = QStringLiteral("RF004.dat");
    const PgnTransfer::RecordFile read = PgnTransfer::readRecordFile(p.context.folder, file);
    // Without a move that takes two records, one frame per record and one per move would look the
    // same.
    QVERIFY(read.records.size() > qsizetype(moves)); // more records than moves

    BoardImage::Options small;
    small.size = 200;
    const BoardImage::Animation animation = BoardImage::animate(p.context.folder, file, small, 0.5);
    const Gif::Decoded gif = Gif::decode(animation.gif);
    QCOMPARE(gif.frames.size(), qsizetype(moves + 1));
    const MoveList::List list = MoveList::build(read.records);
    BoardImage::Painter painter(p.context.folder);
    for (qsizetype k = 0; k <= list.entries.size(); ++k) {
        // The number of records to replay for frame k: those before the first move for frame 0,
        // otherwise up to the end of move k. A move of two records raises it by two, so the
        // position between them is never compared.
        const int records = k == 0 ? list.startRecords : list.entries[k - 1].recordEnd;
        const BoardImage::Game game = BoardImage::playGame(p.context.folder, file, records);
        compareQuantized(gif.frames[k], painter.draw(game.positions[0], small),
                         qPrintable(QStringLiteral("frame %1").arg(k)));
    }
}

void TestPictures::animationCanBeCancelled()
{
    Pictures p;
    p.open();
    p.chooseGame(3);
    const QString out = p.dir.filePath(QStringLiteral("game.gif"));
    p.boxes.cancelAt = 5;
    p.boxes.picks = {0, 5};
    p.boxes.files = {out};
    p.trigger("mnuSaveAnimation");
    QCOMPARE(p.boxes.shown.last(), QStringLiteral("The animation of RF003.dat was cancelled; no file was written."));
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(p.dir.path(), QFileInfo(out).absolutePath());
    // Looks for hidden files too, so a partly written .new file left behind by the cancelled run
    // would be found.
    QVERIFY(QDir(p.dir.path()).entryList({QStringLiteral("*.new")}, QDir::Hidden | QDir::Files).isEmpty());

    // Not cancelled, every frame is told twice: eight frames, sixteen steps.
    p.boxes.cancelAt = -1;
    // Drops the steps noted during the cancelled run, so that the count below belongs to the
    // second run alone.
    p.boxes.steps.clear();
    p.boxes.picks = {0, 5};
    p.boxes.files = {out};
    p.trigger("mnuSaveAnimation");
    QCOMPARE(p.boxes.steps.size(), 16);
    // Steps are counted from 0, so the last of sixteen is 15.
    QCOMPARE(p.boxes.steps.last(), qMakePair(15, 16));
    QVERIFY(QFileInfo::exists(out));
}

void TestPictures::hugePicturesAreDecodedAtTheDrawnSize()
{
    // A player's photograph of 3,000 by 2,000 pixels for a pawn: decoded no larger than drawn.
    TestFolder dir(false);
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 40));
    QVERIFY(photo.save(dir.filePath(QStringLiteral("PYU.jpg")), "JPG"));
    // A picture smaller than its square is kept as it is.
    QVERIFY(photo.scaled(40, 30).save(dir.filePath(QStringLiteral("PWU.jpg")), "JPG"));
    const ProgramFolder folder(dir.path());
    PictureCache cache(folder);
    QCOMPARE(cache.image(QStringLiteral("PWU.jpg"), 3).size(), QSize(40, 30));
    // The edge is 67 times the ratio rounded up to a whole number, so 2.5 gives 201, with a limit
    // of 512 where 40 would ask for 2680. The height keeps the proportions in whole pixels: 67
    // gives 44.
    for (const auto &[ratio, edge] : QList<QPair<qreal, int>>{{1, 67}, {2, 134}, {2.5, 201}, {40, 512}}) {
        const QImage image = cache.image(QStringLiteral("pyu.JPG"), ratio);
        QCOMPARE(image.size(), QSize(edge, edge * 2 / 3));
        // JPEG does not keep colours exactly, so red may be up to 15 away from 200.
        QVERIFY(qAbs(QColor(image.pixel(5, 5)).red() - 200) < 16);
    }
}

void TestPictures::animationOfADamagedGameStopsAtTheDamage()
{
    Pictures p;
    const QByteArray game = p.dir.read(QStringLiteral("RF003.dat"));
    qsizetype end = 0; // after the third record's tenth line
    // A record takes ten lines, so thirty line ends lead to the start of the fourth record.
    for (int line = 0; line < 30; ++line)
        end = game.indexOf('\n', end) + 1;
    // Three whole records stay, followed by a line that is not a number where the fourth should
    // begin. The file is changed before the window opens and reads it.
    p.dir.write(QStringLiteral("RF003.dat"), game.left(end) + " 99x \r\n");
    p.open();
    p.chooseGame(3);
    const QString out = p.dir.filePath(QStringLiteral("cut.gif"));
    p.boxes.picks = {0, 10};
    p.boxes.files = {out};
    p.trigger("mnuSaveAnimation");
    QCOMPARE(p.boxes.shown.last(),
             QStringLiteral("The animation of RF003.dat was saved to %1 (3 moves).\r\n\r\nThe game file RF003.dat is "
                            "damaged at move 4. The animation shows the moves before it.")
                 .arg(out));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Gif::Decoded gif = Gif::decode(file.readAll());
    // The starting position and the three moves before the damage.
    QCOMPARE(gif.frames.size(), 4);
    QCOMPARE(gif.delays.last(), 300); // three times the delay, held at the end
}

void TestPictures::animationNeedsAChosenGame()
{
    Pictures p;
    p.open();
    p.trigger("mnuSaveAnimation");
    // Comparing the whole list also shows that no other message appeared. No picks or file names
    // are queued, since the command should stop before asking for them.
    QCOMPARE(p.boxes.shown, QStringList{QStringLiteral("Choose the game to animate in \"Select Game\" first.")});
    p.chooseGame(2); // game 002 has no file
    p.trigger("mnuSaveAnimation");
    QCOMPARE(p.boxes.shown.last(), QStringLiteral("The game file RF002.dat holds no move to animate."));
}

void TestPictures::picturesForTheScreensRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("width");
    QTest::addColumn<qreal>("pictureRatio");
    QTest::newRow("100%") << 1.0 << 67 << 1.0;
    // There is no picture made for 1.5, so the next larger one is taken: 134 pixels at ratio 2
    // still cover 67 units.
    QTest::newRow("150%") << 1.5 << 134 << 2.0;
    QTest::newRow("200%") << 2.0 << 134 << 2.0;
    QTest::newRow("300%") << 3.0 << 201 << 3.0;
    QTest::newRow("400%: the largest there is") << 4.0 << 201 << 3.0;
}

void TestPictures::picturesForTheScreensRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(int, width);
    QFETCH(qreal, pictureRatio);
    TestFolder dir;
    ProgramFolder folder(dir.path());
    PictureCache cache(folder);
    // The first two names differ only in case and must share one cache entry, which is why the
    // size checked at the end is 2 and not 3.
    for (const QString &name : {QStringLiteral("PYU.jpg"), QStringLiteral("pyu.JPG"), QStringLiteral("blue.bmp")}) {
        const QPixmap picture = cache.picture(name, ratio);
        QCOMPARE(picture.width(), width);
        QCOMPARE(picture.devicePixelRatio(), pictureRatio);
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(67, 67)); // the square's size whatever the screen
    }
    QCOMPARE(cache.size(), 2);
}

// The user's folder holds a red picture for one piece at the plain size, while the program's
// folder has sharper versions. The player's own must win even on a screen of ratio 2.
void TestPictures::playersOwnPictureIsKeptOnLargeScreens()
{
    TestFolder program;
    TestFolder user(false);
    QImage own(67, 67, QImage::Format_RGB32);
    own.fill(Qt::red);
    own.save(user.filePath(QStringLiteral("PYU.jpg")));
    const ProgramFolder folder = folderFor(readyUserFolder(program.path(), user.path()));
    PictureCache cache(folder);
    const QImage shown = cache.image(QStringLiteral("PYU.jpg"), 2);
    QCOMPARE(shown.devicePixelRatio(), 1.0); // not our PYU@2x.jpg beside the executable
    QVERIFY(distance(shown.pixel(30, 30), qRgb(255, 0, 0)) < 16);
    // The user's folder has no picture of this name, so the program's version at twice the size is
    // used: 2 * 67 = 134.
    QCOMPARE(cache.image(QStringLiteral("QYU.jpg"), 2).width(), 134); // the others still sharp
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
