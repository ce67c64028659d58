/*
 * Walks the bytes once and builds a cleaned copy, with sequence() deciding at each step how many
 * bytes form one character. For Utf8OrLatin1 a first pass, wellFormed(), reads the whole text,
 * since one malformed sequence anywhere switches all of it to the byte-by-byte Latin-1 path. Both
 * paths hand controls to the same lambda, so tabs and line ends follow `spaces` in either.
 */
#include "plaintext.h"

namespace chess {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, with its code point; 0 when the bytes
// there are not one (the Unicode standard's table 3-7).
std::size_t sequence(std::string_view bytes, std::size_t at, char32_t *code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // `at` must lie inside `bytes`; only the later bytes are checked against the end. On a return
    // of 0, *code may hold a partial value.
    const unsigned char lead = byte(at);
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        *code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        *code = lead & 0x0f;
        if (lead == 0xe0)
            low = 0xa0; // over-long
        else if (lead == 0xed)
            high = 0x9f; // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        *code = lead & 0x07;
        if (lead == 0xf0)
            low = 0x90; // over-long
        else if (lead == 0xf4)
            high = 0x8f; // past U+10FFFF
    } else {
        return 0; // a continuation byte alone, an over-long lead (C0, C1) or F5 to FF
    }
    if (at + length > bytes.size())
        return 0;
    // Each further byte adds six bits: E2 82 AC starts as 2, becomes 130, then 8364, which is
    // U+20AC.
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf))
            return 0;
        *code = (*code << 6) | (next & 0x3f);
    }
    return length;
}

bool wellFormed(std::string_view bytes)
{
    char32_t code = 0;
    for (std::size_t at = 0, length; at < bytes.size(); at += length)
        if ((length = sequence(bytes, at, &code)) == 0)
            return false;
    return true;
}

} // namespace

std::string plainText(std::string_view bytes, Spaces spaces, Encoding encoding)
{
    std::string out;
    out.reserve(bytes.size());
    const auto control = [&](char32_t code) {
        const bool space = code == '\t' || code == '\n' || code == '\r';
        out += space && spaces == Spaces::Space ? ' ' : '?';
    };
    // A lone E9 makes the text Latin-1, so a C3 A9 elsewhere in it is then kept as two letters.
    if (encoding == Encoding::Utf8OrLatin1 && !wellFormed(bytes)) {
        for (const char c : bytes) {
            const auto code = static_cast<unsigned char>(c);
            if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
                control(code);
            else
                out += c;
        }
        return out;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = sequence(bytes, at, &code);
        if (length == 0) {
            out += '?';
            ++at;
            continue;
        }
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {
            control(code);
        } else {
            out.append(bytes.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace chess
