// The one rule for the fit's points as the linkage changes; see fit_memory.h.
#include "records/fit_memory.h"

#include "fit/path_fit.h"

#include <type_traits>

// Each kind of change rewrites two forms of the same points: fitGiven, as they were given with
// joint 1's place among them, and fitPoints, the same points less that place. Every branch that
// changes them sets both, so that they keep agreeing.
void carryFitPoints(ProcessRecords& records, const LinkageChange& change)
{
    std::visit(
        [&records](const auto& event) {
            using Event = std::decay_t<decltype(event)>;
            if constexpr (std::is_same_v<Event, SketchClicked>) {
                records.fitPoints.clear();
                records.fitGiven.reset();
            } else if constexpr (std::is_same_v<Event, FileOpened>) {
                records.fitGiven = event.file.fit;
                // A file without a fit empties both, so no points of the previous linkage linger.
                records.fitPoints = event.file.fit ? fitPointsOf(*event.file.fit) : std::vector<FitPoint>();
            } else if constexpr (std::is_same_v<Event, FitUsed>) {
                records.fitGiven
                    = LinkageFilePoints{event.result.targets.points, event.result.targets.crankDegrees,
                                        event.result.originX, event.result.originY};
                // Derived from the fitGiven just stored, so that assignment has to come first.
                records.fitPoints = fitPointsOf(*records.fitGiven);
            } else if constexpr (std::is_same_v<Event, StepShown>) {
                records.fitPoints = event.state.fitPoints;
                records.fitGiven = event.state.fitGiven;
            } else if constexpr (std::is_same_v<Event, JointDragged>) {
                // Measured from the drag's start each time, so that a long drag does not gather
                // rounding from every move.
                if (event.joint != 1 || event.before.fitPoints.empty())
                    return;
                records.fitPoints = event.before.fitPoints;
                for (FitPoint& p : records.fitPoints) {
                    p.x -= event.movedX;
                    p.y -= event.movedY;
                }
                records.fitGiven = event.before.fitGiven;
                if (records.fitGiven) {
                    // The origin gains what the points lose: with a given x of 15 and origin 10, a
                    // move of 2 turns 5 into 3, and 15 - 12 is 3 too.
                    records.fitGiven->originX += event.movedX;
                    records.fitGiven->originY += event.movedY;
                }
            }
        },
        change);
}
