// The AVI clip codec: reads a RIFF AVI holding one 8-bit video stream (RLE8 or uncompressed) and
// decodes its frames. Plain functions over bytes, standard C++ only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Frames larger than this on either side are refused; no clip of ours comes near it, and it keeps
// the canvas a malformed header can ask for small.
inline constexpr int MaxClipSide = 4096;

enum class ClipCompression { Rle8, Uncompressed };

// Where one frame's bytes lie inside the clip given to parseAvi.
struct ClipFrameSpan {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// The structure of a clip whose every size and offset was checked against its bytes.
struct AviClip {
    int width = 0;
    int height = 0;
    bool bottomUp = true;  // rows stored bottom line first, as a DIB is
    ClipCompression compression = ClipCompression::Rle8;
    std::uint32_t microsecondsPerFrame = 0;
    std::array<std::uint32_t, 256> palette{};  // 0xFFRRGGBB, unused entries black
    std::vector<ClipFrameSpan> frames;
};

// Checks the clip's structure: RIFF "AVI ", one video stream, 8 bits per pixel, BI_RLE8 or
// BI_RGB, sizes within MaxClipSide, every chunk inside its parent, a frame rate, and as many frame
// chunks as the headers promise. Nothing when any of it fails.
std::optional<AviClip> parseAvi(std::span<const std::uint8_t> bytes);

// Applies frame `index` of `clip` (parsed from `bytes`) to `canvas`, width x height palette
// indices stored top line first. An RLE8 frame may leave pixels as the previous frame left them,
// so frames are applied in order. False, with the canvas partly written, for a frame whose codes
// reach outside the frame or past its data.
bool decodeFrame(const AviClip& clip, std::span<const std::uint8_t> bytes, int index,
                 std::vector<std::uint8_t>& canvas);

// Decodes one RLE8 frame's data onto a top-line-first canvas of width x height.
bool decodeRle8(std::span<const std::uint8_t> data, int width, int height, std::vector<std::uint8_t>& canvas);

}  // namespace platform
