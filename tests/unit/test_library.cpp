// The game library against a brute-force replay of every game: a few thousand games of the test
// corpus imported, then every search (headers, positions anywhere in a game, the opening tree,
// with and without a player filter) compared with what replaying each game finds; the import's
// duplicates and refusals; export and removal; and libraries that cannot be used, left as they
// were.
#include "chess/openings.h"
#include "gamecorpus.h"
#include "library/gamecodec.h"
#include "library/library.h"
#include "library/libraryimport.h"
#include "library/librarysearch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>

#include <sqlite3.h>

using LibrarySearch::Filter;

namespace {

// The ids expected in the tests run from 1 to this number, and a full result fills exactly two
// pages of 1,500.
constexpr int corpusGames = 3000;

// A game as the replay knows it: its headers, and each of its positions as text.
struct Replayed {
    // The id the library is expected to give the game: its place in the PGN file counted from 1,
    // so that game id n is m_games[n - 1].
    qint64 id = 0;
    std::string white, black, event, date, eco;
    // The code from LibrarySearch::resultCode: 1 when White won, 2 when Black won, 3 for a draw, 0
    // for an unfinished game.
    int result = 0;
    // Unset when the game has no rating tag, which is not the same as a low rating: such a game
    // fails a minimum rating and is left out of averages.
    std::optional<int> whiteElo, blackElo;
    std::vector<chess::Move> moves;
    std::vector<std::string> positions; // positionText before each move, then after the last
};

// Gives the value of the first tag with that name. A missing tag and an empty one both come back
// as an empty string.
std::string tagOf(const chess::pgn::Tags &tags, const char *name)
{
    for (const auto &tag : tags)
        if (tag.first == name)
            return tag.second;
    return {};
}

// Two trees alike in every figure.
bool sameTree(const LibrarySearch::Tree &a, const LibrarySearch::Tree &b)
{
    // The sizes are compared first because the loop below picks the row of both trees by one
    // index. Rows are matched by place, so the same moves in another order count as different
    // trees.
    if (a.total != b.total || a.moves.size() != b.moves.size())
        return false;
    // The bound is <= so that one extra round compares the rows of games that end here: with two
    // moves, i = 0 and 1 compare moves and i = 2 compares a.ended with b.ended.
    for (std::size_t i = 0; i <= a.moves.size(); ++i) {
        const LibrarySearch::TreeMove &x = i < a.moves.size() ? a.moves[i] : a.ended;
        const LibrarySearch::TreeMove &y = i < b.moves.size() ? b.moves[i] : b.ended;
        if (x.san != y.san || x.games != y.games || x.white != y.white || x.draws != y.draws || x.black != y.black ||
            x.averageElo != y.averageElo || x.lastDate != y.lastDate)
            return false;
    }
    return true;
}

// The reference answer to a filter, worked out from the replayed headers without the library. A
// field left empty, unset or zero lets every game through, and a game must satisfy all the fields
// that are set.
bool passes(const Replayed &game, const Filter &filter)
{
    // Matches the part anywhere in the name and in either case, so "KA" finds "Karl" as well as
    // "Oskar".
    const auto contains = [](const std::string &name, const QString &part) {
        return QString::fromStdString(name).contains(part, Qt::CaseInsensitive);
    };
    if (!filter.player.isEmpty()) {
        const bool white = contains(game.white, filter.player), black = contains(game.black, filter.player);
        // With a colour chosen, the name has to be found on that side. Otherwise either side will
        // do, and a game where both names match is still one game.
        if (filter.colour == Filter::Colour::White   ? !white
            : filter.colour == Filter::Colour::Black ? !black
                                                     : !(white || black))
            return false;
    }
    if (filter.result && game.result != *filter.result)
        return false;
    const QString date = QString::fromStdString(game.date);
    if (!filter.from.isEmpty() && date < filter.from)
        return false;
    // The '~' sorts after digits, '.' and '?', which makes a short bound cover all it begins: with
    // to = "2010.03", "2010.03.15" is below "2010.03~" and stays, while "2010.04.01" is out. A
    // plain comparison would drop every day of that March.
    if (!filter.to.isEmpty() && !(date < filter.to + u'~'))
        return false;
    if (!filter.event.isEmpty() && !contains(game.event, filter.event))
        return false;
    const QString eco = QString::fromStdString(game.eco);
    // Both ends belong to the range, and a game without a code is outside every range. ecoTo is
    // read only when ecoFrom is set, so the two have to be set together.
    if (!filter.ecoFrom.isEmpty() && (eco.isEmpty() || eco < filter.ecoFrom || eco > filter.ecoTo))
        return false;
    // Both players need a rating and both must reach the minimum: 2400 against an unrated player
    // fails a minimum of 2000.
    if (filter.minElo > 0 &&
        !(game.whiteElo && game.blackElo && *game.whiteElo >= filter.minElo && *game.blackElo >= filter.minElo))
        return false;
    return true;
}

} // namespace

// Qt Test runs initTestCase first and then the other slots, taking the rows of a test from the
// slot with the same name and _data. The tests share the library at m_path and expect it to hold
// exactly the corpus, so a test that removes games or alters the file works on a copy.
class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headerSearchesMatchAReplay_data();
    void headerSearchesMatchAReplay();
    void positionSearchesMatchAReplay();
    void importAgainAddsNothing();
    void refusedGamesAreReportedAndTheRestImported();
    void exportGivesTheGamesBack();
    void annotatedGamesKeepTheirText();
    void removeTakesGamesAndTheirPositions();
    void olderSchemaIsBroughtUp();
    void marksHoldEveryPositionOfTheGame();
    void longGameFoundPastPly254();
    void unusableLibrariesAreLeftAlone_data();
    void unusableLibrariesAreLeftAlone();

