// The command line's JSON pieces beside its numbers (json_number.h): a string escaped as JSON
// wants it, and a sketch's eight clicks, as every command that writes them writes them.
#pragma once

#include "cli/json_number.h"
#include "model/linkage.h"

#include <string>
#include <string_view>

namespace cli {

// `text` as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);

// "clicks": [[x1, y1], ..., [x8, y8]], the figure's joints 1 to 8 in sketch pixels.
void appendClicks(std::string& out, const InputSketch& sketch);

}  // namespace cli
