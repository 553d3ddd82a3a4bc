// Quick answers from the atlas; see quick_answers.h.
#include "fit/quick_answers.h"

#include "fit/atlas.h"
#include "fit/fit_internal.h"

namespace fit {

using namespace detail;

namespace {

// Nearest linkages judged for each answer asked: some fail the drawn checks or repeat another,
// and each judging sweeps the linkage twice, so the count bounds the time a quick answer takes.
constexpr int JudgedPerAnswer = 3;

}  // namespace

std::vector<FitAnswer> quickAnswers(const TargetPoints& targets, const Atlas& atlas,
                                    const Requirements& asked, int count)
{
    if (!checkTargetPoints(targets).empty())
        return {};
    const int wanted = std::clamp(count, 1, MaxAnswers);
    const Requirements requirements = requirementsFor(targets, asked);
    const TargetPoints search = searchPoints(targets);
    const Problem problem = problemOf(targets, requirements);
    std::vector<StartResult> kept;
    std::vector<FitAnswer> answers;
    int judged = 0;
    // Only as many as may be judged: the lookup of more would cost more than their judging.
    for (const AtlasStart& start : atlasStarts(problem, atlas, requirements, JudgedPerAnswer * wanted)) {
        if (static_cast<int>(answers.size()) == wanted || judged == JudgedPerAnswer * wanted)
            break;
        StartResult result;
        result.x = start.x;
        result.branches = start.branches;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const StartResult& other) { return sameAnswer(other, result); }))
            continue;
        ++judged;
        const std::optional<JudgedAnswer> drawn = judgeAnswer(problem, search.points, result);
        if (!drawn)
            continue;
        const Answer& answer = drawn->answer;
        answers.push_back(measureAnswer(targets.points, answer.dimensions, drawn->clicks, answer.originX,
                                        answer.originY, requirements));
        kept.push_back(std::move(result));
    }
    std::stable_sort(answers.begin(), answers.end(), ranksBefore);
    return answers;
}

}  // namespace fit
