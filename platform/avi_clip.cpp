// Reading and decoding of 8-bit RIFF AVI clips. Every offset taken from a clip
// is checked against the bytes before it is used: the clip player must survive any input.
#include "platform/avi_clip.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace {

std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

std::int32_t readI32(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint32_t u = readU32(b, at);
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

bool isFourCC(std::span<const std::uint8_t> b, std::size_t at, const char (&code)[5])
{
    return std::memcmp(b.data() + at, code, 4) == 0;
}

struct Chunk {
    std::size_t idAt;    // the four-character code
    std::size_t dataAt;  // first byte after the size field
    std::size_t size;    // bytes of data, padding excluded
};

// Splits [begin, end) into chunks. False when a chunk's header or data does not fit; the pad byte
// that keeps chunks word-aligned may be missing after the last one.
bool splitChunks(std::span<const std::uint8_t> b, std::size_t begin, std::size_t end, std::vector<Chunk>& out)
{
    std::size_t at = begin;
    while (at < end) {
        if (end - at < 8)
            return false;
        const std::size_t size = readU32(b, at + 4);
        if (size > end - at - 8)
            return false;
        out.push_back({at, at + 8, size});
        at += 8 + size;
        if (size % 2 != 0 && at < end)
            ++at;
    }
    return true;
}

bool isList(std::span<const std::uint8_t> b, const Chunk& c, const char (&type)[5])
{
    return isFourCC(b, c.idAt, "LIST") && c.size >= 4 && isFourCC(b, c.dataAt, type);
}

// Frame chunks are "00dc" (compressed) or "00db" (uncompressed) of stream 0.
bool isFrameChunk(std::span<const std::uint8_t> b, const Chunk& c)
{
    return isFourCC(b, c.idAt, "00dc") || isFourCC(b, c.idAt, "00db");
}

std::size_t rowStride(int width) { return (std::size_t(width) + 3) & ~std::size_t(3); }

}  // namespace

std::optional<AviClip> parseAvi(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || !isFourCC(bytes, 0, "RIFF") || !isFourCC(bytes, 8, "AVI "))
        return std::nullopt;
    const std::size_t riffSize = readU32(bytes, 4);
    if (riffSize < 4 || riffSize > bytes.size() - 8)
        return std::nullopt;

    std::vector<Chunk> top;
    if (!splitChunks(bytes, 12, 8 + riffSize, top))
        return std::nullopt;
    const Chunk* hdrl = nullptr;
    const Chunk* movi = nullptr;
    for (const Chunk& c : top) {
        if (isList(bytes, c, "hdrl") && !hdrl)
            hdrl = &c;
        else if (isList(bytes, c, "movi") && !movi)
            movi = &c;
    }
    if (!hdrl || !movi)
        return std::nullopt;

    std::vector<Chunk> header;
    if (!splitChunks(bytes, hdrl->dataAt + 4, hdrl->dataAt + hdrl->size, header))
        return std::nullopt;
    const Chunk* avih = nullptr;
    const Chunk* strl = nullptr;
    int streamLists = 0;
    for (const Chunk& c : header) {
        if (isFourCC(bytes, c.idAt, "avih") && !avih)
            avih = &c;
        else if (isList(bytes, c, "strl")) {
            ++streamLists;
            strl = &c;
        }
    }
    // A clip with sound or a second picture stream is not one this control plays.
    if (!avih || avih->size < 56 || streamLists != 1)
        return std::nullopt;

    std::vector<Chunk> stream;
    if (!splitChunks(bytes, strl->dataAt + 4, strl->dataAt + strl->size, stream))
        return std::nullopt;
    const Chunk* strh = nullptr;
    const Chunk* strf = nullptr;
    for (const Chunk& c : stream) {
        if (isFourCC(bytes, c.idAt, "strh") && !strh)
            strh = &c;
        else if (isFourCC(bytes, c.idAt, "strf") && !strf)
            strf = &c;
    }
    if (!strh || strh->size < 56 || !isFourCC(bytes, strh->dataAt, "vids") || !strf || strf->size < 40)
        return std::nullopt;

    AviClip clip;
    const std::size_t bih = strf->dataAt;
    const std::size_t bihSize = readU32(bytes, bih);
    const std::int32_t width = readI32(bytes, bih + 4);
    const std::int32_t height = readI32(bytes, bih + 8);
    const std::uint16_t planes = readU16(bytes, bih + 12);
    const std::uint16_t bitCount = readU16(bytes, bih + 14);
    const std::uint32_t compression = readU32(bytes, bih + 16);
    const std::uint32_t colorsUsed = readU32(bytes, bih + 32);
    if (bihSize < 40 || bihSize > strf->size || planes != 1 || bitCount != 8)
        return std::nullopt;
    if (compression == 1)
        clip.compression = ClipCompression::Rle8;
    else if (compression == 0)
        clip.compression = ClipCompression::Uncompressed;
    else
        return std::nullopt;
    if (width < 1 || width > MaxClipSide || height == 0 || height < -MaxClipSide || height > MaxClipSide)
        return std::nullopt;
    // Only an uncompressed picture may be stored top line first; RLE8 is defined bottom-up.
    if (height < 0 && clip.compression == ClipCompression::Rle8)
        return std::nullopt;
    clip.width = width;
    clip.height = height < 0 ? -height : height;
    clip.bottomUp = height > 0;

    const std::size_t paletteSize = colorsUsed == 0 ? 256 : colorsUsed;
    if (paletteSize > 256 || paletteSize * 4 > strf->size - bihSize)
        return std::nullopt;
    for (std::size_t i = 0; i < paletteSize; ++i) {
        const std::size_t at = bih + bihSize + 4 * i;
        clip.palette[i] = 0xFF000000u | std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 1]) << 8
            | bytes[at];
    }
    for (std::size_t i = paletteSize; i < 256; ++i)
        clip.palette[i] = 0xFF000000u;

    const std::size_t a = avih->dataAt;
    clip.microsecondsPerFrame = readU32(bytes, a);
    const std::uint32_t totalFrames = readU32(bytes, a + 16);
    const std::uint32_t streams = readU32(bytes, a + 24);
    const std::uint32_t avihWidth = readU32(bytes, a + 32);
    const std::uint32_t avihHeight = readU32(bytes, a + 36);
    const std::uint32_t streamLength = readU32(bytes, strh->dataAt + 32);
    // Below a millisecond or above ten seconds per frame no timer would show it as a clip.
    if (clip.microsecondsPerFrame < 1000 || clip.microsecondsPerFrame > 10'000'000 || streams != 1
        || avihWidth != std::uint32_t(clip.width) || avihHeight != std::uint32_t(clip.height))
        return std::nullopt;

    std::vector<Chunk> movie;
    if (!splitChunks(bytes, movi->dataAt + 4, movi->dataAt + movi->size, movie))
        return std::nullopt;
    const std::size_t frameBytes = rowStride(clip.width) * std::size_t(clip.height);
    auto takeFrame = [&](const Chunk& c) {
        // An empty chunk repeats the frame before it; an uncompressed one must hold the picture.
        if (clip.compression == ClipCompression::Uncompressed && c.size != 0 && c.size < frameBytes)
            return false;
        clip.frames.push_back({c.dataAt, c.size});
        return true;
    };
    for (const Chunk& c : movie) {
        if (isFrameChunk(bytes, c)) {
            if (!takeFrame(c))
                return std::nullopt;
        } else if (isList(bytes, c, "rec ")) {
            std::vector<Chunk> record;
            if (!splitChunks(bytes, c.dataAt + 4, c.dataAt + c.size, record))
                return std::nullopt;
            for (const Chunk& r : record)
                if (isFrameChunk(bytes, r) && !takeFrame(r))
                    return std::nullopt;
        }
    }
    // The headers' frame counts must agree with the frames found, or the clip lies about itself.
    if (clip.frames.empty() || totalFrames != clip.frames.size() || streamLength != clip.frames.size())
        return std::nullopt;
    return clip;
}

