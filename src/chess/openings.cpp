#include "openings.h"

#include "zobrist.h"

#include "concat.h"

#include <algorithm>

namespace chess::openings {

namespace {

struct Entry {
    std::uint64_t key;
    std::uint32_t eco, name, variation; // offsets into the strings, each ending in a NUL
};

// The table, made at build time by tools/ecotable from eco.pgn: `strings` and `entries`,
// sorted by key. It lies in the program's read-only data: nothing is read before a lookup.
#include "ecotable.inc"

std::string_view at(std::uint32_t offset)
{
    return std::string_view(strings + offset);
}

} // namespace

std::string Opening::text() const
{
    return variation.empty() ? concat(eco, ' ', name) : concat(eco, ' ', name, ": ", variation);
}

std::optional<Opening> find(const Position &position)
{
    // Equal texts have equal Zobrist keys (the same men, side, castling rights and en passant
    // that can be taken), so a key the table lacks rules the position out at once.
    if (!std::binary_search(std::begin(zobrists), std::end(zobrists), zobristKey(position)))
        return std::nullopt;
    const std::uint64_t key = positionKey(position);
    const auto it = std::lower_bound(std::begin(entries), std::end(entries), key,
                                     [](const Entry &entry, std::uint64_t k) { return entry.key < k; });
    if (it == std::end(entries) || it->key != key)
        return std::nullopt;
    return Opening{at(it->eco), at(it->name), at(it->variation)};
}

void DeepestOpening::see(const Position &position, int ply)
{
    if (const std::optional<Opening> opening = find(position)) {
        m_reached.opening = opening;
        m_reached.ply = ply;
    }
}

Reached deepest(const Position &start, const std::vector<Move> &moves)
{
    DeepestOpening deepest;
    Position position = start;
    for (std::size_t ply = 0;; ++ply) {
        deepest.see(position, static_cast<int>(ply));
        if (ply == moves.size())
            break;
        position.play(moves[ply]);
    }
    return deepest.reached();
}

std::size_t size()
{
    return std::size(entries);
}

} // namespace chess::openings
