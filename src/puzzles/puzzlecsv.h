#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QIODevice;

// A puzzle as the largest public puzzle database writes it, one CSV row:
// PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags.
// The FEN is the position before the opponent's last move; Moves, in UCI, start with that move,
// then the solution, the solver's and the opponent's moves in turn.
struct PuzzleRow {
    QString id;
    std::string fen;
    std::vector<std::string> moves;
    int rating = 1500, ratingDeviation = 500, popularity = 0, plays = 0;
    QStringList themes;
    QString gameUrl;
    QStringList openingTags;
};

namespace PuzzleCsv {

inline constexpr char header[] =
    "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags";
// Bounds of a row: far past the database's longest (some 400 bytes, 20 moves).
inline constexpr qsizetype maxLineBytes = 4096;
inline constexpr std::size_t maxMoves = 64;
inline constexpr qsizetype maxThemes = 32;
// The refusals kept with their line; past this only counted, so that a file of a million bad
// rows takes no more memory than one of a thousand.
inline constexpr std::size_t maxRefusalsKept = 1000;

// The row as one line, ended by a newline.
QByteArray write(const PuzzleRow &row);
// Why a row is no puzzle: its FEN, a move that is not UCI or not legal where it is played, a
// solution with no move of the solver; empty when it is one.
std::string problemOf(const PuzzleRow &row);

// Reads rows from a file as it comes, a line at a time: each row is read whole or refused with
// its line and reason, and reading goes on. Memory stays bounded whatever the file: a line past
// maxLineBytes is skipped without being held.
class Reader {
public:
    struct Refusal {
        qint64 line = 0; // from 1
        QString reason;
    };

    explicit Reader(QIODevice &file) : m_file(file) {}
    // The next sound row; nothing at the end of the file.
    std::optional<PuzzleRow> next();
    const std::vector<Refusal> &refusals() const { return m_refusals; }
    qint64 refused() const { return m_refused; }
    qint64 line() const { return m_line; }

private:
    void refuse(const QString &reason);

    QIODevice &m_file;
    qint64 m_line = 0;
    qint64 m_refused = 0;
    std::vector<Refusal> m_refusals;
};

} // namespace PuzzleCsv
