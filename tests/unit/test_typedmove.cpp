#include "game.h"
#include "gamefiles/journal.h"
#include "moves/drophandler.h"
#include "moves/typedmove.h"

#include <QTest>

namespace {

using Drops = QList<std::pair<int, int>>;

// What a game leaves behind: the journal, the record file and the board.
struct Outcome {
    QByteArray journal, records;
    QStringList board;
    bool operator==(const Outcome &) const = default;
};

Outcome outcomeOf(const Game &game)
{
    Outcome out{game.journal(), game.dir.read(QStringLiteral("RF000.dat")), {}};
    for (int i = 0; i < 64; ++i)
        out.board.append(game.state.board[i].imageName + u'/' + game.state.board[i].pieceName);
    return out;
}

Game *recording(Game *game)
{
    game->state.recordFileName = QStringLiteral("RF000.dat");
    return game;
}

// The opening moves that clear the way for White's castling: e4 e5 Nf3 Nc6 Bc4 Bc5.
const QStringList opening{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"};
const Drops openingDrops{{51, 35}, {11, 27}, {57, 42}, {6, 21}, {58, 37}, {2, 29}};

} // namespace

class TestTypedMove : public QObject {
    Q_OBJECT
private slots:
    void typedMovesWriteWhatDragsWrite_data();
    void typedMovesWriteWhatDragsWrite();
    void promotionGoesThroughThePanel();
    void refusedMovesWriteNothing_data();
    void refusedMovesWriteNothing();
    void turnFollowsTheLastMover();
};

void TestTypedMove::typedMovesWriteWhatDragsWrite_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<Drops>("drops");
    QTest::addColumn<QString>("said"); // by the last typed move
    QTest::newRow("e4") << QStringList{"e4"} << Drops{{51, 35}} << "White: Pawn e2 to e4 (e4)";
    QTest::newRow("e2e4") << QStringList{"e2e4"} << Drops{{51, 35}} << "White: Pawn e2 to e4 (e4)";
    QTest::newRow("e2-e4, then Nf6") << QStringList{"e2-e4", "Nf6"} << Drops{{51, 35}, {1, 18}}
                                     << "Yellow: Knight g8 to f6 (Nf6)";
    QTest::newRow("g1f3") << QStringList{"g1f3"} << Drops{{57, 42}} << "White: Knight g1 to f3 (Nf3)";
    QTest::newRow("O-O") << opening + QStringList{"O-O"} << openingDrops + Drops{{59, 57}, {56, 58}}
                         << "White: King e1 to g1 and Rook h1 to f1 (O-O)";
    QTest::newRow("0-0 as squares") << opening + QStringList{"e1g1"} << openingDrops + Drops{{59, 57}, {56, 58}}
                                    << "White: King e1 to g1 and Rook h1 to f1 (O-O)";
    QTest::newRow("exd5") << QStringList{"e4", "d5", "exd5"} << Drops{{51, 35}, {12, 28}, {35, 28}}
                          << "White: Pawn e4 to d5 (exd5)";
    // Off the rules of chess, the squares form still moves what the move rules allow.
    QTest::newRow("no chess move") << QStringList{"e2e5"} << Drops{{51, 27}} << "White: Pawn e2 to e5";
}

void TestTypedMove::typedMovesWriteWhatDragsWrite()
{
    QFETCH(QStringList, typed);
    QFETCH(Drops, drops);
    QFETCH(QString, said);
    Game byKeyboard, byMouse;
    QString last;
    for (const QString &move : typed) {
        bool accepted = false;
        last = TypedMove::carryOut(recording(&byKeyboard)->context, move, &accepted);
        QVERIFY2(accepted, qPrintable(last));
    }
    for (const auto &[source, target] : drops)
        QVERIFY(Moves::handleDrop(recording(&byMouse)->context, source, target));
    QCOMPARE(last, said);
    QCOMPARE(outcomeOf(byKeyboard), outcomeOf(byMouse));
    QVERIFY(!byKeyboard.journal().isEmpty());
}