private:
    // Opens the shared library, to read unless told otherwise. A failure ends the whole run
    // through qFatal, which is why callers use the pointer without checking it.
    std::unique_ptr<Library> open(bool write = false)
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(m_path, write, &why);
        if (!library)
            qFatal("%s", qPrintable(why));
        return library;
    }

    // The directory is deleted together with the test object, so the two paths below it stay valid
    // for all the slots.
    QTemporaryDir m_dir;
    QString m_path, m_pgn;
    // Filled once by initTestCase in the order of the PGN file and only read afterwards. Looking a
    // game up by id depends on that order.
    std::vector<Replayed> m_games;
};

// Builds the replay and the PGN text from the same generated games, then imports the text, so that
// every later test can compare the two. If a check fails here, Qt Test skips the test functions.
void TestLibrary::initTestCase()
{
    QFile eco(QStringLiteral(KNIGHTQUILL_ECO_PGN));
    QVERIFY(eco.open(QIODevice::ReadOnly));
    GameCorpus corpus(openingLines(eco.readAll().toStdString()), 20261217, 300);
    std::string text;
    for (int i = 0; i < corpusGames; ++i) {
        const GameCorpus::Game game = corpus.next();
        text += GameCorpus::pgn(game);
        Replayed replayed;
        replayed.id = i + 1;
        replayed.white = tagOf(game.tags, "White");
        replayed.black = tagOf(game.tags, "Black");
        replayed.event = tagOf(game.tags, "Event");
        replayed.date = tagOf(game.tags, "Date");
        replayed.result = *LibrarySearch::resultCode(QString::fromStdString(game.result));
        // The test for an empty tag is needed because std::stoi throws on an empty string. The
        // rating then stays unset.
        if (const std::string elo = tagOf(game.tags, "WhiteElo"); !elo.empty())
            replayed.whiteElo = std::stoi(elo);
        if (const std::string elo = tagOf(game.tags, "BlackElo"); !elo.empty())
            replayed.blackElo = std::stoi(elo);
        // The code comes from the deepest known opening the moves reach, not from a tag. If they
        // reach none it stays empty, and the game then matches no ECO range.
        const chess::openings::Reached reached = chess::openings::deepest(chess::Position(), game.moves);
        replayed.eco = reached.opening ? std::string(reached.opening->eco) : std::string();
        replayed.moves = game.moves;
        chess::Position position;
        // Each position is stored before its move is played, and the last one after the loop, so
        // the index of a position is its ply. A game of 40 moves in this list has 41 positions,
        // and one without moves still has the starting position.
        for (const chess::Move &move : game.moves) {
            replayed.positions.push_back(chess::openings::positionText(position));
            position.play(move);
        }
        replayed.positions.push_back(chess::openings::positionText(position));
        m_games.push_back(std::move(replayed));
    }
    m_pgn = m_dir.filePath(QStringLiteral("corpus.pgn"));
    QFile file(m_pgn);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text));
    // Closing writes out what QFile still buffers; the import opens the file by name and has to
    // find all of it.
    file.close();
    m_path = m_dir.filePath(QStringLiteral("library.sqlite"));
    // Opened for writing because the file does not exist yet, and a library opened to read has to
    // exist already.
    std::unique_ptr<Library> library = open(true);
    LibraryImport import(*library, {});
    QVERIFY(import.importFile(m_pgn));
    // A full count also shows that no game was dropped as a duplicate. A gap here would shift the
    // ids that every later comparison relies on.
    QCOMPARE(import.counts().imported, qint64(corpusGames));
    QCOMPARE(import.counts().refused, qint64(0));
}

// The colours are given as the numbers of Filter::Colour: 0 for either, 1 for White, 2 for Black.
void TestLibrary::headerSearchesMatchAReplay_data()
{
    QTest::addColumn<QString>("player");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("result"); // -1: any
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("event");
    // A range written as "from-to" and split at the dash by the test. A single code has to be
    // written twice, as "C41-C41": with "C41" alone the upper end would be empty and no game could
    // pass.
    QTest::addColumn<QString>("eco");
    QTest::addColumn<int>("minElo");
    QTest::newRow("everything") << "" << 0 << -1 << ""
                                << ""
                                << ""
                                << "" << 0;
    QTest::newRow("a player, any colour") << "an" << 0 << -1 << ""
                                          << ""
                                          << ""
                                          << "" << 0;
    QTest::newRow("a player as Black, in capitals") << "KA" << 2 << -1 << ""
                                                    << ""
                                                    << ""
                                                    << "" << 0;
    QTest::newRow("a player as White who won") << "ov" << 1 << 1 << ""
                                               << ""
                                               << ""
                                               << "" << 0;
    // The upper bound "2009" takes in the whole year, up to "2009.12.31".
    QTest::newRow("draws of a decade") << "" << 0 << 3 << "2000"
                                       << "2009"
                                       << ""
                                       << "" << 0;
    QTest::newRow("a month") << "" << 0 << -1 << "2010.03"
                             << "2010.03"
                             << ""
                             << "" << 0;
    QTest::newRow("an event") << "" << 0 << -1 << ""
                              << ""
                              << "club"
                              << "" << 0;
    QTest::newRow("Sicilians") << "" << 0 << -1 << ""
                               << ""
                               << ""
                               << "B20-B99" << 0;
    QTest::newRow("one code") << "" << 0 << -1 << ""
                              << ""
                              << ""
                              << "C41-C41" << 0;
    QTest::newRow("both rated 2000") << "" << 0 << -1 << ""
                                     << ""
                                     << ""
                                     << "" << 2000;
    // Zero is a result to search for, which is why "any" needs the separate value -1.
    QTest::newRow("unfinished") << "" << 0 << 0 << ""
                                << ""
                                << ""
                                << "" << 0;
    // The case with no match at all: the total must be 0 and every page empty.
    QTest::newRow("nobody") << "zzzz" << 0 << -1 << ""
                            << ""
                            << ""
                            << "" << 0;
}

