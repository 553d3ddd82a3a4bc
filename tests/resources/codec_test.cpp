// The AVI codec: RLE8 round trips, the committed clip's stream format, and malformed clips that
// must be refused without a read outside the bytes.
#include "tests/resources/clip_bytes.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cliptest;
using namespace platform;

namespace {

// The tests run clips through two layers: parseAvi reads the container's headers and frame table,
// and decodeFrame applies one frame's RLE8 codes to a canvas. The canvas must carry over from
// frame to frame, because a delta frame writes only what changed, so decodeAll goes from frame 0
// upwards and gives up at the first failure. The synthetic clips are encoded here and compared
// pixel by pixel or patched into bad ones, while the embedded clip is checked against fixed
// numbers and colours.
std::vector<std::uint8_t> resourceBytes(const char* path)
{
    QFile file(QString::fromUtf8(path));
    // A failed open gives an empty vector, which the callers' assertions turn into a test failure
    // instead of a crash.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

// Decodes every frame in order; the frames as the canvas held them after each.
std::optional<std::vector<std::vector<std::uint8_t>>> decodeAll(const std::vector<std::uint8_t>& bytes)
{
    const auto clip = parseAvi(bytes);
    if (!clip)
        return std::nullopt;
    std::vector<std::vector<std::uint8_t>> frames;
    // Starts empty and is never reset between frames: decodeFrame sizes it on the first frame, and
    // later deltas build on what it holds.
    std::vector<std::uint8_t> canvas;
    for (int k = 0; k < int(clip->frames.size()); ++k) {
        // One bad frame discards the frames already decoded, so a clip damaged only in its second
        // frame still counts as refused.
        if (!decodeFrame(*clip, bytes, k, canvas))
            return std::nullopt;
        frames.push_back(canvas);
    }
    return frames;
}

}  // namespace

TEST(Rle8, RoundTripsFullAndDeltaFrames)
{
    struct Case {
        const char* name;
        int width, height;
        std::function<int(int, int)> first, second;
    };
    // Widths past 255 need split runs and skips; odd literal lengths need the pad byte; a second
    // frame equal to the first ends at once.
    const Case cases[] = {
        {"one pixel", 1, 1, [](int, int) { return 5; }, [](int, int) { return 6; }},
        {"flat", 17, 9, [](int, int) { return 0; }, [](int x, int) { return x == 16 ? 3 : 0; }},
        {"noise", 31, 7, [](int x, int y) { return (x * 37 + y * 91) % 251; },
         [](int x, int y) { return (x * 37 + y * 91 + (x > 20)) % 251; }},
        {"wide runs", 600, 3, [](int x, int) { return x < 300 ? 1 : 2; },
         [](int x, int y) { return y == 1 && x == 599 ? 9 : (x < 300 ? 1 : 2); }},
        {"short literals", 9, 4, [](int x, int) { return x % 2 ? 4 : x; },
         [](int x, int y) { return (x + y) % 3; }},
        {"unchanged", 12, 5, [](int x, int y) { return x ^ y; }, [](int x, int y) { return x ^ y; }},
        {"far skip", 353, 2, [](int, int) { return 0; },
         [](int x, int) { return x == 2 || x == 300 ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = makeFrame(c.width, c.height, c.first);
        const auto b = makeFrame(c.width, c.height, c.second);
        // Filled with 77 rather than 0, so that a pixel the full frame fails to write shows up,
        // even where the pattern is all zeros.
        std::vector<std::uint8_t> canvas(a.size(), 77);
        ASSERT_TRUE(decodeRle8(encodeRle8(a, c.width, c.height), c.width, c.height, canvas));
        EXPECT_EQ(canvas, a);
        // The canvas still holds a, the frame b was encoded against; on another canvas the skipped
        // pixels would come out wrong. In "far skip" the gap between columns 2 and 300 is 297
        // pixels, more than the 255 that one delta byte can carry.
        ASSERT_TRUE(decodeRle8(encodeRle8(b, c.width, c.height, a), c.width, c.height, canvas));
        EXPECT_EQ(canvas, b);
    }
}

TEST(Rle8, DecodesEveryEscapeCode)
{
    // 4 x 3, bottom line first: a run, an absolute run of three with its pad byte, end of line,
    // a delta over one pixel and up one line, a run, end of bitmap.
    const std::vector<std::uint8_t> codes = {1, 9, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 2, 5, 0, 1};
    // The zeros stand for an earlier frame: what the codes skip must stay 0.
    std::vector<std::uint8_t> canvas(12, 0);
    ASSERT_TRUE(decodeRle8(codes, 4, 3, canvas));
    // The canvas is stored top line first although the codes start at the bottom. After the end of
    // line the position is column 0 of the middle line; the delta moves it to column 1 of the top
    // line, so the run of two 5s fills columns 1 and 2.
    const std::vector<std::uint8_t> expected = {0, 5, 5, 0,  // top line
                                                0, 0, 0, 0,  // skipped by the delta
                                                9, 1, 2, 3};
    EXPECT_EQ(canvas, expected);
}

TEST(AviClipFile, SmallClipDecodesToTheFramesEncoded)
{
    const auto frames = decodeAll(smallClip());
    ASSERT_TRUE(frames);
    EXPECT_EQ(*frames, smallFrames());
}

TEST(AviClipFile, MalformedClipsAreRefused)
{
    using Bytes = std::vector<std::uint8_t>;
    const Bytes good = smallClip();
    // The unpatched clip must decode, otherwise the refusals below would prove nothing about the
    // patches.
    ASSERT_TRUE(decodeAll(good));
    // The field offset counts from the start of the chunk's data. An offset of -4 wraps round in
    // size_t and lands on the chunk's own size field, just before its data.
    auto patched = [&](std::string_view chunk, std::size_t field, std::uint32_t value) {
        Bytes b = good;
        putU32(b, dataOf(b, chunk) + field, value);
        return b;
    };
    // The first frame is valid and the raw codes become the second, so the headers agree with the
    // contents and only the codes can be at fault.
    auto withFrame = [](Bytes codes) {
        const auto frames = smallFrames();
        return smallClip({encodeRle8(frames[0], SmallWidth, SmallHeight), std::move(codes)});
    };
    struct Case {
        const char* name;
        Bytes clip;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated header", Bytes(good.begin(), good.begin() + 40)},
        {"truncated frames", Bytes(good.begin(), good.end() - 30)},
        {"not RIFF",
         [&] {
             Bytes b = good;
             b[0] = 'X';
             return b;
         }()},
        {"width zero", patched("strf", 4, 0)},
        {"width too large", patched("strf", 4, 5000)},
        {"top-down RLE8", patched("strf", 8, std::uint32_t(-SmallHeight))},
        {"header width disagrees", patched("avih", 32, SmallWidth + 1)},
        {"24 bits per pixel", patched("strf", 14, 24 | (1u << 16))},
        {"RLE4", patched("strf", 16, 2)},
        {"palette of 300 colours", patched("strf", 32, 300)},
        {"two streams", patched("avih", 24, 2)},
        {"no frame time", patched("avih", 0, 0)},
        {"frame count lies in avih", patched("avih", 16, 4)},
        {"frame count lies in strh", patched("strh", 32, 2)},
        {"frame chunk past the list", patched("00dc", -4, 0x7FFFFFF0)},
        {"RIFF size past the file", patched("RIFF", -4, 0xFFFFFFF0)},
        {"run past the line end", withFrame({9, 5, 0, 1})},
        {"run above the top line", withFrame({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1})},
        {"delta past the line end", withFrame({0, 2, 9, 0, 0, 1})},
        {"delta past the frame", withFrame({0, 2, 0, 7, 0, 1})},
        {"absolute run past the data", withFrame({0, 5, 1, 2})},
        {"absolute run past the line end", withFrame({0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1})},
        {"no end of bitmap", withFrame({2, 3})},
        {"delta cut short", withFrame({0, 2, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either layer may refuse the clip; the test does not tell which one did.
        EXPECT_FALSE(decodeAll(c.clip));
    }
}

TEST(CommittedClip, HasTheStatedStreamFormat)
{
    const auto bytes = resourceBytes(":/clip/1038.avi");
    ASSERT_FALSE(bytes.empty());
    const auto clip = parseAvi(bytes);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->width, 353);
    EXPECT_EQ(clip->height, 353);
    EXPECT_EQ(clip->compression, ClipCompression::Rle8);
    EXPECT_EQ(clip->frames.size(), 53u);
    EXPECT_EQ(clip->microsecondsPerFrame, 66667u);
    const std::size_t strh = dataOf(bytes, "strh");
    // The stream header opens with two four-letter codes, the stream type "vids" and the handler
    // "mrle".
    EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(strh), bytes.begin() + std::ptrdiff_t(strh) + 8),
              std::string("vidsmrle"));
    EXPECT_EQ(getU32(bytes, strh + 24) / getU32(bytes, strh + 20), 15u);  // rate / scale
    EXPECT_EQ(getU32(bytes, dataOf(bytes, "strf") + 32), 256u);           // colours in the palette

    // One index entry per frame, the first a key frame, each pointing at its chunk in the list.
    const std::size_t idx1 = dataOf(bytes, "idx1");
    // "movi" is a list type with no size field after it, so the 8 that dataOf adds is taken off
    // again to reach the letters themselves.
    const std::size_t moviType = dataOf(bytes, "movi") - 8;
    // The four bytes before the data are the chunk's size: 53 entries of 16 bytes, 848 in all.
    ASSERT_EQ(getU32(bytes, idx1 - 4), 53u * 16u);
    for (std::size_t k = 0; k < 53; ++k) {
        const std::size_t entry = idx1 + 16 * k;
        // 0x10 is the index's key frame flag; the later frames are deltas and must not carry it.
        EXPECT_EQ(getU32(bytes, entry + 4) & 0x10, k == 0 ? 0x10u : 0u);
        // An entry's offset runs from the letters "movi" to the chunk's header, and 8 more bytes
        // lead to its data, where the parser's offset points.
        EXPECT_EQ(moviType + getU32(bytes, entry + 8) + 8, clip->frames[k].offset);
        EXPECT_EQ(getU32(bytes, entry + 12), clip->frames[k].size);
    }
}

TEST(CommittedClip, ShowsTheLinkageMovingOverAStillCurve)
{
    const auto bytes = resourceBytes(":/clip/1038.avi");
    const auto frames = decodeAll(bytes);
    ASSERT_TRUE(frames);
    const auto clip = parseAvi(bytes);
    // Compares palette colours, not indices, so the counts hold whatever order the palette has.
    auto count = [&](const std::vector<std::uint8_t>& f, std::uint32_t colour) {
        return std::count_if(f.begin(), f.end(), [&](std::uint8_t i) { return clip->palette[i] == colour; });
    };
    for (const auto& f : *frames) {
        EXPECT_EQ(f[0], f.back());  // white corners, no title line
        EXPECT_EQ(clip->palette[f[0]], 0xFFFFFFFFu);
        EXPECT_GT(count(f, 0xFFFF0000u), 200);  // the red curve
        EXPECT_GT(count(f, 0xFF0000FFu), 500);  // blue links and joints
        // The three counts must add up to all 353 x 353 = 124609 pixels, so no other colour, such
        // as a blended edge, may appear.
        EXPECT_EQ(count(f, 0xFFFFFFFFu) + count(f, 0xFFFF0000u) + count(f, 0xFF0000FFu),
                  std::ptrdiff_t(f.size()));
    }
    // Frame 26 is the middle of 0 to 52; a clip that stood still would pass the checks above but
    // fail here.
    EXPECT_NE(frames->front(), (*frames)[26]);
}
