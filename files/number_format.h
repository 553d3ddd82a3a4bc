// Numbers as every file and export of the program writes them: the shortest text that reads back
// to the same double, in the C locale whatever the user's locale says.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <span>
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

// The longest text a double gets, "-2.2250738585072014e-308".
inline constexpr int LongestNumberChars = 24;
// The most characters a CSV row of an int and `numbers` doubles takes, its newline included.
constexpr std::size_t csvRowCapacity(int numbers)
{
    return 12 + static_cast<std::size_t>(numbers) * (1 + LongestNumberChars);
}

// Appends ",v" for each value, v as appendNumber writes it: the fields of a CSV row after its first.
void appendNumberFields(std::string& out, std::span<const double> values);
// Appends ", v" for each value, v as appendJsonNumber writes it: the rest of a JSON array's row.
void appendJsonNumberFields(std::string& out, std::span<const double> values);

std::string formatNumber(double value);