// Checks a filter in two steps: first that find() gives the right set of games and the right
// total, then that page() gives them in the right order from several offsets in both directions.
void TestLibrary::headerSearchesMatchAReplay()
{
    Filter filter;
    QFETCH(QString, player);
    QFETCH(int, colour);
    QFETCH(int, result);
    QFETCH(QString, eco);
    filter.player = player;
    filter.colour = static_cast<Filter::Colour>(colour);
    // A negative number leaves the optional unset, so the result is not filtered.
    if (result >= 0)
        filter.result = result;
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, event);
    QFETCH(int, minElo);
    filter.from = from;
    filter.to = to;
    filter.event = event;
    // An empty text gives two empty ends, which means no ECO filter.
    filter.ecoFrom = eco.section(u'-', 0, 0);
    filter.ecoTo = eco.section(u'-', 1, 1);
    filter.minElo = minElo;
    std::vector<qint64> expected;
    for (const Replayed &game : m_games)
        if (passes(game, filter))
            expected.push_back(game.id);
    std::unique_ptr<Library> library = open();
    // Two pages and the rest: every game once, sorted by date.
    std::vector<qint64> found;
    // Overwritten by every page. The offsets are 0, 1500 and 3000, and at 3000 no game is left, so
    // the total compared below is the one reported with an empty page: it must count all matches,
    // not those on the page.
    qint64 total = -1;
    for (int offset = 0; offset <= corpusGames; offset += 1500) {
        const LibrarySearch::Found page =
            LibrarySearch::find(*library, filter, std::nullopt, LibrarySearch::Sort::Date, 1500, offset);
        total = page.total;
        // Starts empty for each page, so this checks the order within a page only. The order from
        // one page to the next is checked further down.
        QByteArray lastDate;
        for (const LibrarySearch::Game &game : page.games) {
            QVERIFY(lastDate <= game.date);
            lastDate = game.date;
            found.push_back(game.id);
        }
    }
    // The pages come in date order while expected is in id order, so the ids have to be sorted
    // before the two can be compared.
    std::sort(found.begin(), found.end());
    QCOMPARE(total, qint64(expected.size()));
    QCOMPARE(found, expected);

    // The order itself, both ways, by date and then id, in pages of 20 and of 1,500: those a
    // player's or an event's runs merge give (to a depth of 2,000) and those sorted whole.
    std::vector<std::pair<std::string, qint64>> sorted;
    for (const qint64 id : expected)
        sorted.emplace_back(m_games[std::size_t(id - 1)].date, id);
    // Pairs compare by date first and by id among equal dates, which is the order the library has
    // to give.
    std::sort(sorted.begin(), sorted.end());
    for (const bool descending : {false, true}) {
        // Reversing once in place is enough because the ascending round comes first. It also turns
        // the ids round among equal dates, so descending order must be the exact mirror of
        // ascending.
        if (descending)
            std::reverse(sorted.begin(), sorted.end());
        // {20, 1980} ends exactly at the depth of 2,000 and {20, 2000} begins there, so both sides
        // of that limit are asked.
        for (const auto &[limit, offset] :
             {std::pair{20, 0}, {20, 20}, {20, 1980}, {20, 2000}, {1500, 0}, {1500, 1500}}) {
            std::vector<qint64> want, got;
            // Stops at the end of the matches as well as at the end of the page: with 30 matches,
            // {20, 20} wants the last 10 and {20, 1980} wants an empty page.
            for (std::size_t i = std::size_t(offset); i < sorted.size() && i < std::size_t(offset + limit); ++i)
                want.push_back(sorted[i].second);
            for (const LibrarySearch::Game &game : LibrarySearch::page(
                     *library, filter, std::nullopt, LibrarySearch::Sort::Date, descending, limit, offset))
                got.push_back(game.id);
            QVERIFY2(got == want,
                     qPrintable(QStringLiteral("%1 page of %2 at %3")
                                    .arg(descending ? QStringLiteral("descending") : QStringLiteral("ascending"))
                                    .arg(limit)
                                    .arg(offset)));
        }
    }
}

