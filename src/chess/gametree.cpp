/*
 * Keeps a game as one vector of nodes that refer to each other by index, and turns it into PGN
 * text and back. New moves enter through play(), from an edit and from read() alike, so legality
 * and the bounds are checked in one place. The order of a node's children carries the meaning: the
 * walks follow the front child as the line, and promote() only reorders. Ids hold until remove(),
 * which packs the vector and numbers the nodes again.
 */
#include "gametree.h"

#include "concat.h"

#include <algorithm>
#include <string_view>

namespace chess {

namespace {

// The kind of a NAG: the marks of a move (1 to 6) replace one another, as do those of a
// position (10 to 19); any other stands alone.
int nagKind(int nag)
{
    if (nag >= 1 && nag <= 6)
        return 1;
    if (nag >= 10 && nag <= 19)
        return 2;
    return 0;
}

// "!" and its kin after a move, as NAGs.
int suffixNag(std::string_view suffix)
{
    static constexpr std::pair<std::string_view, int> marks[] = {{"!", 1},  {"?", 2},  {"!!", 3},
                                                                 {"??", 4}, {"!?", 5}, {"?!", 6}};
    for (const auto &[text, nag] : marks)
        if (suffix == text)
            return nag;
    return 0;
}

bool isResultToken(std::string_view token)
{
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

} // namespace

GameTree::GameTree(const Position &start)
{
    // The root holds the start position as its `after`, so a first move is played from it just as
    // from any other node.
    Node first;
    first.after = start;
    m_nodes.push_back(std::move(first));
}

bool GameTree::room()
{
    // The vector counts the root too, hence > and not >=: with 50000 entries there are 49999
    // moves, and one more still fits.
    if (m_nodes.size() > maxNodes) {
        m_why = concat("the analysis holds ", std::to_string(maxNodes), " moves, its most");
        return false;
    }
    return true;
}

GameTree::NodeId GameTree::play(NodeId at, const Move &move)
{
    m_why.clear();
    // A move already held gives its own node, before the bounds are looked at, so stepping through
    // known moves works in a full tree too.
    for (NodeId child : node(at).children)
        if (node(child).move == move)
            return child;
    const Position &before = position(at);
    if (!before.isLegal(move)) {
        m_why = "not a legal move here";
        return none;
    }
    if (!room())
        return none;
    // A first child continues the line at the same depth; only a further child opens a variation
    // one level deeper, so only that is measured.
    if (!node(at).children.empty() && depth(at) + 1 > maxDepth) {
        m_why = concat("variations nest ", std::to_string(maxDepth), " deep at most");
        return none;
    }
    Node added;
    added.move = move;
    added.san = before.san(move);
    added.after = before;
    added.after.play(move);
    added.parent = at;
    const NodeId id = static_cast<NodeId>(m_nodes.size());
    // This can move the whole vector, and `before` refers into it: the SAN and the new position
    // must be finished by now, and the parent is looked up afresh below.
    m_nodes.push_back(std::move(added));
    m_nodes[static_cast<std::size_t>(at)].children.push_back(id);
    return id;
}

std::vector<GameTree::NodeId> GameTree::path(NodeId id) const
{
    std::vector<NodeId> moves;
    for (NodeId at = id; at != root && at != none; at = node(at).parent)
        moves.push_back(at);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

std::vector<GameTree::NodeId> GameTree::mainLine() const
{
    std::vector<NodeId> moves;
    for (NodeId at = root; !node(at).children.empty();) {
        at = node(at).children.front();
        moves.push_back(at);
    }
    return moves;
}

// Counts the steps on the way up where the node is not its parent's front child. With 1. e4 e5 as
// the line, 1... c5 and the moves that continue it have depth 1. The id must be a node of the
// tree, not `none`.
int GameTree::depth(NodeId id) const
{
    int levels = 0;
    for (NodeId at = id; at != root; at = node(at).parent)
        levels += node(node(at).parent).children.front() != at;
    return levels;
}

bool GameTree::onMainLine(NodeId id) const
{
    return depth(id) == 0;
}

// Walking upwards meets the innermost branching first, so for a variation inside a variation this
// gives the inner one's first move.
GameTree::NodeId GameTree::variationStart(NodeId id) const
{
    for (NodeId at = id; at != root; at = node(at).parent)
        if (node(node(at).parent).children.front() != at)
            return at;
    return root;
}

// Moves by `step` through the parent's children without wrapping: -1 from the first, or 1 from the
// last, gives `none`.
GameTree::NodeId GameTree::sibling(NodeId id, int step) const
{
    if (id == root)
        return none;
    const std::vector<NodeId> &moves = node(node(id).parent).children;
    const auto at = std::find(moves.begin(), moves.end(), id) - moves.begin() + step;
    return at >= 0 && at < static_cast<std::ptrdiff_t>(moves.size()) ? moves[static_cast<std::size_t>(at)] : none;
}

void GameTree::promote(NodeId id)
{
    const NodeId first = variationStart(id);
    if (first == root)
        return;
    std::vector<NodeId> &moves = m_nodes[static_cast<std::size_t>(node(first).parent)].children;
    const auto at = std::find(moves.begin(), moves.end(), first);
    // The moves passed over keep their order: promoting c among a, b, c gives c, a, b. No id
    // changes. In a nested variation only the innermost branching is reordered, so each outer
    // level takes another call.
    std::rotate(moves.begin(), at, at + 1);
}

GameTree::NodeId GameTree::remove(NodeId id)
{
    if (id == root || id == none)
        return id;
    const NodeId parent = node(id).parent;
    std::vector<NodeId> &siblings = m_nodes[static_cast<std::size_t>(parent)].children;
    // Unlinking this one node cuts off everything after it, since the walk below collects only
    // what the root still reaches.
    siblings.erase(std::find(siblings.begin(), siblings.end(), id));
    // Every node still reached from the start keeps its order; ids are made anew, in that order.
    std::vector<NodeId> renamed(m_nodes.size(), none);
    std::vector<NodeId> order{root};
    // The list grows while it is walked, so it is indexed; an iterator could be left dangling by
    // push_back.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (NodeId child : node(order[i]).children)
            order.push_back(child);
    // Back from the walk's order to that of the old ids. If 2 and its child 3 go from 0 to 4, then
    // 4 becomes 3 and the rest stay. The root sorts first and so remains 0.
    std::sort(order.begin(), order.end());
    std::vector<Node> kept;
    kept.reserve(order.size());
    for (NodeId old : order) {
        renamed[static_cast<std::size_t>(old)] = static_cast<NodeId>(kept.size());
        kept.push_back(std::move(m_nodes[static_cast<std::size_t>(old)]));
    }
    // Parents and children still carry old ids here. Each one names a node that was kept, because
    // the removed node has left its parent's list, so no lookup gives `none`.
    for (Node &each : kept) {
        if (each.parent != none)
            each.parent = renamed[static_cast<std::size_t>(each.parent)];
        for (NodeId &child : each.children)
            child = renamed[static_cast<std::size_t>(child)];
    }
    m_nodes = std::move(kept);
    return renamed[static_cast<std::size_t>(parent)];
}

bool GameTree::annotated() const
{
    return std::any_of(m_nodes.begin(), m_nodes.end(), [](const Node &node) {
        return node.children.size() > 1 || !node.commentBefore.empty() || !node.commentAfter.empty() ||
               !node.nags.empty();
    });
}

std::size_t GameTree::textBytes() const
{
    std::size_t bytes = 0;
    for (const Node &each : m_nodes)
        bytes += each.commentBefore.size() + each.commentAfter.size();
    return bytes;
}

bool GameTree::setComment(NodeId id, bool before, const std::string &text)
{
    m_why.clear();
    // The root has no move to comment on; this refusal leaves why() empty.
    if (id == root)
        return false;
    if (text.size() > maxCommentBytes) {
        m_why = concat("a comment holds ", std::to_string(maxCommentBytes), " bytes at most");
        return false;
    }
    std::string &comment = before ? m_nodes[static_cast<std::size_t>(id)].commentBefore
                                  : m_nodes[static_cast<std::size_t>(id)].commentAfter;
    // The comment being replaced is taken off the total first, so a text no longer than the old
    // one fits even at the limit. The total includes it, so the unsigned subtraction cannot wrap.
    if (textBytes() - comment.size() + text.size() > maxTextBytes) {
        m_why = "the analysis's comments together hold 1 MiB at most";
        return false;
    }
    comment = text;
    return true;
}

bool GameTree::toggleNag(NodeId id, int nag)
{
    if (id == root || nag <= 0 || nag > 255)
        return false;
    std::vector<int> &nags = m_nodes[static_cast<std::size_t>(id)].nags;
    if (const auto found = std::find(nags.begin(), nags.end(), nag); found != nags.end()) {
        nags.erase(found);
        return true;
    }
    // Clearing the same kind comes before the count is tested, so "!" can give way to "?" on a
    // full list. When the test then refuses, nothing was erased and the marks are as they were.
    if (const int kind = nagKind(nag); kind != 0)
        std::erase_if(nags, [kind](int other) { return nagKind(other) == kind; });
    if (nags.size() >= maxNagsPerMove)
        return false;
    nags.push_back(nag);
    std::sort(nags.begin(), nags.end());
    return true;
}

void GameTree::addNag(NodeId id, int nag)
{
    // A second toggle would clear the mark: "Nf3! $1" gives NAG 1 twice and must end with it set.
    const std::vector<int> &nags = node(id).nags;
    if (std::find(nags.begin(), nags.end(), nag) == nags.end())
        toggleNag(id, nag);
}

void GameTree::write(pgn::MoveTextWriter &writer, NodeId from) const
{
    // Variations follow the move they replace, before the line goes on: 1. e4 (1. d4 d5) 1... e5.
    // The line itself is a loop and only variations recurse, so the call depth grows with nesting
    // and not with the length of the game.
    for (NodeId at = from; !node(at).children.empty();) {
        const std::vector<NodeId> &moves = node(at).children;
        const auto written = [this](NodeId id) {
            const Node &move = node(id);
            return pgn::WrittenMove{move.move, move.commentBefore, move.commentAfter, move.nags, {}};
        };
        writer.add(written(moves.front()));
        for (std::size_t i = 1; i < moves.size(); ++i) {
            writer.beginVariation();
            writer.add(written(moves[i]));
            write(writer, moves[i]);
            writer.endVariation();
        }
        at = moves.front();
    }
}

std::string GameTree::moveText(const std::string &result) const
{
    pgn::MoveTextWriter writer(start());
    write(writer, root);
    return writer.finish({}, result);
}

std::string GameTree::pgn(const pgn::Tags &tags, const std::string &result) const
{
    return pgn::tagSection(tags, start()) + moveText(result);
}

GameTree::Read GameTree::read(const pgn::Game &game)
{
    Read out;
    const pgn::Played played = pgn::play(game);
    out.tree = GameTree(played.start);
    GameTree &tree = out.tree;
    // Without annotated text, the moves pgn::play found become the main line, and its error, if
    // there is one, counts as one part left out.
    if (game.annotated.empty()) {
        NodeId at = root;
        for (const Move &move : played.moves)
            if ((at = tree.play(at, move)) == none)
                break;
        if (!played.error.empty()) {
            out.problem = played.error;
            out.leftOut = 1;
        }
        return out;
    }
    // The annotated move text, token by token: {comment}, $n, ( and ), move numbers, moves.
    struct Line {
        NodeId at;         // the node the next move is played from
        NodeId last;       // the line's last move; none before its first
        bool broken;       // a move of it was not legal: the rest of it is passed over
        std::string early; // a comment before the line's next move
    };
    // A stack of open lines: the main line at the bottom, the innermost open variation at the
    // back.
    std::vector<Line> lines{{root, none, false, {}}};
    const std::string_view text = game.annotated;
    // Counts each loss but keeps the first reason only.
    const auto fail = [&out](const std::string &why) {
        ++out.leftOut;
        if (out.problem.empty())
            out.problem = why;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        Line &line = lines.back();
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '{') {
            const std::size_t end = text.find('}', i);
            // A comment that is never closed runs to the end of the text; i then passes the end
            // and the loop stops.
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            std::string comment(text.substr(i + 1, stop - i - 1));
            while (!comment.empty() && comment.front() == ' ')
                comment.erase(comment.begin());
            while (!comment.empty() && comment.back() == ' ')
                comment.pop_back();
            i = stop + 1;
            if (line.broken || comment.empty())
                continue;
            // Before the line's first move there is no node to hold the comment, so it waits in
            // `early` until that move is played.
            if (line.last == none) {
                line.early = line.early.empty() ? comment : concat(line.early, " ", comment);
            } else {
                const std::string &had = tree.node(line.last).commentAfter;
                if (!tree.setComment(line.last, false, had.empty() ? comment : concat(had, " ", comment)))
                    fail(tree.why());
            }
        } else if (c == '(') {
            ++i;
            // A variation replaces the line's last move, so it starts from the position before it:
            // in "1. e4 e5 (1... c5)" that is the node of e4.
            const NodeId from = line.last == none ? line.at : tree.node(line.last).parent;
            // The stack counts the main line as well, so 64 nested variations pass and the next is
            // refused.
            const bool broken = line.broken || line.last == none || static_cast<int>(lines.size()) > maxDepth;
            // Inside a line already given up nothing more is reported, so its variations are not
            // counted again.
            if (broken && !line.broken)
                fail(line.last == none ? "a variation before any move" : "variations nested too deep");
            // A variation passed over is pushed all the same, so that its closing parenthesis
            // takes off itself and not the line around it.
            lines.push_back({from, none, broken, {}});
        } else if (c == ')') {
            ++i;
            // An unmatched parenthesis must not take off the main line, or lines.back() would have
            // nothing to refer to.
            if (lines.size() > 1)
                lines.pop_back();
        } else {
            // The character at i is none of these four, so the token has at least one character
            // and the loop moves on.
            std::size_t end = text.find_first_of(" {()", i);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view token = text.substr(i, end - i);
            i = end;
            if (line.broken)
                continue;
            if (token.front() == '$') {
                if (line.last != none)
                    tree.addNag(line.last, std::atoi(std::string(token.substr(1)).c_str()));
                continue;
            }
            // Tested ahead of the move numbers: "1-0" begins with a digit but has no dot after it,
            // and would go on to be parsed as a move. A result ends the reading on the main line
            // only; in a variation it is skipped.
            if (isResultToken(token)) {
                if (lines.size() == 1)
                    break;
                continue;
            }
            // A move number, alone or run into its move: "12.", "12...", "12.Nf3".
            std::size_t digits = 0;
            while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9')
                ++digits;
            // "12.Nf3" leaves "Nf3", while "12..." leaves nothing and is passed over below.
            if (digits > 0 && digits < token.size() && token[digits] == '.') {
                token.remove_prefix(digits);
                while (!token.empty() && token.front() == '.')
                    token.remove_prefix(1);
            } else if (digits == token.size()) {
                continue;
            }
            if (token.empty())
                continue;
            // Splits "Nf3!?" into "Nf3" and "!?", NAG 5. An unknown run such as "!!!" is cut off
            // too, but sets no mark.
            std::size_t marked = token.size();
            while (marked > 0 && (token[marked - 1] == '!' || token[marked - 1] == '?'))
                --marked;
            const int nag = suffixNag(token.substr(marked));
            const std::string san(token.substr(0, marked));
            const std::optional<Move> move = tree.position(line.at).parseSan(san);
            const NodeId played = move ? tree.play(line.at, *move) : none;
            // Either the text names no move here, or play() refused the move at a bound; only the
            // second has a reason in why().
            if (played == none) {
                const Position &here = tree.position(line.at);
                fail(concat("move ", std::to_string(here.fullmoveNumber()), here.sideToMove() == White ? ". " : "... ",
                            san, move ? concat(": ", tree.why()) : ": not a legal move here"));
                // The moves that follow assume the one that failed, so the line stops here; what
                // it held before stays in the tree.
                line.broken = true;
                continue;
            }
            if (!line.early.empty()) {
                tree.setComment(played, true, line.early);
                line.early.clear();
            }
            if (nag != 0)
                tree.addNag(played, nag);
            line.last = played;
            line.at = played;
        }
    }
    // What went wrong while reading is told by `problem`; the finished tree starts with no refusal
    // of its own.
    tree.m_why.clear();
    return out;
}

} // namespace chess
