// `quorvel atlas`: builds the atlas of linkages the fit starts from and keeps it in the user's
// cache; and the atlas a fit opens, built first when there is none.
#pragma once

#include "cli/options.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace fit {
class Atlas;
}

namespace cli {

// The arguments after "atlas". Builds (or builds again) and writes the atlas, then says on
// standard output where it is, how many entries and how large. Exit 0; 2 for the command line;
// 1 when the cache cannot hold it (the old atlas, if any, is left whole).
int runAtlas(const QStringList& arguments);

// The atlas command's options as the help lists them (--help aside).
const std::vector<const Option*>& atlasOptions();

// The atlas for a fit: read from the cache, or, when missing, stale or damaged, built first with
// a line saying so (and progress on a terminal). Null when the cache cannot hold it, after one
// line on standard error: the fit then runs from random starts.
std::unique_ptr<fit::Atlas> atlasForFit(const char* program, bool terminal);

}  // namespace cli