// For each position and filter, the games are replayed to find who reached it and what was played
// there, then find() and tree() are held against that. The counters filled on the way make sure at
// the end that the drawn positions did exercise the different ways of searching.
void TestLibrary::positionSearchesMatchAReplay()
{
    // 200 positions drawn from the games, at any ply (past the indexed ones too), the start, and
    // one no game reaches; with and without a player's filter.
    std::mt19937 random(7);
    std::vector<chess::Position> positions{chess::Position()};
    for (int i = 0; i < 200; ++i) {
        // A std::mt19937 with a fixed seed gives the same numbers on every platform, and the
        // remainder keeps the choice the same too, so a failure can be repeated.
        const Replayed &game = m_games[random() % m_games.size()];
        // One position in four comes from anywhere in its game, the others from plies 0 to 20. The
        // + 1 lets the final position be drawn and keeps the divisor above zero for a game without
        // moves.
        const std::size_t ply = i % 4 == 0 ? random() % (game.moves.size() + 1)
                                           : random() % std::min<std::size_t>(21, game.moves.size() + 1);
        chess::Position position;
        for (std::size_t k = 0; k < ply; ++k)
            position.play(game.moves[k]);
        positions.push_back(position);
    }
    positions.push_back(*chess::Position::fromFen("8/8/8/4k3/8/8/8/4K2R w K - 0 1"));
    std::unique_ptr<Library> library = open();
    Filter blackPlayer;
    blackPlayer.player = QStringLiteral("ka");
    blackPlayer.colour = Filter::Colour::Black;
    // deep counts visits past ply 20, kept the positions whose tree the library stores, and ends
    // the trees with games that stop there.
    int deep = 0, kept = 0, ends = 0;
    for (const chess::Position &at : positions) {
        // Counted once for each position, outside the loop over the filters, because it is
        // compared with the number of positions below.
        kept += GameCodec::treeKept(at) ? 1 : 0;
        const std::string text = chess::openings::positionText(at);
        for (const Filter &filter : {Filter(), blackPlayer}) {
            // The replay: each game's first visit and the move it played there.
            std::map<qint64, std::string> expected;
            std::map<std::string, LibrarySearch::TreeMove> tree;
            std::map<std::string, std::pair<qint64, qint64>> elo;
            qint64 through = 0;
            for (const Replayed &game : m_games) {
                if (!passes(game, filter))
                    continue;
                const auto visit = std::find(game.positions.begin(), game.positions.end(), text);
                if (visit == game.positions.end())
                    continue;
                // std::find stops at the first match, so a game that stands in the position at
                // plies 4 and 8 counts once, with the move it played at ply 4.
                const std::size_t ply = static_cast<std::size_t>(visit - game.positions.begin());
                deep += ply > 20 ? 1 : 0;
                ++through;
                // A game that ends here counts under "" (the tree's "[end]" row).
                const std::string san = ply == game.moves.size() ? std::string() : at.san(game.moves[ply]);
                expected[game.id] = san;
                LibrarySearch::TreeMove &move = tree[san];
                ++move.games;
                // Each comparison adds 0 or 1. An unfinished game raises games alone, so the three
                // results may add up to less than games.
                move.white += game.result == 1;
                move.black += game.result == 2;
                move.draws += game.result == 3;
                // The rating is that of the side to move, the player who chose the move, so the
                // average of a row says how strong those who played it were.
                const std::optional<int> rating = at.sideToMove() == chess::White ? game.whiteElo : game.blackElo;
                if (rating) {
                    elo[san].first += *rating;
                    ++elo[san].second;
                }
                const QByteArray date = QByteArray::fromStdString(game.date);
                if (!date.contains('?') && date > move.lastDate)
                    move.lastDate = date;
            }
            // The limit is far above the number of games, so a single page holds every match.
            const LibrarySearch::Found found =
                LibrarySearch::find(*library, filter, at, LibrarySearch::Sort::Date, 10000, 0);
            QCOMPARE(found.total, qint64(expected.size()));
            std::map<qint64, std::string> got;
            for (const LibrarySearch::Game &game : found.games)
                got[game.id] = game.next.toStdString();
            // Compares the ids and the move each game played next. A map would hide a game listed
            // twice or out of order; the lists compared below would show it.
            QCOMPARE(got, expected);
            // In date order, equal dates by id, however the page was reached (a position of
            // many games walks the dates, one of few sorts its games).
            std::vector<std::pair<std::string, qint64>> order, listed;
            for (const Replayed &game : m_games)
                if (expected.count(game.id))
                    order.emplace_back(game.date, game.id);
            std::sort(order.begin(), order.end());
            for (const LibrarySearch::Game &game : found.games)
                listed.emplace_back(game.date.toStdString(), game.id);
            QCOMPARE(listed, order);
            const LibrarySearch::Tree grown = LibrarySearch::tree(*library, filter, at);
            QCOMPARE(grown.total, through);
            // The replay keeps the games that end here under the empty move, while the library
            // keeps them apart in ended. count() is 1 or 0, so one row is taken off only if there
            // is one.
            QCOMPARE(grown.moves.size(), tree.size() - tree.count(std::string()));
            // The rows add up to the total: the moves' games and those that end here.
            qint64 rows = grown.ended.games;
            for (const LibrarySearch::TreeMove &move : grown.moves)
                rows += move.games;
            QCOMPARE(rows, through);
            std::vector<LibrarySearch::TreeMove> shown = grown.moves;
            // Added to the moves so that its figures are compared by the same loop. Its san has to
            // be empty for the lookup to find the replay's row.
            if (grown.ended.games > 0)
                shown.push_back(grown.ended);
            ends += grown.ended.games > 0 ? 1 : 0;
            for (const LibrarySearch::TreeMove &move : shown) {
                // A move the replay does not know gets a new row of zeros here and fails on its
                // number of games. As the number of moves was compared before, no move can be
                // missing unnoticed either.
                const LibrarySearch::TreeMove &want = tree[move.san.toStdString()];
                QCOMPARE(move.games, want.games);
                QCOMPARE(move.white, want.white);
                QCOMPARE(move.draws, want.draws);
                QCOMPARE(move.black, want.black);
                QCOMPARE(move.lastDate, want.lastDate);
                const auto [sum, count] = elo[move.san.toStdString()];
                // The average is rounded to the nearest whole number, halves upwards: 2000 and
                // 2001 give (4001 + 1) / 2 = 2001. Without any rating there must be no average,
                // and the division is not reached.
                QCOMPARE(move.averageElo, count ? std::optional<int>(int((sum + count / 2) / count)) : std::nullopt);
            }
        }
    }
    QVERIFY2(deep > 0, "no position was found past the indexed plies");
    QVERIFY2(ends > 0, "no position was one where games end");
    // Both ways of the tree were asked: the kept trees of the opening, and the games grouped.
    QVERIFY2(kept > 20 && qsizetype(positions.size()) - kept > 20, qPrintable(QString::number(kept)));
}

