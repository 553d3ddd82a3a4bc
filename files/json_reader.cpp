// The JSON reader: recursive descent over the bytes, numbers through std::from_chars.
#include "files/json_reader.h"

#include <charconv>
#include <limits>
#include <set>

namespace {

// Turns JSON text into a tree of JsonValue in one pass, without going back over input except to
// place an error. run skips the leading mark and white space, and value picks a method by the next
// byte; object and array call value again for what they contain. These methods share one read
// position and one error slot, and a false return travels straight up to run. The caller gets the
// tree together with the error text, which has to be looked at first, because a failed parse still
// hands back the part read so far.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// One instance parses one text once: run starts from the position's initial value and never resets
// it. Each parsing method expects the position on the first byte of its construct and leaves it
// just past the last one.
class Parser {
public:
    explicit Parser(std::string_view text) : text(text) { }

    JsonParse run()
    {
        JsonParse result;
        // RFC 8259 lets a reader ignore a UTF-8 byte-order mark, and some editors start every file
        // with one. Offsets stay those of the whole text.
        if (text.starts_with(ByteOrderMark))
            at = ByteOrderMark.size();
        skipSpace();
        if (value(result.value, 0)) {
            skipSpace();
            if (at < text.size())
                fail("text after the end of the document");
        }
        result.error = error;
        result.offset = errorAt;
        return result;
    }

private:
    // Keeps the first error only, so a later call cannot overwrite the place where parsing
    // stopped. It always returns false, which lets callers report and leave in one statement.
    bool fail(const char* what)
    {
        if (error.empty()) {
            error = what;
            errorAt = at;
        }
        return false;
    }

    bool atEnd() const { return at >= text.size(); }
    // Reads without a bounds check, so atEnd has to be tested before every call.
    char peek() const { return text[at]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at;
    }

    // substr clips at the end of the text, so a cut-off "tru" compares unequal instead of reading
    // past the end. What follows the word is left to the caller: in "truex" the x is refused
    // there.
    bool literal(std::string_view word)
    {
        if (text.substr(at, word.size()) != word)
            return fail("unexpected character");
        at += word.size();
        return true;
    }

    // The document is depth 0 and each container passes depth + 1 to its contents. With a limit of
    // 64, 65 nested arrays are accepted and a value inside the innermost is refused, before the
    // recursion goes further.
    bool value(JsonValue& out, int depth)
    {
        if (depth > MaxJsonDepth)
            return fail("nested too deeply");
        if (atEnd())
            return fail("unexpected end of the text");
        switch (peek()) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': out.kind = JsonValue::Kind::String; return string(out.text);
        case 't':
            out.kind = JsonValue::Kind::Boolean;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.kind = JsonValue::Kind::Boolean;
            out.boolean = false;
            return literal("false");
        case 'n': out.kind = JsonValue::Kind::Null; return literal("null");
        // Any other byte lands here too; number refuses one that starts no number as an unexpected
        // character.
        default: out.kind = JsonValue::Kind::Number; return number(out.number);
        }
    }

