// Feeds arbitrary bytes to the PGN reader, the FEN reader and the SAN reader: nothing may crash or
// hang, every move played must be legal, and what is written must read back to the same moves.
#include "chess/pgn.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const chess::pgn::Game &game : chess::pgn::readGames(text)) {
        const chess::pgn::Played played = chess::pgn::play(game);
        chess::Position position = played.start;
        std::vector<chess::pgn::WrittenMove> written;
        for (const chess::Move &move : played.moves) {
            if (!position.isLegal(move))
                std::abort();
            written.push_back({move, "", ""});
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
    }
    if (const auto move = chess::Position().parseSan(text); move && !chess::Position().isLegal(*move))
        std::abort();
    return 0;
}
