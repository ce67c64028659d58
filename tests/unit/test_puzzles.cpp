// Puzzles' foundations: the schedule against SM-2's published formulas, and the public puzzle
// database's CSV rows read and written byte for byte, a bad row refused with its line while the
// rest are read, in bounded memory whatever the file.
#include "library/library.h"
#include "library/libraryimport.h"
#include "puzzles/candidates.h"
#include "puzzles/puzzlecsv.h"
#include "puzzles/puzzleproof.h"
#include "puzzles/puzzlestore.h"
#include "puzzles/schedule.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Bytes made as they are read: a file of any size without holding it.
class MadeFile : public QIODevice {
public:
    // The content is head, then repeated the given number of times, then tail. It is opened at
    // once, so a reader can be put on it directly.
    MadeFile(QByteArray head, QByteArray repeated, qint64 times, QByteArray tail)
        : m_head(std::move(head)), m_repeated(std::move(repeated)), m_times(times), m_tail(std::move(tail))
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential, so a reader can neither seek nor ask for the size and has to work forward
    // through the bytes.
    bool isSequential() const override { return true; }
    // QIODevice may have fetched bytes ahead into its own buffer. Having made the last byte is
    // therefore not enough: without the second test a reader could stop before the final rows.
    bool atEnd() const override { return m_at >= total() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        qint64 n = 0;
        // Stops at the buffer's limit or at the end of the content, so byteAt is never asked for a
        // position beyond the last byte.
        while (n < max && m_at < total()) {
            data[n++] = byteAt(m_at++);
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 total() const { return m_head.size() + m_repeated.size() * m_times + m_tail.size(); }
    // Needs a position below total(). Each part is looked up relative to its own start: with a
    // head of 10 bytes and "bad,row\n" repeated, position 27 becomes 17, and 17 % 8 = 1 gives the
    // 'a'.
    char byteAt(qint64 at) const
    {
        if (at < m_head.size())
            return m_head[at];
        at -= m_head.size();
        if (at < m_repeated.size() * m_times)
            return m_repeated[at % m_repeated.size()];
        return m_tail[at - m_repeated.size() * m_times];
    }
    QByteArray m_head, m_repeated;
    qint64 m_times;
    QByteArray m_tail;
    qint64 m_at = 0;
};

// Rows as the database publishes them (its documentation's examples).
const QByteArray rows[] = {
    "00008,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3 e6e7 b2b1 b3c1 b1c1 h6c1,1913,75,94,6230,"
    "crushing hangingPiece long middlegame,https://lichess.org/787zsVup/black#48,\n",
    "0000D,5rk1/1p3ppp/pq3b2/8/8/1P1Q1N2/P4PPP/3R2K1 w - - 2 27,d3d6 f8d8 d6d8 f6d8,1426,500,2,0,"
    "advantage endgame short,https://lichess.org/F8M8OS71#53,\n",
    "0009B,r2qr1k1/b1p2ppp/pp4n1/P1P1p3/4P1n1/B2P2Pb/3NBP1P/RN1QR1K1 b - - 1 16,b6c5 e2g4 h3g4 d1g4,1500,75,"
    "93,3434,advantage middlegame short,https://lichess.org/4MWQCxQ6/black#32,Kings_Pawn_Game "
    "Kings_Pawn_Game_Leonardis_Variation\n",
};

} // namespace

class TestPuzzles : public QObject {
    Q_OBJECT

private slots:
    void scheduleFollowsSm2_data();
    void scheduleFollowsSm2();
    void gradesOfAnAttempt();
    void rowsReadAndWrittenByteForByte();
    void badRowsRefusedWithTheirLine_data();
    void badRowsRefusedWithTheirLine();
    void hugeFilesInBoundedMemory();
    void importedExportedAndImportedAgain();
    void aFailedPuzzleComesBackFirst();
    void aRemovedGameTakesItsPuzzles();
    void anOlderLibraryGainsThePuzzleTables();
    void candidatesOfAReviewedGame();
    void aProofWalksTheAnswer();
    void onlyAClearAnswerMakesAPuzzle_data();
    void onlyAClearAnswerMakesAPuzzle();
};

void TestPuzzles::scheduleFollowsSm2_data()
{
    // Grades one after another, and after each the interval and the ease factor SM-2's formulas
    // give: EF' = EF + (0.1 - (5 - q) * (0.08 + (5 - q) * 0.02)), at least 1.3; I(1) = 1,
    // I(2) = 6, I(n) = I(n - 1) * EF; a grade under 3 starts over with EF unchanged.
    QTest::addColumn<QList<int>>("grades");
    QTest::addColumn<QList<int>>("intervals");
    QTest::addColumn<QList<double>>("eases");
    // The interval uses the ease already updated by the same grade, rounded to whole days: 6 * 2.8
    // = 16.8 gives 17, then 17 * 2.9 = 49.3 gives 49. With the ease from before the grade the last
    // would be 48.
    QTest::newRow("always 5") << QList<int>{5, 5, 5, 5} << QList<int>{1, 6, 17, 49}
                              << QList<double>{2.6, 2.7, 2.8, 2.9};
    QTest::newRow("always 4: the ease stays")
        << QList<int>{4, 4, 4} << QList<int>{1, 6, 15} << QList<double>{2.5, 2.5, 2.5};
    // A 3 takes 0.14 off the ease: 0.1 - 2 * (0.08 + 2 * 0.02). The third interval is then 6 *
    // 2.08 = 12.48, so 12.
    QTest::newRow("3s wear the ease down to its floor")
        << QList<int>{3, 3, 3, 3, 3, 3, 3, 3} << QList<int>{1, 6, 12, 23, 41, 68, 103, 142}
        << QList<double>{2.36, 2.22, 2.08, 1.94, 1.8, 1.66, 1.52, 1.38};
    // The ninth grade would bring 1.38 down to 1.24, so the floor of 1.3 applies. The intervals go
    // on growing: 142 * 1.3 = 184.6 gives 185.
    QTest::newRow("the floor") << QList<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}
                               << QList<int>{1, 6, 12, 23, 41, 68, 103, 142, 185, 241}
                               << QList<double>{2.36, 2.22, 2.08, 1.94, 1.8, 1.66, 1.52, 1.38, 1.3, 1.3};
    // After the 2 the count of successes begins again, so the 4 gives 1 day and the 5 gives 6, not
    // a multiple of the 17 days reached before.
    QTest::newRow("a failure starts over, the ease kept")
        << QList<int>{5, 5, 5, 2, 4, 5} << QList<int>{1, 6, 17, 1, 1, 6} << QList<double>{2.6, 2.7, 2.8, 2.8, 2.8, 2.9};
    QTest::newRow("0 and 1 alike") << QList<int>{0, 1, 5} << QList<int>{1, 1, 1} << QList<double>{2.5, 2.5, 2.6};
}