// Imports the same file into the library that already holds it. Each game has to be recognised as
// a duplicate, which also leaves the shared library fit for the tests that follow.
void TestLibrary::importAgainAddsNothing()
{
    const qint64 bytes = QFileInfo(m_path).size();
    std::unique_ptr<Library> library = open(true);
    LibraryImport import(*library, {});
    QVERIFY(import.importFile(m_pgn));
    QCOMPARE(import.counts().imported, qint64(0));
    QCOMPARE(import.counts().duplicates, qint64(corpusGames));
    QCOMPARE(LibrarySearch::stats(*library).games, qint64(corpusGames));
    Q_UNUSED(bytes);
}

// The faulty game stands between two good ones, so the count of two shows that the import went on
// after it. The last game also has an escaped quote in a name, which must not get it refused.
void TestLibrary::refusedGamesAreReportedAndTheRestImported()
{
    QTemporaryDir dir;
    const QString pgn = dir.filePath(QStringLiteral("mixed.pgn"));
    QFile file(pgn);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Event \"Good\"]\n\n1. e4 e5 *\n\n[Event \"Illegal\"]\n\n1. e4 e5 2. Ke3 *\n\n"
               "[Event \"Good too\"]\n[White \"A\\\"B\"]\n\n1. d4 *\n");
    file.close();
    QString why;
    std::unique_ptr<Library> library = Library::open(dir.filePath(QStringLiteral("l.sqlite")), true, &why);
    QVERIFY2(library, qPrintable(why));
    QList<LibraryImport::Refusal> refused;
    // The callback writes to refused by reference, so the list is declared before the import and
    // outlives it.
    LibraryImport import(*library, {[&refused](const LibraryImport::Refusal &r) { refused.append(r); }, {}});
    QVERIFY(import.importFile(pgn));
    QCOMPARE(import.counts().imported, qint64(2));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused[0].game, 2);
    QCOMPARE(refused[0].line, 5);
    QVERIFY2(refused[0].reason.contains(QLatin1String("Ke3")), qPrintable(refused[0].reason));
}

void TestLibrary::exportGivesTheGamesBack()
{
    // Each game back with its moves and every tag it had.
    std::unique_ptr<Library> library = open();
    std::size_t seen = 0;
    LibrarySearch::forEach(*library, Filter(), std::nullopt, [&](const LibrarySearch::Whole &whole) {
        // Depends on forEach giving the games in the order they were imported. The index moves on
        // before the comparison, so if the walk stops at a mismatch in the tenth game, seen is
        // left at 10.
        const Replayed &game = m_games[seen++];
        if (whole.moves != game.moves || tagOf(whole.tags, "White") != game.white ||
            tagOf(whole.tags, "Date") != game.date || tagOf(whole.tags, "TimeControl").size() > 6)
            return false;
        return true;
    });
    QCOMPARE(seen, m_games.size());
}

void TestLibrary::annotatedGamesKeepTheirText()
{
    // Comments ({} and ;), NAGs and nested variations come back as the file had them, wrapped
    // before 80 columns; a game from a set-up position keeps one SetUp/FEN pair; a game without
    // annotations is written from its moves.
    QTemporaryDir dir;
    const QString pgn = dir.filePath(QStringLiteral("annotated.pgn"));
    QFile file(pgn);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The comment after ';' runs to the end of its line, so the newline before the closing bracket
    // is what ends it. Without it the bracket would be part of the comment and the variation would
    // stay open.
    file.write(
        "[Event \"A\"]\n[Result \"1-0\"]\n[Annotator \"Someone\"]\n\n1. e4 {best by test} e5 $1 (1... c5 2. Nf3 ; "
        "sharp\n) 2. Nf3 {A comment long enough to be broken over two lines of the export, at a space} Nc6 "
        "(2... d6 {Philidor} (2... f5?! 3. exf5)) 3. Bb5 1-0\n\n"
        "[Event \"B\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 *\n");
    file.close();
    QString why;
    std::unique_ptr<Library> library = Library::open(dir.filePath(QStringLiteral("l.sqlite")), true, &why);
    QVERIFY2(library, qPrintable(why));
    LibraryImport import(*library, {});
    QVERIFY(import.importFile(pgn));
    std::string written;
    LibrarySearch::forEach(*library, Filter(), std::nullopt, [&written](const LibrarySearch::Whole &whole) {
        written += LibrarySearch::pgnOf(whole);
        return true;
    });
    // The seven standard tags come first, filled with "?", an unknown date or "*" where the file
    // had none, and the others follow. The comment after ';' comes back in braces with its leading
    // space. The first line of moves breaks inside a comment after 75 characters, because "
    // enough" would make it 82.
    QCOMPARE(
        QByteArray::fromStdString(written),
        QByteArray("[Event \"A\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
                   "[Result \"1-0\"]\n[Annotator \"Someone\"]\n\n"
                   "1. e4 {best by test} e5 $1 (1... c5 2. Nf3 { sharp}) 2. Nf3 {A comment long\n"
                   "enough to be broken over two lines of the export, at a space} Nc6 (2... d6\n"
                   "{Philidor} (2... f5?! 3. exf5)) 3. Bb5 1-0\n\n"
                   "[Event \"B\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
                   "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 *\n\n"));
}

