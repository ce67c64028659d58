// Opening names by position: openings reached by different move orders, the deepest opening of
// a game that leaves the book, positions no line reaches, and every line of eco.pgn.
#include "chess/openings.h"
#include "chess/pgn.h"

#include <QFile>
#include <QTest>

namespace {

// Wraps bare moves in a minimal game, one tag and the result mark, and plays it. A mistake in a
// row's moves ends the whole run through qFatal, since QVERIFY returns without a value and cannot
// stand in a function that returns one.
chess::pgn::Played played(const std::string &moves)
{
    const chess::pgn::Played game =
        chess::pgn::play(chess::pgn::readGames("[Event \"x\"]\n\n" + moves + " *\n").front());
    if (!game.error.empty())
        qFatal("%s", game.error.c_str());
    return game;
}

} // namespace

// byPosition checks chosen games through both lookups, by the last position alone and by the whole
// game; everyLineOfTheBook then runs the book itself through the first of them.
class TestOpenings : public QObject {
    Q_OBJECT
private slots:
    void byPosition_data();
    void byPosition();
    void everyLineOfTheBook();
};

void TestOpenings::byPosition_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("position"); // the opening of the last position; empty for none
    QTest::addColumn<QString>("deepest");  // the deepest opening the moves reached
    // Half-moves played when the deepest opening was reached: 6 after 3... Bc5, and -1 when none
    // was.
    QTest::addColumn<int>("ply");
    QTest::newRow("Giuoco Piano") << "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5"
                                  << "C50 Giuoco Piano"
                                  << "C50 Giuoco Piano" << 6;
    QTest::newRow("Giuoco Piano by another order") << "1. Nf3 Nc6 2. e4 e5 3. Bc4 Bc5"
                                                   << "C50 Giuoco Piano"
                                                   << "C50 Giuoco Piano" << 6;
    QTest::newRow("Nimzo-Indian") << "1. d4 Nf6 2. c4 e6 3. Nc3 Bb4"
                                  << "E20 Nimzo-Indian defence"
                                  << "E20 Nimzo-Indian defence" << 6;
    QTest::newRow("Nimzo-Indian from the English") << "1. c4 e6 2. Nc3 Nf6 3. d4 Bb4"
                                                   << "E20 Nimzo-Indian defence"
                                                   << "E20 Nimzo-Indian defence" << 6;
    QTest::newRow("a variation") << "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3"
                                 << "C53 Giuoco Piano"
                                 << "C53 Giuoco Piano" << 7;
    // 4. c3 is half-move 7 and the game runs on to half-move 10. The last position has no name,
    // but the deepest opening keeps both its name and its ply.
    QTest::newRow("past the book: the deepest stays") << "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 a6 5. a3 h6"
                                                      << ""
                                                      << "C53 Giuoco Piano" << 7;
    QTest::newRow("no line reaches it") << "1. Nh3 Na6 2. Rg1 Rb8"
                                        << ""
                                        << "A00 Amar (Paris) opening" << 1;
    QTest::newRow("the start") << ""
                               << ""
                               << "" << -1;
}

void TestOpenings::byPosition()
{
    QFETCH(QString, moves);
    QFETCH(QString, position);
    QFETCH(QString, deepest);
    QFETCH(int, ply);
    const chess::pgn::Played game = played(moves.toStdString());
    // A copy of the start is moved forward, because deepest needs the untouched start together
    // with the moves.
    chess::Position end = game.start;
    for (const chess::Move &move : game.moves)
        end.play(move);
    const std::optional<chess::openings::Opening> found = chess::openings::find(end);
    QCOMPARE(found ? QString::fromStdString(found->text()) : QString(), position);
    const chess::openings::Reached reached = chess::openings::deepest(game.start, game.moves);
    QCOMPARE(reached.opening ? QString::fromStdString(reached.opening->text()) : QString(), deepest);
    QCOMPARE(reached.ply, ply);
}

void TestOpenings::everyLineOfTheBook()
{
    // Each line of eco.pgn names its own last position, but for the lines that reach a position a
    // shorter line reached (the shorter one names it).
    QFile file(QStringLiteral(KNIGHTQUILL_ECO_PGN));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::vector<chess::pgn::Game> lines = chess::pgn::readGames(file.readAll().toStdString());
    QCOMPARE(lines.size(), std::size_t(2014));
    QStringList others;
    for (const chess::pgn::Game &line : lines) {
        const chess::pgn::Played game = chess::pgn::play(line);
        QVERIFY(game.error.empty());
        chess::Position end = game.start;
        for (const chess::Move &move : game.moves)
            end.play(move);
        const std::optional<chess::openings::Opening> found = chess::openings::find(end);
        // Has to come before the comparison below, which reads through the optional.
        QVERIFY(found);
        if (found->eco != line.tag("ECO") || found->name != line.tag("Opening") ||
            found->variation != line.tag("Variation"))
            others.append(QString::fromStdString(line.tag("ECO") + " " + line.tag("Opening") + " -> " + found->text()));
    }
    // Printed before the counts are compared, so that a wrong count comes with the list of lines
    // behind it.
    qInfo("%s", qPrintable(others.join(u'\n')));
    // The counts fit together: 2014 lines less the 4 that end in a position named by another line
    // leave 2010 positions.
    QCOMPARE(chess::openings::size(), std::size_t(2010));
    QCOMPARE(others.size(), 4);
}

QTEST_GUILESS_MAIN(TestOpenings)
#include "test_openings.moc"