void TestPuzzles::scheduleFollowsSm2()
{
    QFETCH(QList<int>, grades);
    QFETCH(QList<int>, intervals);
    QFETCH(QList<double>, eases);
    // A fixed time in UTC, where a day is always 24 hours, so a change of the local clock cannot
    // shift the due times.
    const QDateTime start(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
    // A default state stands for a puzzle never tried. Its ease is 2.5, as a first grade of 4,
    // which changes nothing, leaves 2.5.
    Schedule::State state;
    QDateTime when = start;
    for (qsizetype i = 0; i < grades.size(); ++i) {
        state = Schedule::next(state, grades[i], when);
        QCOMPARE(state.intervalDays, intervals[i]);
        // The ease is a sum of decimal steps that binary doubles hold only approximately, hence a
        // tolerance instead of equality.
        QVERIFY2(std::abs(state.ease - eases[i]) < 1e-9, qPrintable(QString::number(state.ease)));
        QCOMPARE(state.due, when.addDays(intervals[i]));
        // The next attempt comes exactly when it is due. Due times count from the attempt, so when
        // has to move along with them.
        when = state.due;
    }
}

void TestPuzzles::gradesOfAnAttempt()
{
    // With a second argument of 0, a solved attempt earns 5 at 10 and 4 at 61. A second argument
    // of 1 brings it to 3, still a pass. The unsolved ones get 1 or 0, below the 3 at which the
    // schedule starts over.
    QCOMPARE(Schedule::gradeOf(true, 0, 10), 5);
    QCOMPARE(Schedule::gradeOf(true, 0, 61), 4);
    QCOMPARE(Schedule::gradeOf(true, 1, 10), 3);
    QCOMPARE(Schedule::gradeOf(false, 2, 10), 1);
    QCOMPARE(Schedule::gradeOf(false, 0, 10), 0);
}

void TestPuzzles::rowsReadAndWrittenByteForByte()
{
    QByteArray file = QByteArray(PuzzleCsv::header) + '\n';
    for (const QByteArray &row : rows)
        file += row;
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    PuzzleCsv::Reader reader(buffer);
    QByteArray written = QByteArray(PuzzleCsv::header) + '\n';
    int read = 0;
    // An empty optional ends the reading. It does not stand for a bad row, since those are counted
    // and passed over, so refused() is checked separately.
    while (const std::optional<PuzzleRow> row = reader.next()) {
        // Built from the parsed fields, not from the line that was read, so a number or a FEN
        // written in another form would show. The rows cover both an empty and a filled last
        // field.
        written += PuzzleCsv::write(*row);
        ++read;
    }
    QCOMPARE(read, 3);
    QCOMPARE(reader.refused(), 0);
    QCOMPARE(written, file);
}

void TestPuzzles::badRowsRefusedWithTheirLine_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("reason");
    const QByteArray good = rows[0];
    QByteArray badFen = good;
    // A digit in a FEN rank counts empty squares and cannot exceed 8, so the 9 is reported as a
    // letter that is no piece.
    badFen.replace("r6k/pp2r2p", "r6k/pp2r2p9");
    QTest::newRow("bad FEN") << badFen
                             << "00008: its FEN is no position: the FEN's board holds a letter that is no piece";
    QByteArray notUci = good;
    // The right move in the wrong notation. Moves are numbered from 1 in the reason, and the
    // opponent's is the first.
    notUci.replace("f2g3 e6e7", "Bxg3 e6e7");
    QTest::newRow("not UCI") << notUci << "00008: move 1, Bxg3, is not UCI";
    QByteArray illegal = good;
    // Well-formed UCI, but the rook on e6 cannot pass the black rook on e7. To find this, the
    // reader has to play the first move and test the second in the position it leads to.
    illegal.replace("e6e7 b2b1", "e6e8 b2b1");
    QTest::newRow("illegal") << illegal << "00008: move 2, e6e8, is not legal there";
    // Too few fields to tell them apart, so the reason gives the count, 3, instead of starting
    // with the row's id.
    QTest::newRow("fields missing") << QByteArray("00008,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3\n")
                                    << "a row has 9 or 10 fields (3)";
    QByteArray rating = good;
    rating.replace(",1913,", ",high,");
    QTest::newRow("rating")
        << rating << "00008: the rating, its deviation, the popularity or the plays is not a number in its range";
    QTest::newRow("one move only")
        << QByteArray("00X,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3,1913,75,94,6230,x,u,\n")
        << "00X: it needs the opponent's move and at least one move of the solver";
    // The line break is needed to end the long line; without it the good row that follows would be
    // swallowed as part of it.
    QTest::newRow("too long") << QByteArray(PuzzleCsv::maxLineBytes + 10, 'x') + '\n'
                              << "the line is longer than 4096 bytes";
}

