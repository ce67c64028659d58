// Feeds arbitrary bytes to the PGN reader, the FEN reader and the SAN reader: nothing may crash or
// hang, every move played must be legal, what is written must read back to the same moves, the
// text read in blocks must give what it gives read whole, and no legal move of a position may
// leave its own king attacked.
#include "chess/pgn.h"
#include "chess/plaintext.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool sameGame(const chess::pgn::Game &a, const chess::pgn::Game &b)
{
    return a.tags == b.tags && a.moves == b.moves && a.result == b.result &&
           a.skippedVariations == b.skippedVariations && a.line == b.line && a.refused == b.refused;
}

// What the filter lets through holds no control a terminal would obey: no C0 control, no DEL,
// no C1 control in UTF-8 (C2 80 to C2 9F) nor as a raw byte where the text is read as Latin-1;
// and filtered text passes the filter unchanged.
void plainTextHasNoControl(std::string_view text)
{
    for (const chess::Encoding encoding : {chess::Encoding::Utf8, chess::Encoding::Utf8OrLatin1}) {
        const std::string plain = chess::plainText(text, chess::Spaces::Question, encoding);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const auto c = static_cast<unsigned char>(plain[i]);
            const auto next = i + 1 < plain.size() ? static_cast<unsigned char>(plain[i + 1]) : 0;
            if (c < 0x20 || c == 0x7f || (c == 0xc2 && next >= 0x80 && next <= 0x9f))
                std::abort();
        }
        if (chess::plainText(plain, chess::Spaces::Question, encoding) != plain)
            std::abort();
    }
}

void movesKeepTheKingSafe(const chess::Position &position)
{
    for (const chess::Move &move : position.legalMoves()) {
        chess::Position next = position;
        next.play(move);
        for (int square = 0; square < 64; ++square) {
            if (next.at(square) == chess::Piece{chess::King, position.sideToMove()} &&
                next.attacked(square, next.sideToMove()))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    plainTextHasNoControl(text);
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(text);
    // The same text from a source that gives it in blocks of 1 to 8 bytes.
    const std::size_t block = size ? data[0] % 8 + 1 : 1;
    std::size_t at = 0;
    chess::pgn::Reader reader([&](char *buffer, std::size_t room) {
        const std::size_t given = std::min({room, block, size - at});
        std::copy_n(text.data() + at, given, buffer);
        at += given;
        return std::ptrdiff_t(given);
    });
    for (const chess::pgn::Game &game : games) {
        const std::optional<chess::pgn::Game> again = reader.next();
        if (!again || !sameGame(*again, game))
            std::abort();
    }
    if (reader.next())
        std::abort();
    for (const chess::pgn::Game &game : games) {
        const chess::pgn::Played played = chess::pgn::play(game);
        chess::Position position = played.start;
        movesKeepTheKingSafe(position);
        std::vector<chess::pgn::WrittenMove> written;
        for (const chess::Move &move : played.moves) {
            if (!position.isLegal(move))
                std::abort();
            written.push_back({move, "", "", {}, {}});
            position.play(move);
        }
        const std::string again = chess::pgn::writeGame({{"Event", game.tag("Event")}}, played.start, written, "", "*");
        const std::vector<chess::pgn::Game> reread = chess::pgn::readGames(again);
        if (reread.size() != 1 || chess::pgn::play(reread[0]).moves != played.moves)
            std::abort();
    }
    // The text as a FEN, and as a move in the starting position.
    if (const auto position = chess::Position::fromFen(text)) {
        if (!chess::Position::fromFen(position->fen()))
            std::abort();
        movesKeepTheKingSafe(*position);
    }
    if (const auto move = chess::Position().parseSan(text); move && !chess::Position().isLegal(*move))
        std::abort();
    return 0;
}
