// The linkage file (*.kelvara, UTF-8 JSON): the thirteen dimensions, and optionally the eight
// clicked joints with the side of the sketch area they were clicked in. The input page's Open and
// Save and the headless curve command read and write the same files through these functions.
//
//   { "format": "kelvara-linkage", "version": 1,
//     "dimensions": { "a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1,
//                     "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3 },
//     "clicks": [[x1, y1], ..., [x8, y8]],
//     "sketch_size": 372 }
#pragma once

#include "files/json_reader.h"
#include "model/linkage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char LinkageFileFormat[] = "kelvara-linkage";
inline constexpr int LinkageFileVersion = 1;
inline constexpr char LinkageFileSuffix[] = "kelvara";

// Larger files are refused before they are parsed.
inline constexpr std::size_t MaxLinkageFileBytes = 1024 * 1024;

// A click lies on a page, and no widget is larger than this (Qt's QWIDGETSIZE_MAX); the same bound
// holds the side of the sketch area.
inline constexpr int MaxClickCoordinate = 16777215;

struct LinkageFile {
    DimensionSet dimensions = DefaultDimensions;
    // The eight clicked joints (clickCount 8, joints 1 to 8, client pixels, y down). They carry
    // what the dimensions cannot: the side each dyad closes on.
    std::optional<InputSketch> clicks;
    // The side of the sketch area when the joints were clicked; only with clicks.
    std::optional<int> sketchSize;
};

// The sketch that assembleModel takes for this file: its clicks, or, without clicks, a sketch never
// clicked (all zero), which gives every dyad the branch that typed dimensions get.
InputSketch assemblySketch(const LinkageFile& file);

// The file's record for what the input page holds: the dimensions, and the sketch when all eight
// joints are in (its inputAreaSize becomes sketch_size when positive).
LinkageFile linkageFileOf(const DimensionSet& dimensions, const InputSketch& sketch);

struct LinkageFileReading {
    std::optional<LinkageFile> file;  // set when the whole file was accepted
    std::string error;                // otherwise the first thing wrong, e.g. `dimension "a" is missing`
};

// Strict and all-or-nothing: a file that is not JSON, of another format or a newer version, with a
// missing or extra entry or dimension, a dimension that is not a finite number, clicks that are
// not eight pairs of integers from 0 to MaxClickCoordinate, or more than MaxLinkageFileBytes long
// gives no record, only the error.
LinkageFileReading readLinkageFile(std::string_view bytes);

struct LinkageFileWriting {
    std::string bytes;  // the file's text, set when error is empty
    std::string error;  // e.g. `dimension "Bx" is not a finite number` (inf and nan cannot be saved)
};

// The reader's checks of the "dimensions" object (nullptr when absent) and the "clicks" array, for
// other JSON that carries a linkage (a line of the curve command's batch). Empty when accepted;
// otherwise the first thing wrong, in the reader's words, and the output may be partly written.
std::string readDimensions(const JsonValue* value, DimensionSet& dimensions);
std::string readClicks(const JsonValue& value, InputSketch& sketch);

// Every number in shortest round-trip form, so reading the text back gives the same bits.
LinkageFileWriting writeLinkageFile(const LinkageFile& file);

// How the braces of the "dimensions" object sit: {"a": 2, ...} in the command line's answers,
// { "a": 2, ... } in a linkage file.
enum class DimensionsBraces { Tight, Padded };

// Appends `"dimensions": {...}`, the thirteen in the file's order, for every JSON the program
// writes: a linkage file, the curve command's json and the fit's answer. Numbers in shortest
// round-trip form; one that JSON cannot hold (never in a linkage file, which refuses it first)
// as null.
void appendDimensionsEntry(std::string& out, const DimensionSet& dimensions, DimensionsBraces braces);
