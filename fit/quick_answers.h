// Quick answers: the atlas's nearest linkages to the points' shape, mapped onto them and judged
// as a fit judges its answers, in a few tens of milliseconds, so that a designer sees linkages
// the moment a trace ends; a fit then starts from the same linkages and polishes them.
#pragma once

#include "fit/path_fit.h"

#include <vector>

namespace fit {

class Atlas;  // fit/atlas.h

// At most `count` distinct answers (1 to MaxAnswers) from the atlas's nearest linkages that keep
// the requirements' transmission angle and size, each measured against the points and
// requirementsFor(targets, asked) on the curve the animation draws, ranked as a fit ranks its
// answers. Empty for points a fit refuses (checkTargetPoints) or whose shape no entry is near.
std::vector<FitAnswer> quickAnswers(const TargetPoints& targets, const Atlas& atlas,
                                    const Requirements& asked, int count = DefaultAnswers);

}  // namespace fit
