// `quorvel curve`: the coupler curve of one linkage (CSV, JSON or SVG) or of a batch of them, with
// the exit codes of Unix tools.
#pragma once

#include "cli/options.h"

#include <QStringList>

#include <vector>

namespace cli {

// The arguments after "curve". Writes the result to standard output (or the -o file) and nothing
// there on failure, when one line on standard error names the problem. Gives the exit code.
int runCurve(const QStringList& arguments);

// The curve command's options as the help lists them (--help aside).
const std::vector<const Option*>& curveOptions();

}  // namespace cli