bool decodeRle8(std::span<const std::uint8_t> data, int width, int height, std::vector<std::uint8_t>& canvas)
{
    if (width < 1 || height < 1 || canvas.size() != std::size_t(width) * std::size_t(height))
        return false;
    const std::size_t n = data.size();
    std::size_t i = 0;
    int x = 0;
    int row = 0;  // counted from the bottom line, as the codes move upwards
    auto line = [&](int r) { return canvas.data() + std::size_t(height - 1 - r) * std::size_t(width); };
    while (true) {
        if (n - i < 2)
            return false;  // the data ended before the end-of-bitmap code
        const int first = data[i];
        const int second = data[i + 1];
        i += 2;
        if (first > 0) {
            if (row >= height || first > width - x)
                return false;
            std::fill_n(line(row) + x, first, std::uint8_t(second));
            x += first;
            continue;
        }
        switch (second) {
        case 0:  // end of line
            x = 0;
            if (++row > height)
                return false;
            break;
        case 1:  // end of bitmap
            return true;
        case 2: {  // delta: move right and up without writing
            if (n - i < 2)
                return false;
            const int dx = data[i];
            const int dy = data[i + 1];
            i += 2;
            if (dx > width - x || dy > height - row)
                return false;
            x += dx;
            row += dy;
            break;
        }
        default: {  // absolute run of `second` bytes, padded to a whole word
            const int count = second;
            if (row >= height || count > width - x || std::size_t(count) > n - i)
                return false;
            std::copy_n(data.data() + i, count, line(row) + x);
            x += count;
            i += std::size_t(count) + (count % 2);
            if (i > n)
                return false;
            break;
        }
        }
    }
}

bool decodeFrame(const AviClip& clip, std::span<const std::uint8_t> bytes, int index,
                 std::vector<std::uint8_t>& canvas)
{
    if (index < 0 || std::size_t(index) >= clip.frames.size() || clip.width < 1 || clip.width > MaxClipSide
        || clip.height < 1 || clip.height > MaxClipSide)
        return false;
    const ClipFrameSpan span = clip.frames[std::size_t(index)];
    if (span.offset > bytes.size() || span.size > bytes.size() - span.offset)
        return false;
    const std::size_t pixels = std::size_t(clip.width) * std::size_t(clip.height);
    if (canvas.size() != pixels)
        canvas.assign(pixels, 0);
    if (span.size == 0)
        return true;
    const std::span<const std::uint8_t> data = bytes.subspan(span.offset, span.size);
    if (clip.compression == ClipCompression::Rle8)
        return decodeRle8(data, clip.width, clip.height, canvas);

    const std::size_t stride = rowStride(clip.width);
    if (data.size() < stride * std::size_t(clip.height))
        return false;
    for (int r = 0; r < clip.height; ++r) {
        const int target = clip.bottomUp ? clip.height - 1 - r : r;
        std::copy_n(data.data() + std::size_t(r) * stride, clip.width,
                    canvas.data() + std::size_t(target) * std::size_t(clip.width));
    }
    return true;
}

}  // namespace platform