    bool object(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Object;
        ++at;
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++at;
            return true;
        }
        // A set, because a file of a megabyte can hold a hundred thousand keys.
        std::set<std::string> keys;
        for (;;) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return fail("a key in quotes expected");
            std::string key;
            const std::size_t keyAt = at;
            if (!string(key))
                return false;
            if (!keys.insert(key).second) {
                // Moves back to the key's opening quote, so that the offset names the repeated key
                // and not the text after it.
                at = keyAt;
                return fail("a key given twice");
            }
            skipSpace();
            if (atEnd() || peek() != ':')
                return fail("':' expected");
            ++at;
            skipSpace();
            // The member is added first and its value is parsed in place. Deeper calls grow only
            // the child's own vectors, so the reference to back() stays valid throughout.
            out.members.push_back(JsonMember{std::move(key), JsonValue{}});
            if (!value(out.members.back().value, depth + 1))
                return false;
            skipSpace();
            if (atEnd())
                return fail("unexpected end of the text");
            if (peek() == '}') {
                ++at;
                return true;
            }
            if (peek() != ',')
                return fail("',' or '}' expected");
            // After a comma the loop insists on another key, so {"a":1,} is refused.
            ++at;
        }
    }

    bool array(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Array;
        ++at;
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++at;
            return true;
        }
        for (;;) {
            skipSpace();
            // The item is added before its value is parsed, so in [1,] the parse fails on the
            // bracket with an empty second item already in the list.
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1))
                return false;
            skipSpace();
            if (atEnd())
                return fail("unexpected end of the text");
            if (peek() == ']') {
                ++at;
                return true;
            }
            if (peek() != ',')
                return fail("',' or ']' expected");
            ++at;
        }
    }

    // Writes one code point as one to four bytes, the lead byte giving the length and each later
    // byte carrying six bits. 0x20AC takes the three-byte branch and becomes E2 82 AC.
    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool hex4(unsigned& code)
    {
        // The position never passes the end of the text, so this unsigned subtraction cannot wrap.
        if (text.size() - at < 4)
            return fail("unexpected end of the text");
        code = 0;
        for (int n = 0; n < 4; ++n) {
            const char c = text[at++];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                return fail("a bad \\u escape");
            code = code * 16 + digit;
        }
        return true;
    }

    bool string(std::string& out)
    {
        ++at;  // the opening quote
        for (;;) {
            if (atEnd())
                return fail("a string without its closing quote");
            // Unsigned, because where char is signed the bytes of a multi-byte character would be
            // negative and fail the control character test below.
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                ++at;
                continue;
            }
            ++at;
            if (atEnd())
                return fail("a string without its closing quote");
            const char escape = text[at++];
            switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (!hex4(code))
                    return false;
                // Code points above 0xFFFF come as two escapes, each carrying ten bits. D83D
                // followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Either half
                // without its partner is an error.
                if (code >= 0xD800 && code < 0xDC00) {
                    unsigned low = 0;
                    if (text.substr(at, 2) != "\\u")
                        return fail("a lone surrogate");
                    at += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low >= 0xE000)
                        return fail("a lone surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    return fail("a lone surrogate");
                }
                appendUtf8(out, code);
                break;
            }
            // Steps back so that the offset points at the unknown escape letter.
            default: --at; return fail("a bad escape");
            }
        }
    }

    bool digits()
    {
        const std::size_t start = at;
        while (!atEnd() && peek() >= '0' && peek() <= '9')
            ++at;
        return at > start;
    }

    // The JSON number grammar first (std::from_chars would also take "1." or leading zeros), then
    // the conversion of exactly that text.
    bool number(double& out)
    {
        const std::size_t start = at;
        if (!atEnd() && peek() == '-')
            ++at;
        // A leading zero ends the integer part. In 01 the number stops after the 0, and the caller
        // then refuses the 1.
        if (!atEnd() && peek() == '0')
            ++at;
        else if (!digits())
            return fail("unexpected character");
        if (!atEnd() && peek() == '.') {
            ++at;
            if (!digits())
                return fail("a digit expected");
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++at;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++at;
            if (!digits())
                return fail("a digit expected");
        }
        // from_chars takes no '+' in front, and JSON allows none there, but it does in the exponent.
        const char* first = text.data() + start;
        const char* last = text.data() + at;
        // For a result out of range from_chars leaves its output untouched, so NaN is stored
        // instead. A literal such as 1e999 therefore parses without an error, and users of the
        // number have to test it with isfinite.
        const auto result = std::from_chars(first, last, out);
        if (result.ec == std::errc::result_out_of_range)
            out = std::numeric_limits<double>::quiet_NaN();
        else if (result.ec != std::errc() || result.ptr != last)
            return fail("a bad number");
        return true;
    }

    std::string_view text;
    std::size_t at = 0;
    std::string error;
    std::size_t errorAt = 0;
};

}  // namespace

// A linear search, returning a pointer into this value's own vector that lasts only as long as the
// vector is unchanged. A value that is not an object has no members and yields nullptr.
const JsonValue* JsonValue::member(std::string_view key) const
{
    for (const auto& entry : members)
        if (entry.key == key)
            return &entry.value;
    return nullptr;
}

JsonParse parseJson(std::string_view text) { return Parser(text).run(); }
