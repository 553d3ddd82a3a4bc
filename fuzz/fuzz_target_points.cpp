// Fuzzes the points reader of the fit command and the fit dialog: any bytes give points or one
// short line of message with nothing in it that does not print, never a crash; accepted points
// pass the fit's own check, and written back as a points file they read as the same points, bit
// for bit.
#include "files/number_format.h"
#include "fit/target_points.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fit::TargetPointsReading read
        = fit::readTargetPoints(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.targets) {
        // The longest message quotes forty characters of at most four bytes each, with its words.
        if (read.error.empty() || read.error.size() > 300)
            std::abort();
        for (const char c : read.error) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f)
                std::abort();
        }
        return 0;
    }
    const fit::TargetPoints& targets = *read.targets;
    if (!fit::checkTargetPoints(targets).empty())
        std::abort();

    const bool timed = !targets.crankDegrees.empty();
    std::string text = timed ? "x,y,crank_deg\n" : "x,y\n";
    for (std::size_t k = 0; k < targets.points.size(); ++k) {
        appendNumber(text, targets.points[k].x);
        text += ',';
        appendNumber(text, targets.points[k].y);
        if (timed) {
            text += ',';
            appendNumber(text, targets.crankDegrees[k]);
        }
        text += '\n';
    }
    const fit::TargetPointsReading again = fit::readTargetPoints(text);
    if (!again.targets || again.targets->points.size() != targets.points.size()
        || again.targets->crankDegrees.size() != targets.crankDegrees.size()
        || std::memcmp(again.targets->points.data(), targets.points.data(),
                       targets.points.size() * sizeof(fit::TargetPoint))
            != 0
        || (timed
            && std::memcmp(again.targets->crankDegrees.data(), targets.crankDegrees.data(),
                           targets.crankDegrees.size() * sizeof(double))
                != 0))
        std::abort();
    return 0;
}