void TestPuzzles::badRowsRefusedWithTheirLine()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, reason);
    // The bad row between two good ones: refused with its line, both others read.
    QByteArray file = QByteArray(PuzzleCsv::header) + '\n' + rows[1] + row + rows[2];
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    PuzzleCsv::Reader reader(buffer);
    QStringList ids;
    while (const std::optional<PuzzleRow> read = reader.next())
        ids << read->id;
    // Both good rows arrive, so the reader finds the start of the next line again after any of
    // these faults.
    QCOMPARE(ids, (QStringList{"0000D", "0009B"}));
    QCOMPARE(reader.refused(), 1);
    // Lines are counted from 1 with the header included: the header is 1, the first good row 2 and
    // the bad one 3.
    QCOMPARE(reader.refusals().front().line, 3);
    QCOMPARE(reader.refusals().front().reason, reason);
}

void TestPuzzles::hugeFilesInBoundedMemory()
{
    // A line of 100 MB: skipped, never held; the row after it read.
    {
        MadeFile file(QByteArray(PuzzleCsv::header) + '\n', QByteArray(1 << 20, 'x'), 100, "\n" + rows[0]);
        PuzzleCsv::Reader reader(file);
        const std::optional<PuzzleRow> row = reader.next();
        QVERIFY(row);
        QCOMPARE(row->id, QStringLiteral("00008"));
        QCOMPARE(reader.refused(), 1);
        QCOMPARE(reader.refusals().front().line, 2);
    }
    // A million bad rows: each counted, the first thousand kept with their lines.
    {
        MadeFile file(QByteArray(PuzzleCsv::header) + '\n', "bad,row\n", 1000000, rows[2]);
        PuzzleCsv::Reader reader(file);
        // One call passes a million refused rows before it returns the good one, so skipping must
        // not use recursion or storage that grows with the rows.
        const std::optional<PuzzleRow> row = reader.next();
        QVERIFY(row);
        QCOMPARE(row->id, QStringLiteral("0009B"));
        QCOMPARE(reader.refused(), 1000000);
        QCOMPARE(reader.refusals().size(), PuzzleCsv::maxRefusalsKept);
        QCOMPARE(reader.refusals().back().line, qint64(PuzzleCsv::maxRefusalsKept) + 1);
        QVERIFY(!reader.next());
    }
}

