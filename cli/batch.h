// `quorvel curve --batch`: one linkage per line of JSON in, one line of JSON out for each, in the
// same order, streamed so that any number of lines runs in the memory of the longest one.
#pragma once

#include "cli/curve_request.h"
#include "model/forces.h"
#include "platform/file_io.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// Longer lines get an error line of their own and are skipped, so memory stays bounded.
inline constexpr std::size_t MaxBatchLineBytes = 1024 * 1024;

// {"dimensions": {...}, "clicks": [[x, y], ...], "step_position": N}, the last two optional, with
// the linkage file's checks. Empty when accepted; otherwise the first thing wrong.
std::string readBatchLine(std::string_view line, CurveRequest& request);

// What each answer of a batch holds besides its coupler curve.
struct BatchFields {
    bool joints = false;      // "joints": every joint of every row
    bool kinematics = false;  // the kinematics "summary"
    // With kinematics, not null: the summary also holds the forces' figures for these inputs.
    const ForceInputs* forces = nullptr;
};

// Appends the answer to input line `lineNumber` (1-based), ending in a newline:
// {"line": n, "steps": count, "assembled": true|false, "coupler": [[x8, y8], ...]} with
// "joints": [[[x1, y1], ..., [x8, y8]], ...] and the kinematics "summary": {...} added as `fields`
// ask, or {"line": n, "error": "..."}. The model is only working space, reused from line to line.
void answerBatchLine(std::string& out, std::string_view line, long long lineNumber, const BatchFields& fields,
                     LinkageModel& model);

// How a batch ended: every line answered, or stopped by a write that `output` refused (its
// errorString() says why) or by standard input that could not be read (an errno value).
struct BatchEnd {
    bool writeFailed = false;
    int readError = 0;
};

// Answers every line of `input` until its end, writing each answer as it is made, so that memory
// stays that of the longest line. `output` is open; committing it is the caller's.
// Each answer holds what `fields` ask.
BatchEnd runBatch(std::FILE* input, platform::FileWriter& output, const BatchFields& fields);

}  // namespace cli
