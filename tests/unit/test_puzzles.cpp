// Puzzles' foundations: the schedule against SM-2's published formulas, and the public puzzle
// database's CSV rows read and written byte for byte, a bad row refused with its line while the
// rest are read, in bounded memory whatever the file.
#include "puzzles/puzzlecsv.h"
#include "puzzles/schedule.h"

#include <QBuffer>
#include <QTest>

#include <cmath>

namespace {

// Bytes made as they are read: a file of any size without holding it.
class MadeFile : public QIODevice {
public:
    MadeFile(QByteArray head, QByteArray repeated, qint64 times, QByteArray tail)
        : m_head(std::move(head)), m_repeated(std::move(repeated)), m_times(times), m_tail(std::move(tail))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_at >= total() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        qint64 n = 0;
        while (n < max && m_at < total()) {
            data[n++] = byteAt(m_at++);
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 total() const { return m_head.size() + m_repeated.size() * m_times + m_tail.size(); }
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
};

void TestPuzzles::scheduleFollowsSm2_data()
{
    // Grades one after another, and after each the interval and the ease factor SM-2's formulas
    // give: EF' = EF + (0.1 - (5 - q) * (0.08 + (5 - q) * 0.02)), at least 1.3; I(1) = 1,
    // I(2) = 6, I(n) = I(n - 1) * EF; a grade under 3 starts over with EF unchanged.
    QTest::addColumn<QList<int>>("grades");
    QTest::addColumn<QList<int>>("intervals");
    QTest::addColumn<QList<double>>("eases");
    QTest::newRow("always 5") << QList<int>{5, 5, 5, 5} << QList<int>{1, 6, 17, 49}
                              << QList<double>{2.6, 2.7, 2.8, 2.9};
    QTest::newRow("always 4: the ease stays")
        << QList<int>{4, 4, 4} << QList<int>{1, 6, 15} << QList<double>{2.5, 2.5, 2.5};
    QTest::newRow("3s wear the ease down to its floor")
        << QList<int>{3, 3, 3, 3, 3, 3, 3, 3} << QList<int>{1, 6, 12, 23, 41, 68, 103, 142}
        << QList<double>{2.36, 2.22, 2.08, 1.94, 1.8, 1.66, 1.52, 1.38};
    QTest::newRow("the floor") << QList<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}
                               << QList<int>{1, 6, 12, 23, 41, 68, 103, 142, 185, 241}
                               << QList<double>{2.36, 2.22, 2.08, 1.94, 1.8, 1.66, 1.52, 1.38, 1.3, 1.3};
    QTest::newRow("a failure starts over, the ease kept")
        << QList<int>{5, 5, 5, 2, 4, 5} << QList<int>{1, 6, 17, 1, 1, 6} << QList<double>{2.6, 2.7, 2.8, 2.8, 2.8, 2.9};
    QTest::newRow("0 and 1 alike") << QList<int>{0, 1, 5} << QList<int>{1, 1, 1} << QList<double>{2.5, 2.5, 2.6};
}

void TestPuzzles::scheduleFollowsSm2()
{
    QFETCH(QList<int>, grades);
    QFETCH(QList<int>, intervals);
    QFETCH(QList<double>, eases);
    const QDateTime start(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
    Schedule::State state;
    QDateTime when = start;
    for (qsizetype i = 0; i < grades.size(); ++i) {
        state = Schedule::next(state, grades[i], when);
        QCOMPARE(state.intervalDays, intervals[i]);
        QVERIFY2(std::abs(state.ease - eases[i]) < 1e-9, qPrintable(QString::number(state.ease)));
        QCOMPARE(state.due, when.addDays(intervals[i]));
        when = state.due;
    }
}

void TestPuzzles::gradesOfAnAttempt()
{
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
    while (const std::optional<PuzzleRow> row = reader.next()) {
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
    badFen.replace("r6k/pp2r2p", "r6k/pp2r2p9");
    QTest::newRow("bad FEN") << badFen
                             << "00008: its FEN is no position: the FEN's board holds a letter that is no piece";
    QByteArray notUci = good;
    notUci.replace("f2g3 e6e7", "Bxg3 e6e7");
    QTest::newRow("not UCI") << notUci << "00008: move 1, Bxg3, is not UCI";
    QByteArray illegal = good;
    illegal.replace("e6e7 b2b1", "e6e8 b2b1");
    QTest::newRow("illegal") << illegal << "00008: move 2, e6e8, is not legal there";
    QTest::newRow("fields missing") << QByteArray("00008,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3\n")
                                    << "a row has 9 or 10 fields (3)";
    QByteArray rating = good;
    rating.replace(",1913,", ",high,");
    QTest::newRow("rating")
        << rating << "00008: the rating, its deviation, the popularity or the plays is not a number in its range";
    QTest::newRow("one move only")
        << QByteArray("00X,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3,1913,75,94,6230,x,u,\n")
        << "00X: it needs the opponent's move and at least one move of the solver";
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
    QCOMPARE(ids, (QStringList{"0000D", "0009B"}));
    QCOMPARE(reader.refused(), 1);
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
        const std::optional<PuzzleRow> row = reader.next();
        QVERIFY(row);
        QCOMPARE(row->id, QStringLiteral("0009B"));
        QCOMPARE(reader.refused(), 1000000);
        QCOMPARE(reader.refusals().size(), PuzzleCsv::maxRefusalsKept);
        QCOMPARE(reader.refusals().back().line, qint64(PuzzleCsv::maxRefusalsKept) + 1);
        QVERIFY(!reader.next());
    }
}

QTEST_GUILESS_MAIN(TestPuzzles)
#include "test_puzzles.moc"