namespace {

// Opens library.sqlite in the given folder, so a second call with the same folder reaches the same
// data. On failure it logs the reason and returns null; callers test that with QVERIFY, which
// returns without a value and so cannot be used here.
std::unique_ptr<Library> newLibrary(const QTemporaryDir &dir)
{
    QString why;
    std::unique_ptr<Library> library = Library::open(dir.filePath(QStringLiteral("library.sqlite")), true, &why);
    if (!library)
        qWarning("%s", qPrintable(why));
    return library;
}

// Puts the header in front. The lines must bring their own line breaks, as the entries of rows do.
QByteArray csvOf(std::initializer_list<QByteArray> lines)
{
    QByteArray file = QByteArray(PuzzleCsv::header) + '\n';
    for (const QByteArray &line : lines)
        file += line;
    return file;
}

} // namespace

void TestPuzzles::importedExportedAndImportedAgain()
{
    QTemporaryDir dir;
    std::unique_ptr<Library> library = newLibrary(dir);
    QVERIFY(library);
    QByteArray file = csvOf({rows[0], "broken row\n", rows[1], rows[2]});
    QBuffer in(&file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QList<qint64> lines;
    PuzzleStore::Imported counts =
        PuzzleStore::importCsv(*library, in, [&](qint64 line, const QString &) { lines << line; });
    QCOMPARE(counts.added, 3);
    QCOMPARE(counts.refused, 1);
    QCOMPARE(lines, QList<qint64>{3});
    // Exported: the rows as they were, byte for byte, the broken one left out.
    QByteArray out;
    QBuffer exported(&out);
    QVERIFY(exported.open(QIODevice::WriteOnly));
    // Returns the number of rows written. They come out in the order they were imported, which the
    // comparison of whole files relies on.
    QCOMPARE(PuzzleStore::exportCsv(*library, exported), 3);
    QCOMPARE(out, csvOf({rows[0], rows[1], rows[2]}));
    // By a theme: only its puzzles.
    QByteArray middlegame;
    QBuffer byTheme(&middlegame);
    QVERIFY(byTheme.open(QIODevice::WriteOnly));
    // Rows 0 and 2 carry the theme middlegame; row 1 is an endgame.
    QCOMPARE(PuzzleStore::exportCsv(*library, byTheme, QStringLiteral("middlegame")), 2);
    // The same file again: the same puzzles, none added.
    in.seek(0);
    counts = PuzzleStore::importCsv(*library, in, {});
    QCOMPARE(counts.added, 0);
    // Puzzles are recognised as already stored, so a repeated import updates them instead of
    // adding copies. The empty callback shows that the refusals need not be listened to.
    QCOMPARE(counts.updated, 3);
    QCOMPARE(library->db().integer("SELECT count(*) FROM puzzles"), 3);
}

void TestPuzzles::aFailedPuzzleComesBackFirst()
{
    QTemporaryDir dir;
    std::unique_ptr<Library> library = newLibrary(dir);
    QVERIFY(library);
    QByteArray file = csvOf({rows[0], rows[1], rows[2]});
    QBuffer in(&file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    PuzzleStore::importCsv(*library, in, {});
    const QDateTime monday(QDate(2026, 12, 14), QTime(19, 0));

    // New puzzles in the order they came; the first failed, the second solved.
    std::optional<PuzzleStore::Stored> puzzle = PuzzleStore::next(*library, monday);
    QVERIFY(puzzle);
    QCOMPARE(puzzle->row.id, QStringLiteral("00008"));
    QVERIFY(!puzzle->schedule);
    const qint64 failed = puzzle->id;
    QCOMPARE(PuzzleStore::attempt(*library, failed, false, 40, 1, monday).intervalDays, 1);
    // The failed one is due again at once, but not before another: a new one comes next.
    puzzle = PuzzleStore::next(*library, monday, {}, failed);
    QCOMPARE(puzzle->row.id, QStringLiteral("0000D"));
    const Schedule::State solved = PuzzleStore::attempt(*library, puzzle->id, true, 12, 0, monday.addSecs(60));
    QCOMPARE(solved.intervalDays, 1);
    QCOMPARE(PuzzleStore::next(*library, monday.addSecs(61), {}, puzzle->id)->id, failed);
    // Tuesday evening both are due: the failed one, due longest, comes first; then the other.
    const QDateTime tuesday = monday.addDays(1).addSecs(120);
    puzzle = PuzzleStore::next(*library, tuesday);
    QCOMPARE(puzzle->id, failed);
    QCOMPARE(puzzle->schedule->due, monday.toUTC());
    PuzzleStore::attempt(*library, failed, true, 20, 0, tuesday);
    QCOMPARE(PuzzleStore::next(*library, tuesday)->row.id, QStringLiteral("0000D"));

    const PuzzleStore::Stats stats = PuzzleStore::stats(*library, tuesday);
    QCOMPARE(stats.puzzles, 3);
    QCOMPARE(stats.fresh, 1);
    QCOMPARE(stats.due, 1);
    QCOMPARE(stats.triedToday, 1);
    QCOMPARE(stats.solvedToday, 1);
    QCOMPARE(stats.streak, 2); // Monday and Tuesday
    QCOMPARE(stats.byTheme.value(QStringLiteral("crushing")).tried, 2);
    QCOMPARE(stats.byTheme.value(QStringLiteral("crushing")).solved, 1);
    QCOMPARE(stats.byTheme.value(QStringLiteral("endgame")).solved, 1);
    QCOMPARE(library->db().integer("SELECT count(*) FROM attempts"), 3);
}

void TestPuzzles::aRemovedGameTakesItsPuzzles()
{
    QTemporaryDir dir;
    std::unique_ptr<Library> library = newLibrary(dir);
    QVERIFY(library);
    qint64 game = 0;
    {
        LibraryImport import(*library, {});
        std::vector<chess::Move> moves;
        chess::Position position;
        // SAN has meaning only in a position, so each move is played before the next one is
        // parsed.
        for (const char *san : {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6"}) {
            moves.push_back(*position.parseSan(san));
            position.play(moves.back());
        }
        QVERIFY(import.importGame({{"White", "A"}, {"Black", "B"}}, "*", chess::Position(), moves, &game));
    }
    PuzzleRow row;
    // Before 3... Nf6: the opponent's move, then the mate the game missed... or found.
    row.fen = "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3";
    // The first move leads into the puzzle and the second is the solver's answer, the same layout
    // as in the CSV rows.
    row.moves = {"g8f6", "h5f7"};
    // An empty string means the row is valid: the FEN can be read and both moves are legal in
    // turn.
    QCOMPARE(PuzzleCsv::problemOf(row), std::string());
    const qint64 id = PuzzleStore::put(*library, row, PuzzleStore::Kind::MissedChance, game, 5);
    PuzzleStore::attempt(*library, id, true, 5, 0, QDateTime::currentDateTimeUtc());
    // Confirms that the attempt stored a schedule, so the zeros below mean something was removed.
    QCOMPARE(library->db().integer("SELECT count(*) FROM schedules"), 1);
    // Plain SQL, without the puzzle code taking part. The removal of the puzzles, and of their
    // schedules and attempts in turn, must therefore happen inside the database.
    library->db().exec("DELETE FROM games");
    QCOMPARE(library->db().integer("SELECT count(*) FROM puzzles"), 0);
    QCOMPARE(library->db().integer("SELECT count(*) FROM schedules"), 0);
    QCOMPARE(library->db().integer("SELECT count(*) FROM attempts"), 0);
}

void TestPuzzles::anOlderLibraryGainsThePuzzleTables()
{
    QTemporaryDir dir;
    {
        std::unique_ptr<Library> library = newLibrary(dir);
        QVERIFY(library);
        library->db().exec("DROP TABLE puzzles; DROP TABLE schedules; DROP TABLE attempts; PRAGMA user_version = 6");
    }
    std::unique_ptr<Library> library = newLibrary(dir);
    QVERIFY(library);
    QCOMPARE(library->db().integer("PRAGMA user_version"), Library::schema);
    QCOMPARE(library->db().integer("SELECT count(*) FROM sqlite_schema WHERE name IN ('puzzles', 'schedules', "
                                   "'attempts', 'games_removed_puzzles', 'puzzles_removed', 'puzzle_runs')"),
             6);
}

void TestPuzzles::candidatesOfAReviewedGame()
{
    // 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6?? 4. Nc3?? (4. Qxf7# was there) Nd4: Black's blunder is a
    // puzzle for Black; White's reply that let it go is a missed chance for White.
    using chess::uci::Score;
    chess::Position position;
    std::vector<chess::Move> moves;
    for (const char *san : {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Nc3", "Nd4"}) {
        moves.push_back(*position.parseSan(san));
        position.play(moves.back());
    }
    Review review = Review::of(chess::Position(), moves);
    // From the side to move's view: level until 3... Nf6, then White mates in one; after 4. Nc3 level.
    const Score scores[] = {{Score::Centipawns, 30},  {Score::Centipawns, -30}, {Score::Centipawns, 30},
                            {Score::Centipawns, -10}, {Score::Centipawns, 20},  {Score::Centipawns, -20},
                            {Score::Mate, 1},         {Score::Centipawns, 10},  {Score::Centipawns, 0}};
    for (std::size_t i = 0; i < review.evals.size(); ++i) {
        review.evals[i].known = true;
        review.evals[i].score = scores[i];
        if (i < moves.size())
            review.evals[i].line = {moves[i]};
    }
    review.evals[5].line = {*review.positions[5].parseSan("g6")};
    review.evals[6].line = {*review.positions[6].parseSan("Qxf7#")};

    const std::vector<PuzzleCandidates::Candidate> black = PuzzleCandidates::find(review, chess::Black);
    QCOMPARE(black.size(), std::size_t(1));
    QCOMPARE(int(black[0].kind), int(PuzzleCandidates::Kind::MyMistake));
    QCOMPARE(black[0].ply, 5);
    QCOMPARE(black[0].position.san(black[0].line[0]), std::string("g6"));
    QCOMPARE(int(black[0].mark), int(Judgement::Mark::Blunder));

    const std::vector<PuzzleCandidates::Candidate> white = PuzzleCandidates::find(review, chess::White);
    // 4. Nc3 is White's blunder too; its position is one candidate, the chance missed.
    QCOMPARE(white.size(), std::size_t(1));
    QCOMPARE(int(white[0].kind), int(PuzzleCandidates::Kind::MissedChance));
    QCOMPARE(white[0].ply, 6);
    QCOMPARE(white[0].position.san(white[0].line[0]), std::string("Qxf7#"));

    // Both are worth the deeper search; with White only a pawn up after 3... Nf6, neither is.
    QVERIFY(PuzzleCandidates::worthProving(review, black[0]));
    QVERIFY(PuzzleCandidates::worthProving(review, white[0]));
    Review level = review;
    level.evals[6].score = {Score::Centipawns, 100};
    QVERIFY(!PuzzleCandidates::worthProving(level, black[0]));
    QVERIFY(!PuzzleCandidates::worthProving(level, white[0]));

    // A best line that is not legal where it stands makes no puzzle.
    review.evals[6].line = {*chess::Position().parseSan("e4")};
    QCOMPARE(PuzzleCandidates::find(review, chess::White).size(), std::size_t(0));
}

void TestPuzzles::onlyAClearAnswerMakesAPuzzle_data()
{
    using chess::uci::Score;
    // The kinds travel as int, which Qt's test tables can hold without registering the type, and
    // are cast back in the test.
    QTest::addColumn<int>("bestKind");
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("secondKind");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("clear");
    const int cp = Score::Centipawns, mate = Score::Mate, none = Score::None;
    // Winning chances 2 / (1 + e^(-0.00368208 cp)) - 1: +3.00 is 0.50, +2.00 0.35, +1.00 0.18.
    QTest::newRow("+3 against level") << cp << 300 << cp << 0 << true;
    // The gap is 0.50 - 0.35 = 0.15, too small for one move to be the only answer.
    QTest::newRow("+3 against +2: two good moves") << cp << 300 << cp << 200 << false;
    QTest::newRow("mate against +1") << mate << 2 << cp << 100 << true;
    // Both moves mate, so the faster one does not count as the single answer.
    QTest::newRow("mate in 2 against mate in 3: two answers") << mate << 2 << mate << 3 << false;
    QTest::newRow("mate against being mated") << mate << 1 << mate << -4 << true;
    // 4 pawns apart, yet the chances are 0.93 and 0.73. The gap is taken in chances, not in pawns,
    // so it is only about 0.20.
    QTest::newRow("+9 against +5: both winning") << cp << 900 << cp << 500 << false;
    // 2.5 pawns apart, but around level: 0.18 against -0.27 is a gap of 0.45. It is clear where
    // the larger difference in the row above is not.
    QTest::newRow("+1 against -1.5") << cp << 100 << cp << -150 << true;
    // Without a second score there is nothing to be better than, so a forced move is not a clear
    // answer.
    QTest::newRow("only one legal move") << cp << 300 << none << 0 << false;
}

void TestPuzzles::onlyAClearAnswerMakesAPuzzle()
{
    using chess::uci::Score;
    QFETCH(int, bestKind);
    QFETCH(int, best);
    QFETCH(int, secondKind);
    QFETCH(int, second);
    QFETCH(bool, clear);
    QCOMPARE(PuzzleCandidates::clearlyBest({Score::Kind(bestKind), best}, {Score::Kind(secondKind), second}), clear);
    // Decisive: a mate, or +2.5 pawns and more.
    QVERIFY(PuzzleCandidates::decisive({Score::Mate, 3}));
    QVERIFY(PuzzleCandidates::decisive({Score::Centipawns, 400}));
    // +3.00 is not enough while +4.00 is, so the bound lies between them.
    QVERIFY(!PuzzleCandidates::decisive({Score::Centipawns, 300}));
    // A negative mate is one suffered by the side whose score it is, so it does not count as
    // decisive in that side's favour.
    QVERIFY(!PuzzleCandidates::decisive({Score::Mate, -2}));
}

QTEST_GUILESS_MAIN(TestPuzzles)
void TestPuzzles::aProofWalksTheAnswer()
{
    // A candidate after 1. e4 e5, White to solve; the game played 2. Qh5. Each step gives what a
    // search of two lines said: the best score and line, the second score.
    using chess::uci::Score;
    chess::Position start;
    for (const char *san : {"e4", "e5"})
        start.play(*start.parseSan(san));
    const auto line = [](chess::Position at, std::initializer_list<const char *> sans) {
        std::vector<chess::Move> moves;
        for (const char *san : sans) {
            moves.push_back(*at.parseSan(san));
            at.play(moves.back());
        }
        return moves;
    };
    const auto candidate = [&](PuzzleCandidates::Kind kind) {
        return PuzzleCandidates::Candidate{kind, 2, start, line(start, {"Nf3"}), Judgement::Mark::Blunder};
    };
    const chess::Move played = *start.parseSan("Qh5");
    const Score winning{Score::Centipawns, 400}, level{Score::Centipawns, 0}, lost{Score::Centipawns, -500};

    // Two only moves, then one of two good ones: the line is the two, the reply between them the
    // engine's, and it ends decisive.
    PuzzleProof twoMoves(candidate(PuzzleCandidates::Kind::MissedChance), played, 0);
    twoMoves.searched(winning, line(start, {"Nf3", "Nc6"}), level);
    QVERIFY(!twoMoves.done());
    twoMoves.searched(winning, line(twoMoves.position(), {"Bb5", "a6"}), level);
    twoMoves.searched(winning, line(twoMoves.position(), {"Ba4"}), winning);
    QVERIFY(twoMoves.kept());
    QCOMPARE(twoMoves.solution(), line(start, {"Nf3", "Nc6", "Bb5"}));

    // The only move that holds the balance after the player's own blunder is a puzzle; the same
    // move as a missed chance gains nothing decisive, and is none.
    PuzzleProof holds(candidate(PuzzleCandidates::Kind::MyMistake), played, -0.8);
    holds.searched(level, line(start, {"Nf3"}), lost);
    QVERIFY(holds.kept());
    PuzzleProof gainsNothing(candidate(PuzzleCandidates::Kind::MissedChance), played, -0.8);
    gainsNothing.searched(level, line(start, {"Nf3"}), lost);
    QVERIFY(gainsNothing.done() && !gainsNothing.kept());

    // Two good first moves, or the game's own move found best after all: no puzzle.
    PuzzleProof twoGood(candidate(PuzzleCandidates::Kind::MissedChance), played, 0);
    twoGood.searched(winning, line(start, {"Nf3"}), winning);
    QCOMPARE(twoGood.why(), std::string("the best move is not the only good one"));
    PuzzleProof gameMove(candidate(PuzzleCandidates::Kind::MyMistake), played, 0);
    gameMove.searched(winning, line(start, {"Qh5"}), level);
    QCOMPARE(gameMove.why(), std::string("the deeper search prefers the game's own move"));

    // The lines stop at maxSolverMoves of the solver's.
    PuzzleProof longest(candidate(PuzzleCandidates::Kind::MissedChance), played, 0);
    const char *const moves[][2] = {{"Nf3", "Nc6"}, {"Bb5", "a6"}, {"Ba4", "Nf6"}, {"O-O", "Be7"}, {"Re1", "b5"}};
    for (const auto &pair : moves) {
        if (longest.done())
            break;
        longest.searched(winning, line(longest.position(), {pair[0], pair[1]}), level);
    }
    QVERIFY(longest.kept());
    QCOMPARE(longest.solution().size(), std::size_t(2 * PuzzleProof::maxSolverMoves - 1));
}

#include "test_puzzles.moc"
