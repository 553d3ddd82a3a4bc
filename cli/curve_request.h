// What `quorvel curve` computes from, as the input page would hand it to the animation page: the
// thirteen dimensions, the clicked sketch that chooses the branches, and the step-size position.
// The readers of the command line's texts, each answering the first thing wrong in a user's words.
#pragma once

#include "cli/options.h"
#include "files/linkage_file.h"
#include "model/linkage.h"
#include "model/motion.h"

#include <QString>

#include <optional>

namespace cli {

// The step-size trackbar's positions, as the page's trackbar has them.
inline constexpr NumberLimits<int> StepPositionLimits{0, 100};

struct CurveRequest {
    DimensionSet dimensions = DefaultDimensions;
    // A sketch never clicked gives the branches that typed dimensions give.
    bool clicked = false;
    InputSketch sketch{};
    int stepPosition = OpeningStepPosition;
    // The points a linkage file's fit was run on, with joint 1's place among them; none for a
    // linkage from anywhere else.
    std::optional<LinkageFilePoints> fitPoints;
};

// "a=2,Bx=5,...": each of the thirteen dimensions exactly once, as a finite number in the C
// locale. Empty on success; otherwise what is wrong, and `dimensions` is left alone.
QString readDimensionList(const QString& text, DimensionSet& dimensions);

// "x1,y1,...,x8,y8": sixteen integers from 0 to MaxClickCoordinate, the clicked joints 1 to 8 in
// sketch pixels (y down), as a linkage file holds them.
QString readClickList(const QString& text, InputSketch& sketch);

}  // namespace cli
