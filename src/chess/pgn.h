#pragma once

#include "position.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// PGN, the format every chess program reads and writes: games read as real files hold them, and
// games written as the standard asks.
namespace chess::pgn {

using Tags = std::vector<std::pair<std::string, std::string>>;

// What a game may hold, far above any real one (real games stay under 1,000 plies, SAN under
// ten characters): a game past these is kept only up to them and refused when played, so that no
// file can make the reader's memory grow beyond them.
inline constexpr std::size_t maxPlies = 10000;
inline constexpr std::size_t maxTokenLength = 255; // a move or a tag name
inline constexpr std::size_t maxTagValueLength = 4096;
inline constexpr std::size_t maxTags = 1000;
inline constexpr std::size_t maxAnnotatedBytes = 1 << 20;

// One game as read: its tags and the moves of its main line, in SAN as written.
struct Game {
    Tags tags;
    std::vector<std::string> moves;
    std::string result = "*";
    int skippedVariations = 0; // every "( ... )", nested ones too, left out
    int line = 1;              // where the game starts in the file
    // The move text as written, comments ({} and ;), NAGs and variations with it, when the game
    // has any of them (empty when it has none, or when it is past maxAnnotatedBytes): what a
    // library keeps besides the main line. Tokens are kept, spacing is not.
    std::string annotated;
    // Its annotations passed maxAnnotatedBytes, so none were kept: an importer must say so.
    bool annotationsLeftOut = false;
    // A result token ("1-0", "*", …) ended its move text.
    bool resultGiven = false;
    // Why the game is past a bound (empty when it is not), quoting at most a few dozen
    // characters of what was too long: "more than 10000 plies".
    std::string refused;

    std::string tag(std::string_view name) const;
};

// Reads PGN a game at a time: tags, {} and ; comments, NAGs, variations, % escape lines,
// results, CR LF or LF. Text without any move or tag gives no game. The text comes from a source
// in blocks of at most blockSize bytes, so that a file of any size is read in the memory of one
// block and one game.
class Reader {
public:
    // Fills the buffer with up to `size` bytes and gives how many: 0 at the end, less than 0 when
    // the text cannot be read on.
    using Source = std::function<std::ptrdiff_t(char *buffer, std::size_t size)>;
    static constexpr std::size_t blockSize = 64 * 1024;

    explicit Reader(Source source);
    explicit Reader(std::string_view text);
    // The next game; nothing at the end of the text, or when the source failed.
    std::optional<Game> next();
    // Reads past the next game, keeping none of its tags and moves; false at the end.
    bool skip();
    bool failed() const { return m_failed; }

private:
    bool refill();
    // A character is there to read.
    bool more() { return m_at < m_end || refill(); }
    char peek() const { return m_data[m_at]; }
    void step();
    void finish();
    void refuse(std::string why);
    template <typename Keep> std::size_t readRun(std::string &into, std::size_t limit, Keep keep);

    Source m_source;
    std::vector<char> m_buffer;
    const char *m_data = nullptr;
    std::size_t m_at = 0, m_end = 0;
    bool m_ended = false, m_failed = false;
    std::optional<Game> m_ready;
    Game m_game;
    bool m_started = false; // the current game holds a tag or a move
    bool m_inMoves = false; // the current game's move text has begun
    bool m_lineStart = true;
    bool m_keep = true;         // false while a game is read past
    bool m_annotations = false; // the current game has a comment, a NAG or a variation
    bool m_noteOff = false;     // its annotations passed maxAnnotatedBytes: none are kept
    // Adds a token to the current game's annotated move text, within its bound.
    void note(std::string_view token);
    int m_depth = 0, m_line = 1;
};

// Every game of a text held whole.
std::vector<Game> readGames(std::string_view text);

// A game's main line played on a board.
struct Played {
    Position start;
    std::vector<Move> moves;
    std::string error; // empty when every move was legal
};
// Plays a game from its start (the FEN tag's position when there is one); stops at the first
// move that is not legal or not readable, naming it ("move 14 ... Nf3: not a legal move here").
// A game past a bound is not played: its error is why.
Played play(const Game &game);

// One move to write, with comments before and after it, its NAGs ($4), and a variation: the
// moves played instead of it, from the position before it.
struct WrittenMove {
    Move move;
    std::string commentBefore;
    std::string commentAfter;
    std::vector<int> nags;
    std::vector<Move> variation;
};
// The moves of a game written one at a time, so that a game of any length is written without
// holding its moves: SAN with move numbers, comments, NAGs and variations, wrapped before 80
// columns.
class MoveTextWriter {
public:
    explicit MoveTextWriter(const Position &start);
    // Room for this many bytes of text, so that a long game's text does not grow by doubling.
    void reserve(std::size_t bytes) { m_text.reserve(bytes); }
    void add(const WrittenMove &move);
    // A variation of any depth: the moves added until its end are played instead of the last
    // move added, from the position before it; the line goes on after it where it was.
    void beginVariation();
    void endVariation();
    // The whole move text, ended by the final comment, the result and a blank line.
    std::string finish(const std::string &finalComment, const std::string &result);

private:
    void put(const std::string &token);
    void putComment(const std::string &text);

    Position m_position;
    Position m_before; // before the last move added
    bool m_needNumber = true;
    int m_opened = 0; // parentheses the next token opens
    std::vector<std::pair<Position, Position>> m_outer;
    std::string m_text;
    std::string m_line;
};

// The tag section: the tags in the order given, then a SetUp/FEN pair when `start` is not the
// starting position, then the blank line before the moves.
std::string tagSection(const Tags &tags, const Position &start);

// Writes one game: the tags in the order given (the Seven Tag Roster first is the caller's part),
// a SetUp/FEN pair when `start` is not the starting position, the moves in SAN with move numbers,
// wrapped before 80 columns, then the result; ends with a blank line.
std::string writeGame(const Tags &tags, const Position &start, const std::vector<WrittenMove> &moves,
                      const std::string &finalComment, const std::string &result);

} // namespace chess::pgn
