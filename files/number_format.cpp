// Shortest round-trip numbers through std::to_chars, which never consults the locale.
#include "files/number_format.h"

#include <charconv>

void appendNumber(std::string& out, double value)
{
    // 32 characters hold the longest shortest form ("-2.2250738585072014e-308" is 24).
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The pointer and length form appends directly; the iterator pair goes through replace(), which
    // cost the batch a few per cent.
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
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
