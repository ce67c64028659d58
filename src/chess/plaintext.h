#pragma once

#include <string>
#include <string_view>

// Text from files, PGN, engines or keys made safe to print on a terminal or to write into a tag
// or comment: every C0 and C1 control (whether it comes as a raw byte or encoded in UTF-8), DEL
// and every byte that is not part of well-formed UTF-8 (a lone continuation byte, an over-long
// form, a surrogate, a sequence cut short, a code point past U+10FFFF) becomes "?". An escape
// sequence thus reaches no terminal: ESC, the 8-bit CSI (U+009B) and the BEL ending an OSC are
// all gone. Nothing else changes, so ordinary text stays byte for byte as it was.
namespace chess {

enum class Spaces {
    Question, // a tab or line end becomes "?", as any other control: one line of a message
    Space,    // a tab or line end becomes a space: a comment's text, which wraps anyway
};

// What the bytes are taken to be.
enum class Encoding {
    Utf8,         // a terminal's text: anything that is not well-formed UTF-8 becomes "?"
    Utf8OrLatin1, // a PGN file's text, Latin-1 as the standard has it or UTF-8 as many files
                  // are: UTF-8 when all of it is well formed, else Latin-1, whose bytes A0 to FF
                  // are letters to keep and 80 to 9F the C1 controls
};

std::string plainText(std::string_view bytes, Spaces spaces = Spaces::Question, Encoding encoding = Encoding::Utf8);

} // namespace chess