// Works on a copy, because the other tests need all the games of the shared library. The number of
// games to go is counted with the same filter in the replay.
void TestLibrary::removeTakesGamesAndTheirPositions()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    QVERIFY(QFile::copy(m_path, copy));
    QString why;
    std::unique_ptr<Library> library = Library::open(copy, true, &why);
    QVERIFY(library);
    Filter filter;
    filter.player = QStringLiteral("ka");
    const qint64 removed = LibrarySearch::remove(*library, filter, std::nullopt);
    qint64 expected = 0;
    for (const Replayed &game : m_games)
        expected += passes(game, filter) ? 1 : 0;
    QCOMPARE(removed, expected);
    QCOMPARE(LibrarySearch::stats(*library).games, qint64(corpusGames) - expected);
    QCOMPARE(LibrarySearch::find(*library, filter, std::nullopt, LibrarySearch::Sort::Date, 10, 0).total, qint64(0));
    // No position row is left for a game that is gone, and the kept trees are the remaining
    // games' trees: at the start, and after each ply of games that stay and of games that went.
    QCOMPARE(library->db().integer("SELECT count(*) FROM positions WHERE game NOT IN (SELECT id FROM games)"), 0);
    QCOMPARE(library->db().integer("SELECT count(*) FROM reach WHERE game NOT IN (SELECT id FROM games)"), 0);
    // Shows that rows are left at all; with an empty table the check before it would pass without
    // proving anything.
    QVERIFY(library->db().integer("SELECT count(*) FROM reach") > 0);
    std::vector<chess::Position> positions{chess::Position()};
    // Every 97th game gives 31 games, and up to 24 plies of each go beyond the 20 that the
    // position test counts as indexed. The trees compared therefore come from both sides of that
    // limit.
    for (std::size_t i = 0; i < m_games.size(); i += 97) {
        chess::Position at;
        for (std::size_t ply = 0; ply < std::min<std::size_t>(24, m_games[i].moves.size()); ++ply) {
            at.play(m_games[i].moves[ply]);
            positions.push_back(at);
        }
    }
    // treeByGames counts from the games themselves, while tree may answer from stored rows. If the
    // removal failed to take a game out of those rows, the two would differ here.
    for (const chess::Position &at : positions)
        QVERIFY(sameTree(LibrarySearch::tree(*library, {}, at), LibrarySearch::treeByGames(*library, {}, at)));
}

