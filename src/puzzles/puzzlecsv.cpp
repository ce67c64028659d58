/*
 * Turns puzzle rows into comma-separated lines and back. Reader::next takes one line at a time,
 * bounded in length, splits it into fields, checks numbers and word lists, and has problemOf play
 * the moves through before it hands the row out. A row that fails is counted and noted by refuse,
 * and reading goes on with the next line. write puts the columns in the order next expects.
 */
#include "puzzlecsv.h"

#include "chess/plaintext.h"
#include "chess/position.h"

#include <QIODevice>

namespace PuzzleCsv {

namespace {

// Fields are joined by commas; the database quotes none, but a field a spreadsheet saved may be
// quoted, with "" for a quote inside.
std::optional<QList<QByteArray>> fieldsOf(const QByteArray &line)
{
    // For example, a,"b,""c""", gives three fields: a, then b,"c" and an empty one.
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty()) {
            // A quote opens a quoted field only at its start; further in, it is an ordinary
            // character.
            quoted = true;
        } else if (c == ',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // A quote left open makes the whole line unusable, which next reports as 0 fields.
    if (quoted)
        return std::nullopt;
    // No comma follows the last field, so it is added here, even when empty.
    fields.append(field);
    return fields;
}

// Both bounds are allowed values. Text that is no whole number, or too large for an int, gives
// nothing.
std::optional<int> numberOf(const QByteArray &text, int min, int max)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

QStringList wordsOf(const QByteArray &text)
{
    return QString::fromStdString(chess::plainText(text.toStdString())).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Values are written without quotes, so the caller must keep commas and line breaks out of them.
// The last column is written even when there are no opening tags.
QByteArray write(const PuzzleRow &row)
{
    QByteArray moves;
    for (const std::string &move : row.moves)
        moves += (moves.isEmpty() ? "" : " ") + QByteArray::fromStdString(move);
    QByteArray line;
    line += row.id.toUtf8() + ',' + QByteArray::fromStdString(row.fen) + ',' + moves + ',';
    line += QByteArray::number(row.rating) + ',' + QByteArray::number(row.ratingDeviation) + ',' +
            QByteArray::number(row.popularity) + ',' + QByteArray::number(row.plays) + ',';
    line += row.themes.join(u' ').toUtf8() + ',' + row.gameUrl.toUtf8() + ',' + row.openingTags.join(u' ').toUtf8();
    return line + '\n';
}

// An empty string means the row is good; otherwise the first problem found, with moves counted
// from 1.
std::string problemOf(const PuzzleRow &row)
{
    std::string why;
    std::optional<chess::Position> position = chess::Position::fromFen(row.fen, &why);
    if (!position)
        return "its FEN is no position: " + why;
    // The first move is the opponent's and leads to the puzzle, so a single move would leave
    // nothing to solve.
    if (row.moves.size() < 2)
        return "it needs the opponent's move and at least one move of the solver";
    if (row.moves.size() > maxMoves)
        return "it has more than " + std::to_string(maxMoves) + " moves";
    for (std::size_t i = 0; i < row.moves.size(); ++i) {
        const std::string &text = row.moves[i];
        // The length is tested first, so text[4] is read only when there is a fifth character.
        // "e7e8q" passes, "e7e8k" does not.
        const bool uci = (text.size() == 4 || text.size() == 5) && chess::parseSquare(text.substr(0, 2)) >= 0 &&
                         chess::parseSquare(text.substr(2, 2)) >= 0 &&
                         (text.size() == 4 || std::string("qrbn").find(text[4]) != std::string::npos);
        const std::optional<chess::Move> move = uci ? position->parseSquares(text) : std::nullopt;
        // Text that is not UCI can be anything, so it is cleaned and cut to 16 characters for the
        // message; past this test it has at most 5.
        if (!uci)
            return "move " + std::to_string(i + 1) + ", " + chess::plainText(text.substr(0, 16)) + ", is not UCI";
        if (!move)
            return "move " + std::to_string(i + 1) + ", " + text + ", is not legal there";
        // Each move is judged in the position the moves before it have led to.
        position->play(*move);
    }
    return {};
}

void Reader::refuse(const QString &reason)
{
    // Every refusal is counted, but only the first maxRefusalsKept keep their reason, which bounds
    // the memory a bad file can take.
    ++m_refused;
    if (m_refusals.size() < maxRefusalsKept)
        m_refusals.push_back({m_line, reason});
}

// Returns nothing only at the end of the file, so callers can loop until then.
std::optional<PuzzleRow> Reader::next()
{
    while (!m_file.atEnd()) {
        // readLine gives at most one byte less than it is asked for: a line of more than
        // maxLineBytes, its newline aside, comes without its newline.
        QByteArray line = m_file.readLine(maxLineBytes + 2);
        // Counted once per line, overlong ones included, so the numbers in the refusals match the
        // file.
        ++m_line;
        if (line.size() > maxLineBytes && !line.endsWith('\n')) {
            // Skipped to its end a block at a time, never held whole.
            while (!line.endsWith('\n') && !m_file.atEnd())
                line = m_file.readLine(maxLineBytes + 2);
            refuse(QStringLiteral("the line is longer than %1 bytes").arg(maxLineBytes));
            continue;
        }
        // Takes off "\r\n" as well as "\n", or the carriage return would stay in the last field.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || (m_line == 1 && line.startsWith("PuzzleId,")))
            continue;
        const std::optional<QList<QByteArray>> fields = fieldsOf(line);
        if (!fields || fields->size() < 9 || fields->size() > 10) {
            refuse(QStringLiteral("a row has 9 or 10 fields (%1)").arg(fields ? fields->size() : 0));
            continue;
        }
        const QList<QByteArray> &f = *fields;
        PuzzleRow row;
        row.id = QString::fromStdString(chess::plainText(f[0].toStdString()));
        if (row.id.isEmpty()) {
            refuse(QStringLiteral("the puzzle has no id"));
            continue;
        }
        row.fen = f[1].toStdString();
        for (const QString &move : wordsOf(f[2]))
            row.moves.push_back(move.toStdString());
        const std::optional<int> rating = numberOf(f[3], 0, 4000), deviation = numberOf(f[4], 0, 1000),
                                 popularity = numberOf(f[5], -100, 100), plays = numberOf(f[6], 0, 1 << 30);
        if (!rating || !deviation || !popularity || !plays) {
            refuse(QStringLiteral("%1: the rating, its deviation, the popularity or the plays is not a number in "
                                  "its range")
                       .arg(row.id));
            continue;
        }
        row.rating = *rating;
        row.ratingDeviation = *deviation;
        row.popularity = *popularity;
        row.plays = *plays;
        row.themes = wordsOf(f[7]);
        row.gameUrl = QString::fromStdString(chess::plainText(f[8].toStdString()));
        // A row of 9 fields has no opening tags, and the list stays empty.
        if (f.size() > 9)
            row.openingTags = wordsOf(f[9]);
        if (row.themes.size() > maxThemes || row.openingTags.size() > maxThemes) {
            refuse(QStringLiteral("%1: more than %2 themes or opening tags").arg(row.id).arg(maxThemes));
            continue;
        }
        // Left for last, as it plays through the whole line, the most work of all the checks.
        if (const std::string why = problemOf(row); !why.empty()) {
            refuse(QStringLiteral("%1: %2").arg(row.id, QString::fromStdString(why)));
            continue;
        }
        return row;
    }
    return std::nullopt;
}

} // namespace PuzzleCsv
