// The fit's memory: which points of a fit go with the entered linkage, and where in its frame they
// lie, as the linkage changes on either page. The pages say what happened; this one rule says
// what becomes of the points, so the input page, the animation page and Undo cannot disagree.
#pragma once

#include "files/linkage_file.h"
#include "records/linkage_history.h"
#include "records/process_records.h"

#include <variant>

namespace fit {
struct FitResult;
}

// A joint clicked into the sketch: the start of a linkage of its own.
struct SketchClicked { };
// A linkage file opened, with the points of its fit or without any.
struct FileOpened {
    const LinkageFile& file;
};
// A fit's chosen answer used on the input page.
struct FitUsed {
    const fit::FitResult& result;
};
// Undo or Redo putting back the linkage of a step.
struct StepShown {
    const LinkageState& state;
};
// A drag of a joint to an accepted place, measured from where the drag started: `before` is the
// linkage then, (movedX, movedY) how far joint 1 has gone in that linkage's frame.
struct JointDragged {
    int joint;
    const LinkageState& before;
    double movedX;
    double movedY;
};

using LinkageChange = std::variant<SketchClicked, FileOpened, FitUsed, StepShown, JointDragged>;

// Sets records.fitPoints and records.fitGiven for the linkage as `change` leaves it:
// - a click drops them, since they were fitted to another linkage (Undo gives them back);
// - a file brings its own points, or none;
// - a fit brings the points it was run on, with its answer's joint 1 among them;
// - Undo and Redo put back those the step held;
// - a drag of joint 1 moves the linkage's frame under the points, which stay where they are on
//   the page, and joint 1 then sits that much further along among them as they were given;
//   a drag of another joint keeps them, as an edit of a dimension does (it never calls this).
void carryFitPoints(ProcessRecords& records, const LinkageChange& change);
