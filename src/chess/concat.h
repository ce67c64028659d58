#pragma once

#include <string>
#include <string_view>

namespace chess {

namespace detail {
inline std::string_view piece(std::string_view text)
{
    return text;
}
inline std::string_view piece(const char &c)
{
    return {&c, 1};
}
} // namespace detail

// Joins pieces of text (strings, literals, single characters) into one string, by appends.
// GCC 12 warns, wrongly, about "literal" + std::string (a -Wrestrict false positive in the insert
// it inlines); built this way, the same text leaves it nothing to say.
template <typename... Parts> std::string concat(const Parts &...parts)
{
    std::string out;
    out.reserve((detail::piece(parts).size() + ...));
    (out.append(detail::piece(parts)), ...);
    return out;
}

} // namespace chess
