// Small synthetic clips for the codec and player tests, and a way to patch their header fields.
#pragma once

#include "platform/avi_clip.h"
#include "tools/resgen/avi_writer.h"

#include <cstring>
#include <string_view>

namespace cliptest {

inline std::array<std::uint32_t, 256> greyPalette()
{
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 7 % 256);
    return palette;
}

// A frame of width x height whose pixels follow `pattern`, so frames differ in known ways.
template <typename F> std::vector<std::uint8_t> makeFrame(int width, int height, F pattern)
{
    std::vector<std::uint8_t> frame(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(pattern(x, y));
    return frame;
}

// The offset of the first byte of data of the first chunk called `fourcc`.
inline std::size_t dataOf(const std::vector<std::uint8_t>& clip, std::string_view fourcc)
{
    for (std::size_t at = 0; at + 8 <= clip.size(); ++at)
        if (std::memcmp(clip.data() + at, fourcc.data(), 4) == 0)
            return at + 8;
    return clip.size();
}

inline void putU32(std::vector<std::uint8_t>& clip, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        clip[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

inline std::uint32_t getU32(const std::vector<std::uint8_t>& clip, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(clip[at + std::size_t(i)]) << (8 * i);
    return v;
}

// Three 8 x 6 frames: a full one, then two deltas.
inline constexpr int SmallWidth = 8;
inline constexpr int SmallHeight = 6;

inline std::vector<std::vector<std::uint8_t>> smallFrames()
{
    return {makeFrame(SmallWidth, SmallHeight, [](int x, int y) { return x + 10 * y; }),
            makeFrame(SmallWidth, SmallHeight, [](int x, int y) { return x == 3 ? 99 : x + 10 * y; }),
            makeFrame(SmallWidth, SmallHeight, [](int x, int y) { return y == 0 ? 7 : x + 10 * y; })};
}

inline std::vector<std::uint8_t> smallClip(std::vector<std::vector<std::uint8_t>> encoded = {})
{
    if (encoded.empty()) {
        const auto frames = smallFrames();
        for (std::size_t k = 0; k < frames.size(); ++k)
            encoded.push_back(encodeRle8(frames[k], SmallWidth, SmallHeight,
                                         k == 0 ? std::span<const std::uint8_t>()
                                                : std::span<const std::uint8_t>(frames[k - 1])));
    }
    return writeRle8Avi(encoded, SmallWidth, SmallHeight, 66667, greyPalette());
}

}  // namespace cliptest
