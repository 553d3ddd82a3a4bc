// The command line of quorvel: --help, --version and the headless `curve` and `fit` commands. All
// of it runs before any window exists and needs no display; everything else is the desktop
// program's.
#pragma once

#include <optional>

namespace cli {

// Runs what the arguments ask for when that needs no window (help, version, `curve`, `fit`) and gives
// its exit code. Gives nothing for the desktop program's arguments (none, a linkage file, Qt's
// own options such as -platform), which then start the pages as before.
std::optional<int> dispatch(int argc, char* argv[]);

}  // namespace cli
