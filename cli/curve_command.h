// `quorvel curve`: the coupler curve of one linkage (CSV, JSON or SVG) or of a batch of them, with
// the exit codes of Unix tools.
#pragma once

#include <QStringList>

namespace cli {

inline constexpr int ExitInput = 1;  // a linkage file, standard input or a write failed
inline constexpr int ExitUsage = 2;  // an option or a value on the command line is wrong

// The arguments after "curve". Writes the result to standard output (or the -o file) and nothing
// there on failure, when one line on standard error names the problem. Gives the exit code.
int runCurve(const QStringList& arguments);

// Writes the help text of the program, which the curve command shows too, to standard output.
// Gives the exit code: 0, or 1 after a line on standard error naming `program`.
int printHelp(const char* program);

}  // namespace cli
