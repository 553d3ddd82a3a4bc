// The linkage file (*.kelvara, UTF-8 JSON): the thirteen dimensions, optionally the eight clicked
// joints with the side of the sketch area they were clicked in, and optionally the points the
// linkage was fitted to with where its joint 1 sits among them. The input page's Open and Save,
// the headless curve command and the fit's -o read and write the same files through these
// functions.
//
//   { "format": "kelvara-linkage", "version": 1,
//     "dimensions": { "a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1,
//                     "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3 },
//     "clicks": [[x1, y1], ..., [x8, y8]],
//     "sketch_size": 372 }
//
// A file with the fit's points is version 2, with one entry more:
//
//     "fit": { "origin": [ox, oy], "points": [[x1, y1], ..., [xn, yn]] }
//
// each point [x, y, crank_deg] instead when the fit was given crank angles. The version says it
// because a version 1 reader refuses an entry it does not know: so it names the cause ("version 2
// is newer than this program reads") rather than a puzzling "unknown entry". A file without points
// stays version 1, byte for byte as before, and opens in every version.
#pragma once

#include "files/json_reader.h"
#include "model/curve_distance.h"
#include "model/linkage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char LinkageFileFormat[] = "kelvara-linkage";
// The newest version read and written; a file is written as the oldest version that holds it.
inline constexpr int LinkageFileVersion = 2;
// The first version with the "fit" entry.
inline constexpr int FitPointsFileVersion = 2;
inline constexpr char LinkageFileSuffix[] = "kelvara";

// Larger files are refused before they are parsed.
inline constexpr std::size_t MaxLinkageFileBytes = 1024 * 1024;

// A click lies on a page, and no widget is larger than this (Qt's QWIDGETSIZE_MAX); the same bound
// holds the side of the sketch area.
inline constexpr int MaxClickCoordinate = 16777215;

// At most as many points as a fit takes, so a file never holds more than the fit dialog can show.
inline constexpr std::size_t MaxLinkageFilePoints = 2000;

// The points a linkage was fitted to, as they were given (y up, the designer's units), and where
// its joint 1 sits among them: a point lies at (x - originX, y - originY) in the linkage's own
// frame, so the answer can be checked against the path it was fitted to.
struct LinkageFilePoints {
    std::vector<CurvePoint> points;
    // Each point's crank angle in degrees when the fit was given them (prescribed timing); empty
    // otherwise.
    std::vector<double> crankDegrees;
    double originX = 0;
    double originY = 0;
    bool operator==(const LinkageFilePoints& other) const;
};

struct LinkageFile {
    DimensionSet dimensions = DefaultDimensions;
    // The eight clicked joints (clickCount 8, joints 1 to 8, client pixels, y down). They carry
    // what the dimensions cannot: the side each dyad closes on.
    std::optional<InputSketch> clicks;
    // The side of the sketch area when the joints were clicked; only with clicks.
    std::optional<int> sketchSize;
    // The fit's points, for a linkage that came from a fit.
    std::optional<LinkageFilePoints> fit{};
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
// not eight pairs of integers from 0 to MaxClickCoordinate, fit points that are not 1 to
// MaxLinkageFilePoints finite pairs (or triples, all alike) with a finite origin, or more than
// MaxLinkageFileBytes long gives no record, only the error. Points that are wrong are refused with
// the rest of the file rather than dropped: a linkage opened without them would look like a fit
// nobody can check, and saving it would lose them for good.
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
