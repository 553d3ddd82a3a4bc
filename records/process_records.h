// The records that outlive every page: the one linkage model, the view of the animation page, the
// shared pens, the clicked sketch, the page mode, the saved speed and the atlas of linkages. The
// application object owns one set for the life of the process and hands it to each page; a test
// builds its own.
#pragma once

#include "fit/atlas_store.h"
#include "model/forces.h"
#include "model/linkage.h"
#include "records/linkage_history.h"
#include "records/view.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct FitDialogMemory;

// The values the pages write into pageMode just before an input page is made. It stays a signed
// 32-bit field, so these are plain constants rather than an enum type.
namespace PageMode {
// From the title page: the input page starts from the default linkage.
inline constexpr std::int32_t Fresh = 1;
// Back from the animation page: the input page restores the last submitted linkage.
inline constexpr std::int32_t Returning = 3;
}  // namespace PageMode

struct ProcessRecords {
    ProcessRecords();

    // Zero at start and never freed while the process runs; on the heap because of its size.
    std::unique_ptr<LinkageModel> modelStorage;
    LinkageModel& model;

    ViewState view;
    DrawingPens pens;
    InputSketch sketch{};

    // PageMode::Fresh: the next input page starts from the defaults; any other value (the animation
    // page writes PageMode::Returning): it restores the last submitted linkage. Written just before an input page is constructed.
    std::int32_t pageMode = 0;

    // Speed-trackbar position saved by Stop and put back by Animate.
    std::int32_t savedSpeed = 0;

    // The last animation page ended with its Kinematics window open: the next one opens it again.
    bool kinematicsWindowOpen = false;

    // What the Forces window computes the forces for (its fields), and whether the last animation
    // page ended with it open.
    ForceInputs forceInputs{};
    bool forcesWindowOpen = false;

    // Undo and redo of the entered linkage, across both pages.
    LinkageHistory history;

    // The points of the fit the entered linkage came from, in the model's frame; empty for any
    // other linkage. The animation page draws them over the frame.
    std::vector<FitPoint> fitPoints;
    // The same points as the fit was given them, with joint 1's place among them: what Save writes
    // with the linkage and the Fit dialog starts from. Both are set by one rule, carryFitPoints
    // (records/fit_memory.h).
    std::optional<LinkageFilePoints> fitGiven;

    // What the Fit dialog held when it last closed (its points, what was asked, its answers), so
    // that it opens again as it was left, after Back and Submit too. Its type is the input page's
    // own; these records only keep it.
    std::shared_ptr<FitDialogMemory> fitDialog;

    // The entered linkage was opened from a linkage file: like a fitted one, its motion may lie
    // anywhere, so the animation page frames it when the view a typed linkage gets would not show
    // it whole.
    bool linkageFromFile = false;

    // A linkage file named on the command line: the first input page opens it as Open would and
    // clears it, so a later input page starts as usual.
    QString startupLinkage;

    // The atlas of linkages the fit dialog answers from and starts its fits from: asked for when
    // a Fit dialog first opens, read or built on its own thread, kept until the process ends.
    fit::AtlasStore atlas;
};
