// A small strict JSON reader (RFC 8259) for the linkage file: numbers keep every bit (also -0),
// a key given twice is an error, nesting is bounded so that no input exhausts the stack, and a
// UTF-8 byte-order mark before the text is skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;  // NaN for a number beyond the range of a double
    std::string text;   // the string, UTF-8
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;  // in the file's order

    // The member of an object with this key, or nullptr.
    const JsonValue* member(std::string_view key) const;
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

struct JsonParse {
    JsonValue value;
    std::string error;       // empty when the text is one JSON value with nothing after it
    std::size_t offset = 0;  // where the error was found
};

inline constexpr int MaxJsonDepth = 64;

JsonParse parseJson(std::string_view text);
