// Shortest round-trip numbers through std::to_chars, which never consults the locale.
#include "files/number_format.h"

#include <charconv>

void appendNumber(std::string& out, double value)
{
    char buffer[MaxNumberChars];
    // The pointer and length form appends directly; the iterator pair goes through replace(), which
    // cost the batch a few per cent.
    out.append(buffer, static_cast<std::size_t>(writeNumber(buffer, value) - buffer));
}

void appendNumber(std::string& out, int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string formatNumber(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}
