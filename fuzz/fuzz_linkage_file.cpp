// Fuzzes the linkage file reader: any bytes give a record or a message, never a crash; an accepted
// file writes back to text that reads as the same record, bit for bit; and its linkage sweeps
// and formats as CSV and SVG.
#include "files/coupler_curve.h"
#include "files/linkage_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LinkageFileReading read
        = readLinkageFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.file) {
        if (read.error.empty())
            std::abort();
        return 0;
    }
    const LinkageFileWriting written = writeLinkageFile(*read.file);
    if (!written.error.empty())
        std::abort();
    const LinkageFileReading again = readLinkageFile(written.bytes);
    if (!again.file || std::memcmp(&again.file->dimensions, &read.file->dimensions, sizeof(DimensionSet)) != 0
        || again.file->clicks.has_value() != read.file->clicks.has_value()
        || again.file->sketchSize != read.file->sketchSize || again.file->fit != read.file->fit
        || writeLinkageFile(*again.file).bytes != written.bytes)
        std::abort();

    static const auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, read.file->dimensions, assemblySketch(*read.file));
    const std::string csv = couplerCurveCsv(*model);
    const std::string svg = couplerCurveSvg(*model, shownStep(*model));
    return csv.empty() || svg.empty() ? -1 : 0;
}
