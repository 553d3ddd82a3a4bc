// Numbers as every file and export of the program writes them: the shortest text that reads back
// to the same double, in the C locale whatever the user's locale says.
#pragma once

#include <string>

// Appends the shortest round-trip text of value (std::to_chars): "0.5", "1e+20", "-0"; "inf",
// "-inf" and "nan" for values that are not finite.
void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, int value);

std::string formatNumber(double value);
