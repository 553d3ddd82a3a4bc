// Shortest round-trip numbers through std::to_chars, which never consults the locale.
#include "files/number_format.h"

#include <algorithm>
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

namespace {

// A row's numbers are written into one buffer and appended in a few pieces: an append per number
// was a call and a capacity check each, a fifth of the time of a wide CSV.
template <char... Separator, typename Write>
void appendFields(std::string& out, std::span<const double> values, Write write)
{
    constexpr std::size_t PieceNumbers = 32;
    char buffer[PieceNumbers * (sizeof...(Separator) + MaxNumberChars)];
    for (std::size_t first = 0; first < values.size(); first += PieceNumbers) {
        const std::size_t last = std::min(values.size(), first + PieceNumbers);
        char* end = buffer;
        for (std::size_t k = first; k < last; ++k) {
            ((*end++ = Separator), ...);
            end = write(end, values[k]);
        }
        out.append(buffer, static_cast<std::size_t>(end - buffer));
    }
}

}  // namespace

void appendNumberFields(std::string& out, std::span<const double> values)
{
    appendFields<','>(out, values, writeNumber);
}

void appendJsonNumberFields(std::string& out, std::span<const double> values)
{
    appendFields<',', ' '>(out, values, writeJsonNumber);
}

std::string formatNumber(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}
