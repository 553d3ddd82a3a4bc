// The options of the forces that `quorvel curve --forces` reports: declared once here, for the
// curve command's parser, its help and the manual page alike.
#pragma once

#include "cli/options.h"
#include "model/forces.h"

#include <QString>

#include <vector>

namespace cli {

extern const Option ForcesOption;

// --forces and the options of its physical model, in the order the help lists them.
const std::vector<const Option*>& forceOptions();

// True when any option of the physical model (not --forces itself) is given.
bool forceInputGiven(const CommandLine& parser);

// The model's options as ForceInputs: empty on success (what is not given keeps its default);
// otherwise the one message for the first value that is wrong, and `inputs` is left alone.
QString readForceInputs(const CommandLine& parser, ForceInputs& inputs);

// "FX,FY": two finite numbers of newtons. Empty on success; otherwise what is wrong.
QString readLoad(const QString& text, double& x, double& y);

}  // namespace cli
