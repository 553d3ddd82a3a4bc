// Numbers as every file and export of the program writes them: the shortest text that reads back
// to the same double, in the C locale whatever the user's locale says.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

// Appends the shortest round-trip text of value (std::to_chars): "0.5", "1e+20", "-0"; "inf",
// "-inf" and "nan" for values that are not finite.
void appendNumber(std::string& out, double value);

// Room for any number's text ("-2.2250738585072014e-308" is 24 characters).
inline constexpr int MaxNumberChars = 32;
// Writes appendNumber's text at first, which has room for MaxNumberChars, and returns its end:
// for callers that assemble many numbers before one append.
inline char* writeNumber(char* first, double value)
{
    return std::to_chars(first, first + MaxNumberChars, value).ptr;
}

// JSON has no infinity or NaN: a value that overflowed is written as null, every other one as
// writeNumber writes it.
inline char* writeJsonNumber(char* first, double value)
{
    if (std::isfinite(value))
        return writeNumber(first, value);
    for (const char c : {'n', 'u', 'l', 'l'})
        *first++ = c;
    return first;
}

inline void appendJsonNumber(std::string& out, double value)
{
    char text[MaxNumberChars];
    out.append(text, static_cast<std::size_t>(writeJsonNumber(text, value) - text));
}

void appendNumber(std::string& out, int value);

std::string formatNumber(double value);
