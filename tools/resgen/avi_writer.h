// The RLE8 encoder and the AVI writer: an 8-bit clip of the form the codec in platform/avi_clip.h
// reads. Plain functions over bytes, standard C++ only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Encodes a top-line-first frame of palette indices as RLE8. With `previous` (same size), pixels
// equal to it are skipped with delta and end-of-line codes; without, every pixel is written.
std::vector<std::uint8_t> encodeRle8(std::span<const std::uint8_t> frame, int width, int height,
                                     std::span<const std::uint8_t> previous = {});

// Writes a RIFF AVI with one RLE8 video stream (handler "mrle") and an idx1 index. The first
// frame is a key frame; the others are marked as deltas. `palette` entries are 0xFFRRGGBB.
std::vector<std::uint8_t> writeRle8Avi(const std::vector<std::vector<std::uint8_t>>& encodedFrames, int width,
                                       int height, std::uint32_t microsecondsPerFrame,
                                       const std::array<std::uint32_t, 256>& palette);
