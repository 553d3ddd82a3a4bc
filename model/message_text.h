// Outside text as a message shows it: short enough for one line of a terminal or a message box,
// and with nothing in it that could break the line, act on a terminal or hide what it says. Here,
// below every reader (linkage files, points files) and the command line, so that all quote alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// At most this many characters of a piece of input are shown; a longer one is cut, and "..."
// says so. A file's whole line of 900 KB would otherwise fill a terminal or a box wider than the
// screen.
inline constexpr std::size_t MaxShownInputChars = 40;

// The text as it shows: UTF-8 characters that print as they are; control characters, characters
// that change the text's direction or print as nothing, and bytes that are not UTF-8 written as
// escapes (\n, \r, \t, \x1b, \u009b, \ufeff), cut after MaxShownInputChars shown characters.
std::string shownInput(std::string_view text);

// shownInput in double quotes, as messages quote what a user typed or a file held.
std::string quotedInput(std::string_view text);

// A size limit as messages say it: "1 MB" for 1024 * 1024 bytes.
std::string megabytesText(std::size_t bytes);
