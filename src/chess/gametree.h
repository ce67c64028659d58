#pragma once

#include "pgn.h"
#include "position.h"

#include <cstddef>
#include <string>
#include <vector>

namespace chess {

// A game with its variations, comments and marks, as an analysis keeps it: a tree of moves from
// the game's start, each node one move with the position after it. A node's first child is the
// line's own continuation; the others are variations played instead of it. Every edit keeps the
// tree a tree of legal moves, within bounds that hold any real annotated game, so that no text
// read or typed can make it grow without end.
class GameTree {
public:
    using NodeId = int;
    static constexpr NodeId root = 0; // the start: no move
    static constexpr NodeId none = -1;

    // Far above an annotated master game (a few hundred moves, a few dozen variations).
    static constexpr std::size_t maxNodes = 50000;
    static constexpr int maxDepth = 64;                  // variations inside variations
    static constexpr std::size_t maxCommentBytes = 4096; // one comment
    static constexpr std::size_t maxTextBytes = 1 << 20; // every comment together
    static constexpr std::size_t maxNagsPerMove = 8;

    struct Node {
        Move move;
        std::string san;
        Position after;
        NodeId parent = none;
        std::vector<NodeId> children; // the first continues the line; the others are variations
        std::string commentBefore, commentAfter;
        std::vector<int> nags;
    };

    explicit GameTree(const Position &start = Position());

    const Node &node(NodeId id) const { return m_nodes[static_cast<std::size_t>(id)]; }
    const Position &position(NodeId id) const { return node(id).after; }
    const Position &start() const { return node(root).after; }
    std::size_t size() const { return m_nodes.size() - 1; } // moves, variations' included

    // The move played from `at`: the node that holds it already, or a new one (the line's
    // continuation when `at` has none, else a variation). `none` when the move is not legal
    // there, or a bound is reached (why() says which).
    NodeId play(NodeId at, const Move &move);
    // The moves from the start to `id`, in order.
    std::vector<NodeId> path(NodeId id) const;
    // The main line: the first child from the start on.
    std::vector<NodeId> mainLine() const;
    bool onMainLine(NodeId id) const;
    // How many variations `id` lies inside (0 on the main line).
    int depth(NodeId id) const;
    // The first move of the variation `id` lies in (the node itself when it starts one); the
    // root for a node of the main line.
    NodeId variationStart(NodeId id) const;
    // The next and the previous move among the moves played instead of the same one.
    NodeId sibling(NodeId id, int step) const;

    // Makes the variation `id` lies in the line it branches from: it moves ahead of the line's
    // own move where it branches off, one level at a time.
    void promote(NodeId id);
    // Takes off `id` and everything after it; the ids of the nodes after it in the tree change.
    // Gives the node before it, by its new id.
    NodeId remove(NodeId id);

    // A comment before (the line's first move only) or after a move; false when past a bound.
    bool setComment(NodeId id, bool before, const std::string &text);
    // Sets or clears a NAG; marks of a move (1 to 6) and of a position (10 to 19) each replace
    // their kind's.
    bool toggleNag(NodeId id, int nag);

    const std::string &why() const { return m_why; }
    // Holds more than its main line's moves: a variation, a comment or a mark.
    bool annotated() const;

    // The move text of the tree: SAN with numbers, comments, NAGs, variations nested in
    // parentheses, wrapped before 80 columns, ended by `result`.
    std::string moveText(const std::string &result) const;
    // The whole game as PGN: the tags, a SetUp/FEN pair for a start that is not the initial
    // position, then the move text.
    std::string pgn(const pgn::Tags &tags, const std::string &result) const;

    // A game as read: its variations, comments and NAGs from its annotated move text when it
    // has one. A variation with a move that is not legal is kept up to that move; what was left
    // out is counted in `leftOut` and named in `problem`.
    struct Read;
    static Read read(const pgn::Game &game);

private:
    bool room();
    // Sets a NAG read from a file; one it holds already stays.
    void addNag(NodeId id, int nag);
    std::size_t textBytes() const;
    void write(pgn::MoveTextWriter &writer, NodeId from) const;

    std::vector<Node> m_nodes;
    std::string m_why;
};

struct GameTree::Read {
    GameTree tree;
    std::string problem; // empty when all of it was read
    int leftOut = 0;     // variations, or the main line's tail, not kept
};

} // namespace chess
