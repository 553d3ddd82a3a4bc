// Numbers in the command line's JSON: shortest round-trip form, and null where JSON has no number.
// The rule is the files' own, so that every JSON the program writes holds its numbers alike.
#pragma once

#include "files/number_format.h"

namespace cli {

using ::appendJsonNumber;
using ::writeJsonNumber;

}  // namespace cli