void TestTypedMove::promotionGoesThroughThePanel()
{
    // The way cleared by drops the loose rules allow: the Yellow pawn and king step aside, the
    // White pawn walks up to e7.
    const Drops clearing{{11, 27}, {3, 19}, {51, 11}};
    Game byKeyboard, byMouse;
    for (Game *game : {&byKeyboard, &byMouse})
        for (const auto &[source, target] : clearing)
            QVERIFY(Moves::handleDrop(recording(game)->context, source, target));
    bool accepted = false;
    QCOMPARE(TypedMove::carryOut(byKeyboard.context, QStringLiteral("e7e8n"), &accepted),
             QStringLiteral("White: Pawn e7 to e8, becomes Knight"));
    QVERIFY(accepted);
    // The mouse: the drag, a click on the square for the panel, the option, the End button.
    QVERIFY(Moves::handleDrop(byMouse.context, 11, 3));
    Moves::handleDrop(byMouse.context, 3, 3);
    Moves::choosePromotion(byMouse.context, "NW");
    Moves::endPromotion(byMouse.context, true);
    QCOMPARE(outcomeOf(byKeyboard), outcomeOf(byMouse));
    QCOMPARE(byKeyboard.state.board[3].pieceName, QStringLiteral("Knight"));
    QVERIFY(byKeyboard.view.calls.contains(QStringLiteral("frame White")));

    // Without its piece, the panel is left to the player.
    Game open;
    for (const auto &[source, target] : clearing)
        Moves::handleDrop(open.context, source, target);
    QCOMPARE(TypedMove::carryOut(open.context, QStringLiteral("e7e8")),
             QStringLiteral("White: Pawn e7 to e8: the promotion panel is open, with the Queen chosen; the arrow "
                            "keys choose another, then Tab to its End button and press Space"));
    QCOMPARE(TypedMove::carryOut(open.context, QStringLiteral("d7d6")),
             QStringLiteral("d7d6: first choose the new piece in the promotion panel, then press its End button"));
}

void TestTypedMove::refusedMovesWriteNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("the rules refuse") << "g1g3"
                                      << "g1g3: the Knight cannot move there";
    QTest::newRow("no piece") << "e3e4"
                              << "e3e4: there is no piece on e3";
    QTest::newRow("no such chess move") << "Ke2"
                                        << "Ke2 names no single move of White here: type it as squares, such as e2e4";
    QTest::newRow("Yellow's move first") << "e5"
                                         << "e5 names no single move of White here: type it as squares, such as e2e4";
    QTest::newRow("no move at all") << "hello"
                                    << "hello: type a move as SAN (e4, Nf3, O-O, e8=Q) or as squares (e2e4)";
}

void TestTypedMove::refusedMovesWriteNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    Game game;
    recording(&game);
    const Outcome before = outcomeOf(game);
    bool accepted = true;
    QCOMPARE(TypedMove::carryOut(game.context, typed, &accepted), said);
    QVERIFY(!accepted);
    QCOMPARE(outcomeOf(game), before);
    QVERIFY(game.journal().isEmpty());

    // A board no chess game reaches asks for squares; squares still move.
    Game odd;
    odd.state.board[36] = odd.state.board[59]; // a second White king, put there by hand
    QCOMPARE(TypedMove::carryOut(odd.context, QStringLiteral("Nf3")),
             QStringLiteral("Nf3: the board shows no position a chess game can reach, so type the move as squares, "
                            "such as e2e4"));
    QVERIFY(TypedMove::carryOut(odd.context, QStringLiteral("g1f3"), &accepted).startsWith(QStringLiteral("White:")));
    QVERIFY(accepted);
}

void TestTypedMove::turnFollowsTheLastMover()
{
    Game game;
    QVERIFY(TypedMove::carryOut(game.context, QStringLiteral("e4")).endsWith(QStringLiteral("(e4)")));
    QVERIFY(TypedMove::carryOut(game.context, QStringLiteral("e5")).startsWith(QStringLiteral("Yellow:")));
    // Cancel Last Move takes Yellow's move back: Yellow is to move again.
    Journal::cancelLastMove(game.context);
    QCOMPARE(TypedMove::carryOut(game.context, QStringLiteral("d5")), QStringLiteral("Yellow: Pawn d7 to d5 (d5)"));
    // En passant after a double step, as SAN knows it.
    QVERIFY(TypedMove::carryOut(game.context, QStringLiteral("e5")).endsWith(QStringLiteral("(e5)")));
    QVERIFY(TypedMove::carryOut(game.context, QStringLiteral("f5")).endsWith(QStringLiteral("(f5)")));
    QCOMPARE(TypedMove::carryOut(game.context, QStringLiteral("exf6")), QStringLiteral("White: Pawn e5 to f6 (exf6)"));
}

QTEST_APPLESS_MAIN(TestTypedMove)
#include "test_typedmove.moc"
