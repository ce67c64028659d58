/*
 * Turns what a library search returns into text ready to print, as aligned lines for a reader or
 * as compact JSON for a program. Text taken from a game passes through one filter, which settles
 * both its control characters and its encoding, before it reaches a line or an object. Moves in
 * algebraic notation and result texts go in unfiltered. The functions keep no state and print
 * nothing, so the caller chooses the form and sends it out. In the JSON a value that is not known
 * is mostly null, while the lines show a dash or leave it out.
 */
#include "libraryoutput.h"

#include "chess/plaintext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace LibraryOutput {

// Filters the bytes once, then filters the outcome again as strict UTF-8, only to learn which
// encoding it is in. The second result is compared and thrown away.
QString textOf(const QByteArray &bytes)
{
    // The filter keeps Latin-1 letters as bytes; they are read as Latin-1 then.
    const std::string plain =
        chess::plainText(bytes.toStdString(), chess::Spaces::Question, chess::Encoding::Utf8OrLatin1);
    const QByteArray text = QByteArray::fromStdString(plain);
    // An unchanged second pass means the text already reads as UTF-8. A lone byte E9, an "é" in
    // Latin-1, is no valid UTF-8, so that pass alters it and the text is decoded as Latin-1
    // instead.
    const std::string asUtf8 = chess::plainText(plain, chess::Spaces::Question, chess::Encoding::Utf8);
    return asUtf8 == plain ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

namespace {

QString rated(const QByteArray &name, const std::optional<int> &elo)
{
    // A player without a rating gets the bare name, with no empty brackets: "Paul Morphy (2690)"
    // but "Duke Karl".
    return textOf(name) + (elo ? QStringLiteral(" (%1)").arg(*elo) : QString());
}

// Keeps the key in the JSON with null for a missing rating, so a program can tell unknown from 0.
QJsonValue optional(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString gameLine(const LibrarySearch::Game &game)
{
    // The id is filled in first and the six texts together in one call. Qt replaces their markers
    // in a single pass, so a "%3" inside a player's name stays as it is and does not swallow the
    // next value.
    QString line = QStringLiteral("%1  %2  %3 - %4  %5  %6  %7")
                       .arg(game.id)
                       .arg(textOf(game.date), rated(game.white, game.whiteElo), rated(game.black, game.blackElo),
                            QLatin1String(LibrarySearch::resultText(game.result)),
                            game.eco.isEmpty() ? QStringLiteral("-") : textOf(game.eco), textOf(game.event));
    // Joined on rather than given a marker, so a game with no next move ends at its event without
    // a trailing label.
    if (!game.next.isEmpty())
        line += QStringLiteral("  next: ") + game.next;
    return line;
}

// The width -8 pads the move on the right and 8 pads the count on the left, so rows line up: "e4"
// takes eight columns, as "[end]" does. A longer text is not cut.
QString treeLine(const LibrarySearch::TreeMove &move)
{
    // The games that end in the position stand as "[end]", as in SCID's tree.
    return QStringLiteral("%1 %2 games  +%3 =%4 -%5  Elo %6  last %7")
        .arg(move.san.isEmpty() ? QStringLiteral("[end]") : move.san, -8)
        .arg(move.games, 8)
        .arg(move.white)
        .arg(move.draws)
        .arg(move.black)
        .arg(move.averageElo ? QString::number(*move.averageElo) : QStringLiteral("-"),
             move.lastDate.isEmpty() ? QStringLiteral("-") : textOf(move.lastDate));
}

QByteArray foundJson(const LibrarySearch::Found &found)
{
    // Holds only the games handed over; "total" below is the search's own count and is not taken
    // from this array.
    QJsonArray games;
    for (const LibrarySearch::Game &game : found.games)
        games.append(QJsonObject{
            {QStringLiteral("id"), game.id},
            {QStringLiteral("white"), textOf(game.white)},
            {QStringLiteral("black"), textOf(game.black)},
            {QStringLiteral("whiteElo"), optional(game.whiteElo)},
            {QStringLiteral("blackElo"), optional(game.blackElo)},
            {QStringLiteral("result"), QLatin1String(LibrarySearch::resultText(game.result))},
            {QStringLiteral("date"), textOf(game.date)},
            {QStringLiteral("event"), textOf(game.event)},
            {QStringLiteral("eco"), textOf(game.eco)},
            {QStringLiteral("plies"), game.plies},
            {QStringLiteral("next"), game.next.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(game.next)}});
    // Compact JSON has no line break of its own, so one is added to end the document as a line.
    return QJsonDocument(QJsonObject{{QStringLiteral("total"), found.total}, {QStringLiteral("games"), games}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

QByteArray treeJson(const LibrarySearch::Tree &tree)
{
    // Builds the object for a move and for the games that end in the position alike, so both carry
    // the same counts.
    const auto row = [](const LibrarySearch::TreeMove &move) {
        QJsonObject object{{QStringLiteral("games"), move.games},
                           {QStringLiteral("white"), move.white},
                           {QStringLiteral("draws"), move.draws},
                           {QStringLiteral("black"), move.black},
                           {QStringLiteral("averageElo"), optional(move.averageElo)},
                           {QStringLiteral("lastDate"), move.lastDate.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                                : QJsonValue(textOf(move.lastDate))}};
        // The row of ended games has no move, so it lacks both keys rather than holding empty
        // ones.
        if (!move.san.isEmpty()) {
            object.insert(QStringLiteral("san"), move.san);
            object.insert(QStringLiteral("uci"), move.uci);
        }
        return object;
    };
    QJsonArray moves;
    for (const LibrarySearch::TreeMove &move : tree.moves)
        moves.append(row(move));
    // The games that end in the position: with the moves' games, they make the total.
    QJsonObject whole{{QStringLiteral("total"), tree.total}, {QStringLiteral("moves"), moves}};
    // Left out when no game ends here, so a reader of the JSON must allow for the key being
    // absent.
    if (tree.ended.games > 0)
        whole.insert(QStringLiteral("ended"), row(tree.ended));
    return QJsonDocument(whole).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray statsJson(const LibrarySearch::Stats &stats)
{
    // Either date is null when there is none to give, while the four counts are written even at
    // zero.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("games"), stats.games},
                           {QStringLiteral("plies"), stats.plies},
                           {QStringLiteral("names"), stats.names},
                           {QStringLiteral("bytes"), stats.bytes},
                           {QStringLiteral("firstDate"), stats.firstDate.isEmpty()
                                                             ? QJsonValue(QJsonValue::Null)
                                                             : QJsonValue(textOf(stats.firstDate))},
                           {QStringLiteral("lastDate"), stats.lastDate.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                                 : QJsonValue(textOf(stats.lastDate))}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

} // namespace LibraryOutput
