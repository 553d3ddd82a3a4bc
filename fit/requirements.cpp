// The requirements' names and the rule that says which of them a set of points can be asked.
#include "fit/requirements.h"

namespace fit {

std::string_view requirementName(Requirement requirement)
{
    switch (requirement) {
    case Requirement::Crank: return "crank";
    case Requirement::Transmission: return "transmission";
    case Requirement::Size: return "size";
    case Requirement::Order: return "order";
    }
    return "crank";
}

Miss missOf(Requirement kind, double by) { return {kind, by}; }

bool orderCanBeAsked(const TargetPoints& targets)
{
    return targets.crankDegrees.empty() || crankAnglesInOrder(targets.crankDegrees);
}

Requirements requirementsFor(const TargetPoints& targets, Requirements asked)
{
    if (!orderCanBeAsked(targets))
        asked.order = OrderRequirement::Any;
    return asked;
}

}  // namespace fit
