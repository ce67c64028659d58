/*
 * Runs moveAccepted over a table of pieces, sides, shades and targets whose verdicts are written
 * out by hand, and checks the letters of three piece names. The table has 6 x 2 x 3 x 2 = 72 rows
 * for the pieces, 12 for sides that do not exist and 3 for names that are no piece. Each row is
 * tried from both shades, so a rule that looked at the shade itself and not at whether the two
 * agree would fail.
 */
#include "moves/moverules.h"

#include <QTest>

class TestMoveRules : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void letters();
};

// Every piece against a target of the same and of the other shade, empty, held by the mover's
// own side and held by the other side; then movers that never move.
void TestMoveRules::rules_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("moverSide");
    QTest::addColumn<bool>("sameShade");
    QTest::addColumn<int>("targetSide"); // 0 empty, 1 or 2
    QTest::addColumn<bool>("accepted");

    // Both arrays are indexed by the same t as `targets`, so the three must keep one order.
    struct Rule {
        const char *piece;
        bool otherShade[3]; // target empty, own side, other side
        bool sameShade[3];
    };
    const Rule rules[] = {
        {"Pawn", {true, false, false}, {true, true, true}},    {"Knight", {true, true, true}, {false, false, false}},
        {"Bishop", {false, false, false}, {true, true, true}}, {"Rook", {true, true, true}, {true, true, true}},
        {"Queen", {true, true, true}, {true, true, true}},     {"King", {true, true, true}, {true, true, true}},
    };
    const char *targets[] = {"empty", "own piece", "other side's piece"};
    for (const Rule &rule : rules) {
        for (int moverSide : {1, 2}) {
            for (int t = 0; t < 3; ++t) {
                // 3 - moverSide gives the other side: 2 for 1, and 1 for 2.
                const int targetSide = t == 0 ? 0 : (t == 1 ? moverSide : 3 - moverSide);
                QTest::addRow("%s side %d, other shade, %s", rule.piece, moverSide, targets[t])
                    << QString::fromLatin1(rule.piece) << moverSide << false << targetSide << rule.otherShade[t];
                QTest::addRow("%s side %d, same shade, %s", rule.piece, moverSide, targets[t])
                    << QString::fromLatin1(rule.piece) << moverSide << true << targetSide << rule.sameShade[t];
            }
        }
        // For the pieces accepted on an empty square of the same shade, the side number alone
        // causes the refusal.
        QTest::addRow("%s on side 0", rule.piece) << QString::fromLatin1(rule.piece) << 0 << true << 0 << false;
        QTest::addRow("%s on side 3", rule.piece) << QString::fromLatin1(rule.piece) << 3 << true << 0 << false;
    }
    QTest::newRow("Blank") << "Blank" << 1 << true << 0 << false;
    QTest::newRow("lower-case queen") << "queen" << 1 << true << 0 << false;
    QTest::newRow("empty name") << "" << 2 << false << 0 << false;
}

void TestMoveRules::rules()
{
    QFETCH(QString, piece);
    QFETCH(int, moverSide);
    QFETCH(bool, sameShade);
    QFETCH(int, targetSide);
    QFETCH(bool, accepted);
    for (int fromShade : {5, 10}) {
        // 15 - fromShade swaps the two shades: 5 becomes 10, and 10 becomes 5.
        const int toShade = sameShade ? fromShade : 15 - fromShade;
        QCOMPARE(moveAccepted(piece, moverSide, fromShade, toShade, targetSide), accepted);
    }
}

void TestMoveRules::letters()
{
    QCOMPARE(pieceLetter(QStringLiteral("Knight")), QStringLiteral("N"));
    QCOMPARE(pieceLetter(QStringLiteral("King")), QStringLiteral("K"));
    QCOMPARE(pieceLetter(QStringLiteral("Blank")), QString());
}

QTEST_APPLESS_MAIN(TestMoveRules)
#include "test_moverules.moc"
