// `quorvel fit`: a linkage whose coupler curve passes through the points of a CSV file, as one
// JSON object on standard output, and optionally as a linkage file.
#pragma once

#include "cli/options.h"

#include <QStringList>

#include <vector>

namespace cli {

// The arguments after "fit". Exit 0 with the answer on standard output; 2 for the command line,
// 1 for the points file or a failed write, each with one line on standard error and nothing
// written.
int runFit(const QStringList& arguments);

// The fit command's options as the help lists them (--help aside).
const std::vector<const Option*>& fitOptions();

}  // namespace cli
