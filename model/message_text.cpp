// Escaping and cutting outside text for messages, byte by byte so that any input, valid UTF-8 or
// not, gives a short line of text.
#include "model/message_text.h"

#include <cstdint>

namespace {

// The code point of the UTF-8 sequence at the start of text and its length in bytes; length 0
// for a byte that does not start a well-formed sequence (overlong forms and surrogates included).
struct Decoded {
    char32_t point = 0;
    std::size_t length = 0;
};

Decoded decodeUtf8(std::string_view text)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t point = 0;
    char32_t lowest = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, point = lead & 0x1f, lowest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, point = lead & 0x0f, lowest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, point = lead & 0x07, lowest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length)
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xc0) != 0x80)
            return {};
        point = point << 6 | (byte(k) & 0x3f);
    }
    if (point < lowest || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return {};
    return {point, length};
}

// Characters that print nothing visible or rearrange the line around them: controls, the
// direction marks and overrides, the zero-width ones, the separators that end a line, and the
// byte-order mark.
bool printsAsItself(char32_t point)
{
    if (point < 0x20 || (point >= 0x7f && point < 0xa0) || point == 0xad)
        return false;
    if ((point >= 0x200b && point <= 0x200f) || (point >= 0x2028 && point <= 0x202e)
        || (point >= 0x2060 && point <= 0x206f) || point == 0xfeff || (point >= 0xfff9 && point <= 0xfffb))
        return false;
    return true;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits)
{
    constexpr char Hex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += Hex[(value >> shift) & 0xf];
}

}  // namespace

std::string shownInput(std::string_view text)
{
    std::string out;
    std::size_t shown = 0;
    while (!text.empty()) {
        std::string piece;
        const Decoded decoded = decodeUtf8(text);
        std::size_t used = decoded.length;
        if (used == 0) {
            appendHex(piece, "\\x", static_cast<std::uint8_t>(text.front()), 2);
            used = 1;
        } else if (decoded.point == '\n') {
            piece = "\\n";
        } else if (decoded.point == '\r') {
            piece = "\\r";
        } else if (decoded.point == '\t') {
            piece = "\\t";
        } else if (decoded.point < 0x80 && !printsAsItself(decoded.point)) {
            appendHex(piece, "\\x", static_cast<unsigned>(decoded.point), 2);
        } else if (!printsAsItself(decoded.point)) {
            appendHex(piece, "\\u", static_cast<unsigned>(decoded.point), 4);
        } else {
            piece.assign(text.substr(0, used));
        }
        // An escape is never cut in two: a piece that does not fit ends the text.
        const std::size_t pieceChars
            = decoded.length == 0 || !printsAsItself(decoded.point) ? piece.size() : 1;
        if (shown + pieceChars > MaxShownInputChars) {
            out += "...";
            break;
        }
        out += piece;
        shown += pieceChars;
        text.remove_prefix(used);
    }
    return out;
}

std::string quotedInput(std::string_view text) { return '"' + shownInput(text) + '"'; }

std::string megabytesText(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }
