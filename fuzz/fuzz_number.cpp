// Arbitrary bytes as the text of a dimension field: the "C"-convention number reader and, for
// every finite value it accepts, the writer that shows the value in the field again.
#include "platform/exchange.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = -12345.0;
    if (!platform::parseDouble(text, value)) {
        // A refused text leaves the member as it was: the field keeps its last good value.
        if (value != -12345.0)
            std::abort();
        return 0;
    }
    const std::string shown = platform::formatDouble(value);
    if (shown.empty())
        std::abort();
    if (!std::isfinite(value))
        return 0;

    // What the field shows must read back as the same value to the 15 digits it shows, so a
    // restored linkage (Back) submits what was submitted before.
    double again = 0.0;
    if (!platform::parseDouble(shown, again) || platform::formatDouble(again) != shown) {
        std::fprintf(stderr, "round trip: \"%s\" -> %.17g -> \"%s\" -> %.17g\n", std::string(text).c_str(),
                     value, shown.c_str(), again);
        std::abort();
    }
    return 0;
}