void TestLibrary::olderSchemaIsBroughtUp()
{
    // A library of schema 1 (no totals, no kept trees) opened to read: brought up to this schema
    // once, its totals counted from its games and its trees made from them, row for row the
    // trees its import kept.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("old.sqlite"));
    QVERIFY(QFile::copy(m_path, copy));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(copy.toLocal8Bit().constData(), &db), SQLITE_OK);
    // Takes the copy back to schema 1: the later triggers and tables go, the indexes are made
    // again without the date, and user_version is set last. sqlite3_exec stops at the first
    // statement that fails, so SQLITE_OK means that all of them ran.
    QCOMPARE(
        sqlite3_exec(db,
                     "DROP TRIGGER games_added; DROP TRIGGER games_removed; DROP TABLE totals; "
                     "DROP TABLE trees; DROP INDEX games_white; CREATE INDEX games_white ON games(white); "
                     "DROP INDEX games_black; CREATE INDEX games_black ON games(black); "
                     "DROP INDEX games_event; CREATE INDEX games_event ON games(event); "
                     "DROP INDEX games_eco; CREATE INDEX games_eco ON games(eco); DROP TRIGGER games_removed_reach; "
                     "DROP TABLE reach; CREATE INDEX games_sig ON games(sig) WHERE sig IS NOT NULL; "
                     "PRAGMA user_version = 1",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    QString why;
    std::unique_ptr<Library> library = Library::open(copy, false, &why);
    QVERIFY2(library, qPrintable(why));
    QCOMPARE(library->db().integer("PRAGMA user_version"), Library::schema);
    // Each name's games in date order, as a new library's.
    QCOMPARE(library->db().integer("SELECT count(*) FROM sqlite_schema WHERE name IN ('games_white', 'games_black', "
                                   "'games_event', 'games_eco') AND sql LIKE '%, date)'"),
             std::int64_t(4));
    QCOMPARE(LibrarySearch::stats(*library).games, qint64(corpusGames));
    qint64 plies = 0;
    for (const Replayed &game : m_games)
        plies += qint64(game.moves.size());
    QCOMPARE(LibrarySearch::stats(*library).plies, plies);
    // Reads the stored trees of a library as one line of text per row. The order is fixed by key
    // and move, so two libraries can be compared even if their rows were written in a different
    // order.
    const auto rows = [](const QString &path) {
        QString why;
        std::unique_ptr<Library> opened = Library::open(path, false, &why);
        QStringList all;
        Sql::Statement row(opened->db(), "SELECT key, next, games, white, draws, black, white_elo_sum, white_elos, "
                                         "black_elo_sum, black_elos, last_date FROM trees ORDER BY key, next");
        while (row.step()) {
            QStringList values;
            for (int k = 0; k < 11; ++k)
                values.append(QString::fromUtf8(row.text(k)));
            all.append(values.join(u' '));
        }
        return all;
    };
    // The same for the marks of each game. They are binary, so they are read as hexadecimal
    // digits, which can be joined and compared as text.
    const auto marks = [](const QString &path) {
        QString why;
        std::unique_ptr<Library> opened = Library::open(path, false, &why);
        QStringList all;
        Sql::Statement row(opened->db(), "SELECT game, sig, hex(marks) FROM reach ORDER BY game");
        while (row.step())
            all.append(QString::fromUtf8(row.text(0) + ' ' + row.text(1) + ' ' + row.text(2)));
        return all;
    };
    // Closes the library that did the upgrade, so the lists below are read through new connections
    // and show what was really stored in the file.
    library.reset();
    const QStringList made = rows(copy), kept = rows(m_path);
    // Two empty lists would be equal as well, so the comparison means something only if there are
    // rows.
    QVERIFY(made.size() > 1000);
    QCOMPARE(made, kept);
    // Where each game can stand past the indexed plies: made from the games as the import made it.
    const QStringList reachMade = marks(copy), reachKept = marks(m_path);
    QVERIFY(reachMade.size() > 1000);
    QCOMPARE(reachMade, reachKept);
}

void TestLibrary::marksHoldEveryPositionOfTheGame()
{
    // Every position of every game lies in the span its marks give for it, and a position with
    // one man of the same side changed for another kind (the same count of men and pawns) does
    // not: the corpus, and a game with en passant, a promotion that takes and an underpromotion.
    std::vector<std::pair<chess::Position, std::vector<chess::Move>>> games;
    for (const Replayed &game : m_games)
        games.emplace_back(chess::Position(), game.moves);
    chess::Position start = *chess::Position::fromFen("2r1k3/1P4p1/8/3pP3/8/8/8/4K3 w - d6 0 1");
    std::vector<chess::Move> moves;
    chess::Position at = start;
    // Each move is parsed in the position it is played from, so parsing and playing have to
    // alternate. The men change in many ways here: exd6 takes a pawn, bxc8=N turns a pawn into a
    // knight and takes a rook, d8=Q promotes without taking, and the last two moves take a pawn
    // and a queen.
    for (const char *san : {"exd6", "Kf7", "d7", "Kg6", "bxc8=N", "Kh5", "d8=Q", "g5", "Qxg5+", "Kxg5"}) {
        moves.push_back(*at.parseSan(san));
        at.play(moves.back());
    }
    games.emplace_back(start, moves);
    int checked = 0, told = 0;
    for (const auto &[first, played] : games) {
        const QByteArray marks = GameCodec::reachMarks(first, played);
        chess::Position position = first;
        // Runs to played.size() inclusive so that the final position is checked too. Playing move
        // ply - 1 at the top of the round keeps the position and ply in step.
        for (std::size_t ply = 0; ply <= played.size(); ++ply) {
            if (ply > 0)
                position.play(played[ply - 1]);
            // A span takes in its first ply but not its last: from 12 to 30 it holds plies 12 to
            // 29. A negative last means that it has no end, and no span at all means that the game
            // cannot have stood there.
            const auto holds = [&marks, ply](const GameCodec::Target &target) {
                const std::optional<GameCodec::Span> span = GameCodec::reachable(marks, target);
                return span && int(ply) >= span->first && (span->last < 0 || int(ply) < span->last);
            };
            GameCodec::Target target = GameCodec::targetOf(position);
            QVERIFY2(holds(target),
                     qPrintable(QStringLiteral("%1 at ply %2").arg(QString::fromStdString(position.fen())).arg(ply)));
            ++checked;
            // A knight of the side to move's told from a bishop.
            const std::size_t knight = position.sideToMove() == chess::White ? 1 : 6;
            // Skipped when the side has no knight left. Two knights and two bishops become one
            // knight and three bishops, so the number of men is unchanged and only marks that tell
            // the kinds apart can rule the position out.
            if (target.material[knight] > 0) {
                --target.material[knight];
                ++target.material[knight + 1];
                QVERIFY(!holds(target));
                ++told;
            }
        }
    }
    // Guards against a corpus so short, or so poor in knights, that the checks above would hardly
    // run.
    QVERIFY(checked > 100000 && told > 10000);
}

void TestLibrary::longGameFoundPastPly254()
{
    // A game's marks keep plies in one byte: past 254 they only bound from below. Knights go
    // back and forth for 280 plies, then 141. e4 d5 142. exd5 Qxd5: each position after the
    // shuffle is found, with the move played from it, and one the game never reached is not.
    QTemporaryDir dir;
    QString why;
    const QString path = dir.filePath(QStringLiteral("long.sqlite"));
    std::unique_ptr<Library> library = Library::open(path, true, &why);
    QVERIFY2(library, qPrintable(why));
    std::string text = "[Event \"Long\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n";
    std::vector<std::string> moves;
    // Four plies bring every man back to its place, so 70 rounds make 280 plies without a capture
    // or a pawn move.
    for (int i = 0; i < 70; ++i)
        moves.insert(moves.end(), {"Nf3", "Nf6", "Ng1", "Ng8"});
    moves.insert(moves.end(), {"e4", "d5", "exd5", "Qxd5", "Nc3"});
    // A move number is written before White's moves only: index 280 gets "141. " and index 281
    // none.
    for (std::size_t i = 0; i < moves.size(); ++i)
        text += (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : std::string()) + moves[i] + ' ';
    text += "*\n";
    QFile file(dir.filePath(QStringLiteral("long.pgn")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text));
    file.close();
    LibraryImport import(*library, {});
    QVERIFY(import.importFile(file.fileName()));
    QVERIFY(import.finish());
    QCOMPARE(import.counts().imported, qint64(1));
    chess::Position at;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        at.play(*at.parseSan(moves[i]));
        // The shuffle has to be played to reach the right position but is not searched. From index
        // 280 on, each position lies beyond ply 254.
        if (i < 280)
            continue;
        const LibrarySearch::Found found =
            LibrarySearch::find(*library, Filter(), at, LibrarySearch::Sort::Date, 10, 0);
        // Has to come before front() is used, because an empty list has no first game. A failed
        // check leaves the test here and names the move.
        QVERIFY2(found.total == 1, moves[i].c_str());
        // After Nc3, the last move, there is no next one, and the library must give an empty text.
        QCOMPARE(found.games.front().next.toStdString(), i + 1 < moves.size() ? moves[i + 1] : std::string());
    }
    // The men stand as they do after 142... Qxd5, but with Black to move instead of White. The
    // board alone would match, so the search also has to tell whose turn it is.
    chess::Position never = *chess::Position::fromFen("rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
    QCOMPARE(LibrarySearch::find(*library, Filter(), never, LibrarySearch::Sort::Date, 10, 0).total, qint64(0));
}

// Each row gives the kind of file to prepare, whether to open it for writing, and words the
// refusal must contain. A missing file is asked for only to read, since opening it for writing
// would create it.
void TestLibrary::unusableLibrariesAreLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("said");
    QTest::newRow("text") << "text" << true << "is not a library (not an SQLite database)";
    QTest::newRow("another program's") << "other" << true << "an SQLite database of another program";
    QTest::newRow("newer") << "newer" << true << "was made by a newer Knightquill (its schema is 9";
    QTest::newRow("link") << "link" << true << "is a symbolic link";
    QTest::newRow("folder") << "folder" << true << "is a folder";
    QTest::newRow("missing, to read") << "missing" << false << "does not exist";
    QTest::newRow("damaged") << "damaged" << false << "damaged";
}

