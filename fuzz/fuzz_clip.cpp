// Arbitrary bytes as the title page's clip: the AVI structure check, then every frame decoded in
// order onto one canvas as the player does, and the same bytes as one bare RLE8 frame.
#include "platform/avi_clip.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace platform;

namespace {

// The player decodes frames one after the other for as long as it plays; a bound keeps one input
// from costing more than a fuzzer's iteration should, and still covers every frame of our clip.
constexpr int MaxFramesDecoded = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (const std::optional<AviClip> clip = parseAvi(bytes)) {
        std::vector<std::uint8_t> canvas;
        const int frames
            = std::min<int>(MaxFramesDecoded, int(std::min<std::size_t>(clip->frames.size(), 1u << 20)));
        for (int k = 0; k < frames; ++k) {
            if (!decodeFrame(*clip, bytes, k, canvas))
                break;
        }
        // An index the clip does not have must be refused, not read.
        if (clip->frames.size() < 1u << 20 && decodeFrame(*clip, bytes, int(clip->frames.size()), canvas))
            std::abort();
        if (decodeFrame(*clip, bytes, -1, canvas))
            std::abort();
    }

    // The first two bytes choose a small frame size for the RLE8 decoder alone.
    if (size >= 2) {
        const int width = data[0] % 64 + 1;
        const int height = data[1] % 64 + 1;
        std::vector<std::uint8_t> canvas(std::size_t(width) * std::size_t(height), 0);
        decodeRle8(bytes.subspan(2), width, height, canvas);
    }
    return 0;
}
