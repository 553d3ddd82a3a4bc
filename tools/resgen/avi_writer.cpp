// The RLE8 encoder and the RIFF AVI writer of the resource generator: the title clip is made with
// them, and the codec tests build their clips with them. Output that parseAvi and decodeFrame read.
#include "tools/resgen/avi_writer.h"

#include <algorithm>

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putFourCC(std::vector<std::uint8_t>& out, const char (&code)[5])
{
    // Byte by byte: GCC 12 mistakes a range insert into a fresh vector for an overflow.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(code[i]));
}

// Starts a chunk and returns where its size goes; closeChunk fills it in and pads.
std::size_t openChunk(std::vector<std::uint8_t>& out, const char (&id)[5])
{
    putFourCC(out, id);
    putU32(out, 0);
    return out.size() - 4;
}

void closeChunk(std::vector<std::uint8_t>& out, std::size_t sizeAt)
{
    const std::uint32_t size = std::uint32_t(out.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i)
        out[sizeAt + i] = std::uint8_t(size >> (8 * i));
    if (size % 2 != 0)
        out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> encodeRle8(std::span<const std::uint8_t> frame, int width, int height,
                                     std::span<const std::uint8_t> previous)
{
    std::vector<std::uint8_t> out;
    const std::size_t w = std::size_t(width);
    const bool delta = !previous.empty() && previous.size() == frame.size();
    if (width < 1 || height < 1 || frame.size() != w * std::size_t(height)) {
        out = {0, 1};
        return out;
    }
    std::vector<std::size_t> same(w + 1, 0);  // same[j]: pixels from j on equal to the previous
    for (int row = 0; row < height; ++row) {
        const std::size_t lineAt = std::size_t(height - 1 - row) * w;
        const std::uint8_t* line = frame.data() + lineAt;
        if (delta
            && std::equal(frame.begin(), frame.begin() + std::ptrdiff_t(lineAt + w), previous.begin())) {
            // Every line still to come is unchanged: the picture can end here.
            out.push_back(0);
            out.push_back(1);
            return out;
        }
        same[w] = 0;
        for (std::size_t j = w; j-- > 0;)
            same[j] = delta && line[j] == previous[lineAt + j] ? same[j + 1] + 1 : 0;

        std::size_t x = 0;
        while (x < w) {
            if (x + same[x] == w)
                break;  // the rest of the line is unchanged
            // A skip costs four bytes, so shorter unchanged stretches are written out instead.
            if (same[x] >= 4) {
                std::size_t skip = same[x];
                while (skip > 0) {
                    const std::size_t step = std::min<std::size_t>(skip, 255);
                    out.insert(out.end(), {0, 2, std::uint8_t(step), 0});
                    x += step;
                    skip -= step;
                }
                continue;
            }
            std::size_t end = x + 1;
            while (end < w && same[end] < 4 && end + same[end] != w)
                ++end;
            std::size_t p = x;
            while (p < end) {
                std::size_t repeat = 1;
                while (p + repeat < end && repeat < 255 && line[p + repeat] == line[p])
                    ++repeat;
                if (repeat >= 2) {
                    out.push_back(std::uint8_t(repeat));
                    out.push_back(line[p]);
                    p += repeat;
                    continue;
                }
                std::size_t q = p;
                while (q < end && q - p < 255
                       && !(q + 2 < end && line[q] == line[q + 1] && line[q] == line[q + 2]))
                    ++q;
                const std::size_t literal = q - p;
                // Absolute mode starts at three bytes; codes 1 and 2 mean end of bitmap and delta.
                if (literal >= 3) {
                    out.push_back(0);
                    out.push_back(std::uint8_t(literal));
                    out.insert(out.end(), line + p, line + q);
                    if (literal % 2 != 0)
                        out.push_back(0);
                } else {
                    for (std::size_t k = p; k < q; ++k) {
                        out.push_back(1);
                        out.push_back(line[k]);
                    }
                }
                p = q;
            }
            x = end;
        }
        out.push_back(0);
        out.push_back(row + 1 == height ? 1 : 0);
    }
    return out;
}

std::vector<std::uint8_t> writeRle8Avi(const std::vector<std::vector<std::uint8_t>>& encodedFrames, int width,
                                       int height, std::uint32_t microsecondsPerFrame,
                                       const std::array<std::uint32_t, 256>& palette)
{
    std::size_t largest = 0;
    for (const auto& f : encodedFrames)
        largest = std::max(largest, f.size());
    const auto frameCount = std::uint32_t(encodedFrames.size());
    const std::uint32_t usPerFrame = std::max<std::uint32_t>(microsecondsPerFrame, 1);

    // A whole number of frames per second is stated as such, so players show 15 fps, not 14.99.
    std::uint32_t rate = 1'000'000;
    std::uint32_t scale = usPerFrame;
    const std::uint32_t fps = (1'000'000 + usPerFrame / 2) / usPerFrame;
    if (fps > 0 && (1'000'000 + fps / 2) / fps == usPerFrame) {
        rate = fps;
        scale = 1;
    }

    std::vector<std::uint8_t> out;
    putFourCC(out, "RIFF");
    putU32(out, 0);
    putFourCC(out, "AVI ");

    const std::size_t hdrl = openChunk(out, "LIST");
    putFourCC(out, "hdrl");
    const std::size_t avih = openChunk(out, "avih");
    putU32(out, usPerFrame);
    putU32(
        out,
        std::uint32_t(std::min<std::uint64_t>(std::uint64_t(largest) * 1'000'000 / usPerFrame, 0xFFFFFFFFu)));
    putU32(out, 0);     // padding granularity
    putU32(out, 0x10);  // AVIF_HASINDEX
    putU32(out, frameCount);
    putU32(out, 0);  // initial frames
    putU32(out, 1);  // streams
    putU32(out, std::uint32_t(largest + 8));
    putU32(out, std::uint32_t(width));
    putU32(out, std::uint32_t(height));
    for (int i = 0; i < 4; ++i)
        putU32(out, 0);
    closeChunk(out, avih);

    const std::size_t strl = openChunk(out, "LIST");
    putFourCC(out, "strl");
    const std::size_t strh = openChunk(out, "strh");
    putFourCC(out, "vids");
    putFourCC(out, "mrle");
    putU32(out, 0);  // flags
    putU16(out, 0);  // priority
    putU16(out, 0);  // language
    putU32(out, 0);  // initial frames
    putU32(out, scale);
    putU32(out, rate);
    putU32(out, 0);  // start
    putU32(out, frameCount);
    putU32(out, std::uint32_t(largest + 8));
    putU32(out, 0xFFFFFFFFu);  // default quality
    putU32(out, 0);            // sample size: frames vary
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, std::uint16_t(width));
    putU16(out, std::uint16_t(height));
    closeChunk(out, strh);
    const std::size_t strf = openChunk(out, "strf");
    putU32(out, 40);
    putU32(out, std::uint32_t(width));
    putU32(out, std::uint32_t(height));  // positive: bottom line first, as RLE8 requires
    putU16(out, 1);
    putU16(out, 8);
    putU32(out, 1);  // BI_RLE8
    putU32(out, std::uint32_t(largest));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 256);
    putU32(out, 0);
    for (std::uint32_t c : palette) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
        out.push_back(std::uint8_t(c >> 16));
        out.push_back(0);
    }
    closeChunk(out, strf);
    closeChunk(out, strl);
    closeChunk(out, hdrl);

    const std::size_t movi = openChunk(out, "LIST");
    const std::size_t moviType = out.size();
    putFourCC(out, "movi");
    std::vector<std::size_t> offsets;
    for (const auto& f : encodedFrames) {
        offsets.push_back(out.size() - moviType);
        const std::size_t chunk = openChunk(out, "00dc");
        out.insert(out.end(), f.begin(), f.end());
        closeChunk(out, chunk);
    }
    closeChunk(out, movi);

    const std::size_t idx1 = openChunk(out, "idx1");
    for (std::size_t k = 0; k < encodedFrames.size(); ++k) {
        putFourCC(out, "00dc");
        putU32(out, k == 0 ? 0x10 : 0);  // AVIIF_KEYFRAME on the first, full frame only
        putU32(out, std::uint32_t(offsets[k]));
        putU32(out, std::uint32_t(encodedFrames[k].size()));
    }
    closeChunk(out, idx1);

    const std::uint32_t riffSize = std::uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = std::uint8_t(riffSize >> (8 * i));
    return out;
}