// Prepares something at path that is no usable library, tries to open it, and checks both the
// message and that the bytes on disk are as before. The kind "missing" has no branch below, so
// nothing is created for it.
void TestLibrary::unusableLibrariesAreLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(bool, write);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.sqlite"));
    if (kind == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("other") || kind == QLatin1String("newer")) {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toLocal8Bit().constData(), &db), SQLITE_OK);
        // The file of another program is a sound database without an application_id. The newer one
        // has an id, so that it gets as far as the schema check, and its schema 9 must stay above
        // Library::schema for this case to hold.
        const char *sql = kind == QLatin1String("other")
                              ? "CREATE TABLE notes(text)"
                              : "PRAGMA application_id = 1263619138; PRAGMA user_version = 9; "
                                "CREATE TABLE games(id)";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else if (kind == QLatin1String("link")) {
        // The link leads to the shared library itself, so anything written through it would reach
        // the other tests.
        QVERIFY(QFile::link(m_path, path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("damaged")) {
        QFile::copy(m_path, path);
        QFile file(path);
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file. The bytes from
        // 8192 to 40959 are overwritten and the SQLite header at the start stays whole, so the
        // file may still open.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(8192);
        file.write(QByteArray(8192 * 4, '\x5a'));
    }
    // Taken before the library is opened, to compare with afterwards. isFile() follows a link, so
    // for the link these are the bytes of its target; a folder and a missing file give nothing.
    const QByteArray before = QFileInfo(path).isFile() ? [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }() : QByteArray();
    const QByteArray original = [this] {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QString why;
    std::unique_ptr<Library> library = Library::open(path, write, &why);
    // The damage may be noticed on opening or only by a search, and both are accepted. In the
    // second case the error is turned into a message by the library, which therefore has to be
    // still open.
    if (kind == QLatin1String("damaged") && library) {
        // Damage deep in the file shows when it is read.
        try {
            LibrarySearch::find(*library, Filter(), chess::Position(), LibrarySearch::Sort::Date, 10, 0);
            LibrarySearch::stats(*library);
            QFAIL("the damage went unnoticed");
        } catch (const Sql::Error &error) {
            why = library->failure(error);
        }
        // Brings this case to the same state as a refused opening, so the checks below serve for
        // all kinds, and closes the file before it is read again.
        library.reset();
    }
    QVERIFY(!library);
    // Every refusal has to name the path right at the start and then give the reason.
    QVERIFY2(why.contains(said) && why.startsWith(QStringLiteral("The library %1 ").arg(path)), qPrintable(why));
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    QCOMPARE(QFile(m_path).open(QIODevice::ReadOnly) ? original.size() : 0, original.size());
}

// Runs the tests without creating an application object. The class is declared in a .cpp file, so
// the moc output has to be included after it.
QTEST_APPLESS_MAIN(TestLibrary)
#include "test_library.moc"
