// The linkage file: round trips bit for bit, the writer's refusals, and a table of bad files that
// each give no record and name the first thing wrong.
#include "files/linkage_file.h"
#include "files/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

// A sketch whose clicks put several dyads on branch -1 (the figure of the input page).
InputSketch clickedSketch(int areaSize)
{
    // Slot 0 of both arrays is a filler and the clicks sit at 1 to 8, so click 1 is (50, 300) and
    // click 8 is (170, 60). The clicks text further down holds the same eight pairs as JSON, so
    // keep the two in step.
    return InputSketch{
        8, {0, 50, 80, 180, 200, 120, 230, 300, 170}, {0, 300, 250, 220, 300, 150, 140, 300, 60}, areaSize};
}

// Comparing bytes is stricter than ==: 0.0 and -0.0 compare equal as numbers but differ here, so a
// round trip that loses the sign of zero fails.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Goes field by field so that a failure names the dimension, click, point or angle that changed.
// The function must return void because ASSERT leaves by a plain return, and that return ends this
// helper, not the test that called it.
void expectSameFile(const LinkageFile& read, const LinkageFile& written)
{
    // dimension.value is a pointer to a member of the dimension set, so one loop reaches the
    // fields by name. The dot binds tighter than .*, so the expression reads as
    // (read.dimensions).*(dimension.value) without parentheses.
    for (const DimensionName& dimension : DimensionNames)
        EXPECT_TRUE(sameBits(read.dimensions.*dimension.value, written.dimensions.*dimension.value))
            << dimension.name << ": " << formatNumber(read.dimensions.*dimension.value) << " read, "
            << formatNumber(written.dimensions.*dimension.value) << " written";
    // An ASSERT, because the block below dereferences both sides after testing the read one alone.
    // With clicks on one side only, it would read an empty optional.
    ASSERT_EQ(read.clicks.has_value(), written.clicks.has_value());
    if (read.clicks) {
        // A file holds eight clicks or none: linkageFileOf drops a sketch with fewer, and the
        // reader refuses seven or nine. So the count is checked against 8 itself and not against
        // the written side.
        EXPECT_EQ(read.clicks->clickCount, 8);
        // Starts at 1 since slot 0 holds no click. The number in a failure message is then the
        // click number that the reader and writer use in their own errors.
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(read.clicks->clickX[k], written.clicks->clickX[k]) << "click " << k;
            EXPECT_EQ(read.clicks->clickY[k], written.clicks->clickY[k]) << "click " << k;
        }
    }
    // Compared outside the clicks block, so a size that turns up in a file without clicks is
    // noticed as well.
    EXPECT_EQ(read.sketchSize, written.sketchSize);
    ASSERT_EQ(read.fit.has_value(), written.fit.has_value());
    if (read.fit) {
        EXPECT_TRUE(sameBits(read.fit->originX, written.fit->originX));
        EXPECT_TRUE(sameBits(read.fit->originY, written.fit->originY));
        // The sizes must agree before the loop, which takes its bound from the read side and
        // indexes the written side with it.
        ASSERT_EQ(read.fit->points.size(), written.fit->points.size());
        for (std::size_t k = 0; k < read.fit->points.size(); ++k) {
            EXPECT_TRUE(sameBits(read.fit->points[k].x, written.fit->points[k].x)) << "point " << k;
            EXPECT_TRUE(sameBits(read.fit->points[k].y, written.fit->points[k].y)) << "point " << k;
        }
        // With free timing both angle lists are empty and the loop below does nothing. With
        // prescribed timing there is one angle per point.
        ASSERT_EQ(read.fit->crankDegrees.size(), written.fit->crankDegrees.size());
        for (std::size_t k = 0; k < read.fit->crankDegrees.size(); ++k)
            EXPECT_TRUE(sameBits(read.fit->crankDegrees[k], written.fit->crankDegrees[k])) << "angle " << k;
    }
}

// Gives the number text its hard cases: a negative zero, the smallest denormal, the smallest
// normal and the largest double, fractions with no finite binary form, and integers beyond 2^53,
// where neighbouring whole numbers share a double.
LinkageFile awkwardNumbers()
{
    LinkageFile file;
    // Designated initializers must follow the order in which the struct declares its fields. That
    // is not the order in the file: here f to i come before By, while the writer puts them last.
    file.dimensions = DimensionSet{.a = 0.1,
                                   .Bx = 1.0 / 3,
                                   .f = -0.0,
                                   .g = std::numeric_limits<double>::denorm_min(),
                                   .h = std::numeric_limits<double>::max(),
                                   .i = -123456789.125,
                                   .By = 1e22,
                                   .c = 1152921504606846976.0,  // 2^60: written as 19 digits
                                   .b = 2.2250738585072014e-308,
                                   .d = 9007199254740993.0,  // 2^53 + 1 rounds to 2^53
                                   .e = 1e-7,
                                   .Gx = -5e300,
                                   .Gy = 123456.789};
    return file;
}

// The dimensions come from the 372 sketch in both cases, so withSize changes nothing but the
// stored sketch: size 372, or size 0 for a file that has clicks but no sketch size.
LinkageFile clickedFile(bool withSize)
{
    LinkageFile file
        = linkageFileOf(dimensionsFromSketch(clickedSketch(372)), clickedSketch(withSize ? 372 : 0));
    return file;
}

// A fitted linkage with its points: a triangle of awkward numbers around an origin off the points.
LinkageFile fittedFile(bool timed)
{
    LinkageFile file = clickedFile(true);
    // The braces fill points, crank angles, origin x and origin y in that order. The empty second
    // list is what free timing looks like; a timed file gets three angles below, one for each of
    // the three points, since the writer refuses lists of different lengths.
    file.fit = LinkageFilePoints{{{0.1, -2.5}, {1.0 / 3, 1e-300}, {-0.0, 7e12}}, {}, -1.0 / 7, 123.456};
    if (timed)
        file.fit->crankDegrees = {0, 120.5, -1.0 / 3};
    return file;
}

// Runs writer, reader and writer again over each kind of file. The second writing catches what a
// comparison of fields could miss, such as a part of the record that expectSameFile does not look
// at.
TEST(LinkageFile, RoundTripsBitForBit)
{
    struct Case {
        const char* what;
        LinkageFile file;
    };
    // The six cases cover the optional parts: no clicks, clicks with and without a sketch size,
    // and fit points with and without crank angles. A new optional part of the record needs a case
    // here and a comparison in expectSameFile.
    const Case cases[] = {
        {"defaults, no clicks", LinkageFile{}},          {"clicked, with sketch size", clickedFile(true)},
        {"clicked, no sketch size", clickedFile(false)}, {"awkward numbers", awkwardNumbers()},
        {"fitted, free timing", fittedFile(false)},      {"fitted, prescribed timing", fittedFile(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer reports failure in its result and does not throw: error is empty on success,
        // and the refusal tests below show bytes empty on failure.
        const LinkageFileWriting written = writeLinkageFile(c.file);
        // Only a file with the fit's points needs the version that knows them; every other opens
        // in the versions before it too.
        EXPECT_NE(written.bytes.find(c.file.fit ? "\"version\": 2," : "\"version\": 1,"), std::string::npos);
        ASSERT_EQ(written.error, "");
        const LinkageFileReading read = readLinkageFile(written.bytes);
        // Must be an ASSERT, as the lines below dereference the record. The reader's message is
        // printed with it, which usually says at once what the writer got wrong.
        ASSERT_TRUE(read.file.has_value()) << read.error;
        EXPECT_EQ(read.error, "");
        expectSameFile(*read.file, c.file);
        // Writing what was read gives the same bytes again.
        EXPECT_EQ(writeLinkageFile(*read.file).bytes, written.bytes);
    }
}

// The round trips would still pass if writer and reader changed together. This pins the text
// itself: key order, spacing, whole numbers without a decimal point, the final newline, and no
// entry for absent clicks or fit.
TEST(LinkageFile, DefaultFileReadsAsWritten)
{
    const std::string expected
        = "{\n  \"format\": \"kelvara-linkage\",\n  \"version\": 1,\n"
          "  \"dimensions\": { \"a\": 2, \"Bx\": 5, \"By\": 0, \"c\": 3, \"b\": 3, \"d\": 3, "
          "\"e\": 1, \"Gx\": 7, \"Gy\": 2, \"f\": 2, \"g\": 3, \"h\": 3, \"i\": 3 }\n}\n";
    EXPECT_EQ(writeLinkageFile(LinkageFile{}).bytes, expected);
}

TEST(LinkageFile, SketchForAssembly)
{
    // Without clicks the sketch is one never clicked: every branch as typed dimensions give it.
    const InputSketch none = assemblySketch(LinkageFile{});
    // The cast turns the temporary into an lvalue so that its address can be taken. The temporary
    // lives to the end of the full expression, which is after memcmp has returned.
    EXPECT_EQ(std::memcmp(&none, &static_cast<const InputSketch&>(InputSketch{}), sizeof none), 0);
    const LinkageFile clicked = clickedFile(true);
    // Slot 8 is the last click, (170, 60), so this would catch clicks shifted by one on the way
    // through the record as well as a lost one.
    EXPECT_EQ(assemblySketch(clicked).clickX[8], 170);
    EXPECT_EQ(assemblySketch(clicked).inputAreaSize, 372);
    // Fewer than eight clicks are no sketch for the file.
    InputSketch partial = clickedSketch(372);
    // Only the count changes and the eight pairs stay in the arrays, so linkageFileOf has to judge
    // by clickCount and not by the coordinates.
    partial.clickCount = 5;
    EXPECT_FALSE(linkageFileOf(DefaultDimensions, partial).clicks.has_value());
}

// JSON has no way to write infinity or NaN, so one such dimension must stop the whole file. Each
// dimension is tried with each bad value, because the message has to name the right one.
TEST(LinkageFile, WriterRefusesNumbersThatAreNotFinite)
{
    const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (const DimensionName& dimension : DimensionNames) {
        for (double value : bad) {
            // A fresh default file for every try keeps the other dimensions finite. Otherwise the
            // bad value left by an earlier pass would be reported instead.
            LinkageFile file;
            file.dimensions.*dimension.value = value;
            const LinkageFileWriting written = writeLinkageFile(file);
            // A refusal leaves no partial text behind that a caller could save by mistake.
            EXPECT_EQ(written.bytes, "");
            EXPECT_EQ(written.error,
                      std::string("dimension \"") + dimension.name + "\" is not a finite number");
        }
    }
    LinkageFile file = clickedFile(true);
    // The number in the message is the slot in the array, counted from 1. The reader has the same
    // range, 0 to 16777215, so what the writer lets through can be opened again.
    file.clicks->clickY[3] = -1;
    EXPECT_EQ(writeLinkageFile(file).error, "click 3 lies outside 0 to 16777215");
}

// The writer applies the reader's limits, so that a saved fit can be opened later: 1 to 2000
// points, no angles or one per point, finite numbers, and points within reach of the origin.
TEST(LinkageFile, WriterRefusesFitPointsTheReaderWouldRefuse)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Finite by itself, so a check of single numbers lets it pass. With the point at huge and the
    // origin at -huge, the distance is twice the largest double and overflows to infinity.
    const double huge = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        LinkageFilePoints fit;
        const char* error;
    };
    // Fields in braces are points, angles, origin x and origin y. Two points with one angle is the
    // mismatch case, since an empty angle list would be valid. The cases with a bad number have a
    // valid count, so the count cannot be what refuses them.
    const Case cases[] = {
        {"no point", {{}, {}, 0, 0}, "the fit's points cannot be saved (1 to 2000 points)"},
        {"too many",
         {std::vector<CurvePoint>(2001), {}, 0, 0},
         "the fit's points cannot be saved (1 to 2000 points)"},
        {"an angle short", {{{0, 0}, {1, 1}}, {0}, 0, 0}, "the fit's crank angles do not match its points"},
        {"infinite point",
         {{{0, inf}}, {}, 0, 0},
         "the fit's points cannot be saved (a number that is not finite)"},
        {"NaN origin",
         {{{0, 0}}, {}, std::nan(""), 0},
         "the fit's points cannot be saved (a number that is not finite)"},
        {"point too far from the origin",
         {{{huge, 0}}, {}, -huge, 0},
         "the fit's points cannot be saved (a number that is not finite)"},
        {"infinite angle",
         {{{0, 0}}, {inf}, 0, 0},
         "the fit's points cannot be saved (a number that is not finite)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dimensions keep their finite defaults, so a refusal can come from the fit alone.
        LinkageFile file;
        file.fit = c.fit;
        const LinkageFileWriting written = writeLinkageFile(file);
        EXPECT_EQ(written.bytes, "");
        EXPECT_EQ(written.error, c.error);
    }
}

// The writer's cases above show 2001 points refused; here the full 2000 go through both ways, and
// the reader is then shown to stop at the same count.
TEST(LinkageFile, FitPointsUpToTheFitsLimit)
{
    LinkageFile file;
    file.fit = LinkageFilePoints{{}, {}, 0.5, -0.5};
    // Gives each point its own values, with fractions that need many digits: k = 0 is (0.1, -1/3)
    // and k = 1 is (1000000.1, -0.25). The + 3 keeps the divisor away from zero.
    for (std::size_t k = 0; k < MaxLinkageFilePoints; ++k)
        file.fit->points.push_back({1e6 * static_cast<double>(k) + 0.1, -1.0 / static_cast<double>(k + 3)});
    const LinkageFileWriting written = writeLinkageFile(file);
    ASSERT_EQ(written.error, "");
    const LinkageFileReading read = readLinkageFile(written.bytes);
    ASSERT_TRUE(read.file.has_value()) << read.error;
    expectSameFile(*read.file, file);

    // One point more is refused whole, however it got into the file.
    std::string more = written.bytes;
    // Cuts in just before the bracket that closes the last point. The inserted text closes that
    // point and opens [1, 2, which the old bracket then closes, so the JSON stays valid. This
    // leans on the writer's layout: if the pattern is not found, insert throws.
    more.insert(more.rfind("]\n  ] }"), "],\n    [1, 2");
    EXPECT_EQ(readLinkageFile(more).error, "the fit has more than 2000 points");
}

// A file with the given entries after format and version, and the default dimensions unless
// replaced.
std::string fileWith(const std::string& entries,
                     const std::string& dimensions
                     = R"("a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1,
                                                         "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3)")
{
    // The entries text goes in right after the closing brace of the dimensions, so it must be
    // empty or start with its own comma. The dimensions text is what stands between the braces,
    // without them.
    return R"({"format": "kelvara-linkage", "version": 1, "dimensions": {)" + dimensions + "}" + entries
        + "}";
}

// A version 2 file with the given "fit" entry.
std::string fileWithFit(const std::string& fit)
{
    // Built as version 1 first and then raised, because the reader knows the fit entry from
    // version 2 on. The same entry in a version 1 file is one of the bad files below.
    std::string bytes = fileWith(R"(, "fit": )" + fit);
    // The 12 is the length of "version": 1 with its quotes, colon, space and digit. Change the
    // spacing in fileWith and both the search text and this count must follow.
    bytes.replace(bytes.find("\"version\": 1"), 12, "\"version\": 2");
    return bytes;
}

// Starts with a comma so that it can be passed to fileWith as it is, alone or with a sketch size
// appended.
const std::string clicks
    = R"(, "clicks": [[50, 300], [80, 250], [180, 220], [200, 300], [120, 150], [230, 140], [300, 300], [170, 60]])";

TEST(LinkageFile, BadFilesAreRefusedWithTheFirstThingWrong)
{
    // The texts are kept as std::string with their own length, since many are joined from pieces.
    // The one cut short has 60 bytes, which ends on the opening quote of the first dimension's
    // name, so it stops inside a string.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // the message begins with this
    };
    // The twelve other dimensions, so that a case can add its own form of a. Adding it to the full
    // default set would give the key twice, and that would be refused before the value under test
    // was looked at.
    const std::string noA
        = R"("Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3)";
    // Where a file has two faults, the case fixes which is named: with A in place of a, the
    // missing a comes before the unknown A. Version 2.5 counts as newer since it is above 2, while
    // 1.5 is unknown. The oversized file is padded with spaces, which JSON allows, so nothing but
    // its size is wrong. Points at 1.5e308 and an origin at -1.5e308 are finite, but lie 3e308
    // apart, beyond a double.
    const Case cases[] = {
        {"empty", "", "not JSON ("},
        {"text", "a linkage", "not JSON ("},
        {"cut short", fileWith("").substr(0, 60), "not JSON ("},
        {"trailing text", fileWith("") + "x", "not JSON ("},
        {"an array", "[1, 2]", "not a linkage file (no JSON object)"},
        {"no format", R"({"version": 1})", "not a linkage file (\"format\" is not \"kelvara-linkage\")"},
        {"another format", R"({"format": "svg", "version": 1})", "not a linkage file (\"format\""},
        {"format as number", R"({"format": 1, "version": 1})", "not a linkage file (\"format\""},
        {"no version", R"({"format": "kelvara-linkage"})", "\"version\" is missing or not a number"},
        {"version as text", R"({"format": "kelvara-linkage", "version": "1"})",
         "\"version\" is missing or not a number"},
        {"newer version", R"({"format": "kelvara-linkage", "version": 3})",
         "version 3 is newer than this program reads (version 2)"},
        {"version 0", R"({"format": "kelvara-linkage", "version": 0})", "unknown version 0"},
        {"version 1.5", R"({"format": "kelvara-linkage", "version": 1.5})", "unknown version 1.5"},
        {"version 2.5", R"({"format": "kelvara-linkage", "version": 2.5})", "version 2.5 is newer"},
        {"extra entry", fileWith(R"(, "colour": "red")"), "unknown entry \"colour\""},
        {"no dimensions", R"({"format": "kelvara-linkage", "version": 1})", "\"dimensions\" is missing"},
        {"dimensions as array", R"({"format": "kelvara-linkage", "version": 1, "dimensions": [2]})",
         "\"dimensions\" is not an object"},
        {"missing dimension", fileWith("", noA), "dimension \"a\" is missing"},
        {"extra dimension", fileWith("", noA + R"(, "a": 2, "z": 1)"), "unknown dimension \"z\""},
        {"wrongly cased dimension", fileWith("", noA + R"(, "A": 2)"), "dimension \"a\" is missing"},
        {"dimension as text", fileWith("", noA + R"(, "a": "2")"), "dimension \"a\" is not a finite number"},
        {"dimension null", fileWith("", noA + R"(, "a": null)"), "dimension \"a\" is not a finite number"},
        {"dimension beyond double", fileWith("", noA + R"(, "a": 1e999)"),
         "dimension \"a\" is not a finite number"},
        {"dimension given twice", fileWith("", noA + R"(, "a": 2, "a": 3)"),
         "not JSON (a key given twice at byte "},
        {"nested too deeply", std::string(100, '[') + std::string(100, ']'), "not JSON (nested too deeply"},
        {"leading zero", fileWith("", noA + R"(, "a": 02)"), "not JSON ("},
        {"bare fraction", fileWith("", noA + R"(, "a": .5)"), "not JSON ("},
        {"plus sign", fileWith("", noA + R"(, "a": +2)"), "not JSON ("},
        {"NaN", fileWith("", noA + R"(, "a": NaN)"), "not JSON ("},
        {"comment", "// a linkage\n" + fileWith(""), "not JSON ("},
        {"control character in a string", "{\"format\": \"kelvara\n-linkage\"}", "not JSON ("},
        {"lone surrogate", R"({"format": "\ud800"})", "not JSON (a lone surrogate"},
        {"clicks not a list", fileWith(R"(, "clicks": 8)"), "\"clicks\" is not eight pairs of integers"},
        {"seven clicks", fileWith(R"(, "clicks": [[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1]])"),
         "\"clicks\" is not eight pairs of integers"},
        {"nine clicks", fileWith(R"(, "clicks": [[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1]])"),
         "\"clicks\" is not eight pairs of integers"},
        {"a triple", fileWith(R"(, "clicks": [[1,1],[1,1],[1,1,1],[1,1],[1,1],[1,1],[1,1],[1,1]])"),
         "click 3 is not a pair of integers"},
        {"a fraction", fileWith(R"(, "clicks": [[1,1],[1,1],[1,1],[1,1],[1,1.5],[1,1],[1,1],[1,1]])"),
         "click 5 is not a pair of integers from 0 to 16777215"},
        {"negative", fileWith(R"(, "clicks": [[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[-1,1]])"),
         "click 8 is not a pair of integers from 0 to 16777215"},
        {"too far", fileWith(R"(, "clicks": [[16777216,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1]])"),
         "click 1 is not a pair of integers from 0 to 16777215"},
        {"text click", fileWith(R"(, "clicks": [["1",1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1],[1,1]])"),
         "click 1 is not a pair of integers from 0 to 16777215"},
        {"sketch size alone", fileWith(R"(, "sketch_size": 372)"),
         "\"sketch_size\" is given without \"clicks\""},
        {"sketch size fraction", fileWith(clicks + R"(, "sketch_size": 37.2)"),
         "\"sketch_size\" is not an integer"},
        {"sketch size negative", fileWith(clicks + R"(, "sketch_size": -1)"),
         "\"sketch_size\" is not an integer"},
        {"over 1 MB", fileWith("") + std::string(MaxLinkageFileBytes, ' '), "the file is larger than 1 MB"},
        // The fit's points, which the first version did not have.
        {"fit in a version 1 file", fileWith(R"(, "fit": {"origin": [0, 0], "points": [[1, 2]]})"),
         "unknown entry \"fit\""},
        {"fit not an object", fileWithFit("[[1, 2]]"), "\"fit\" is not an object"},
        {"fit with an extra entry", fileWithFit(R"({"origin": [0, 0], "points": [[1, 2]], "seed": 1})"),
         "unknown entry \"seed\" in \"fit\""},
        {"fit without origin", fileWithFit(R"({"points": [[1, 2]]})"),
         "the fit's \"origin\" is not a pair of finite numbers"},
        {"origin of one number", fileWithFit(R"({"origin": [0], "points": [[1, 2]]})"),
         "the fit's \"origin\" is not a pair of finite numbers"},
        {"origin beyond double", fileWithFit(R"({"origin": [1e999, 0], "points": [[1, 2]]})"),
         "the fit's \"origin\" is not a pair of finite numbers"},
        {"fit without points", fileWithFit(R"({"origin": [0, 0]})"), "the fit's \"points\" are not a list"},
        {"no point", fileWithFit(R"({"origin": [0, 0], "points": []})"),
         "the fit's \"points\" are not a list"},
        {"a point of one number", fileWithFit(R"({"origin": [0, 0], "points": [[1, 2], [3]]})"),
         "fit point 2 is not [x, y] of finite numbers"},
        {"a point as text", fileWithFit(R"({"origin": [0, 0], "points": [[1, "2"]]})"),
         "fit point 1 is not [x, y] of finite numbers"},
        {"a crank angle missing", fileWithFit(R"({"origin": [0, 0], "points": [[1, 2, 0], [3, 4]]})"),
         "fit point 2 is not [x, y, crank_deg] of finite numbers"},
        {"a crank angle too many", fileWithFit(R"({"origin": [0, 0], "points": [[1, 2], [3, 4, 90]]})"),
         "fit point 2 is not [x, y] of finite numbers"},
        {"a crank angle null", fileWithFit(R"({"origin": [0, 0], "points": [[1, 2, null]]})"),
         "fit point 1 is not [x, y, crank_deg] of finite numbers"},
        {"a point beyond double", fileWithFit(R"({"origin": [0, 0], "points": [[1, -1e999]]})"),
         "fit point 1 is not [x, y] of finite numbers"},
        {"a point too far from the origin",
         fileWithFit(R"({"origin": [-1.5e308, 0], "points": [[1, 2], [1.5e308, 0]]})"),
         "fit point 2 lies too far from the origin"},
        // The mark only at the very start, and only whole; the offset is the file's own.
        {"a byte-order mark after a space", " \xEF\xBB\xBF" + fileWith(""),
         "not JSON (unexpected character at byte 1)"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + fileWith(""),
         "not JSON (unexpected character at byte 3)"},
        {"half a byte-order mark", "\xEF\xBB" + fileWith(""), "not JSON (unexpected character at byte 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkageFileReading read = readLinkageFile(c.bytes);
        // A bad file must give no record at all, so a caller cannot go on with the part that was
        // read before the fault.
        EXPECT_FALSE(read.file.has_value());
        EXPECT_NE(read.error, "");
        // With a start of 0, rfind can match at the very beginning only, which makes this a test
        // for a prefix. It lets the table leave out the details that follow "not JSON (".
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
    }
}

// The reader must take files that the writer would not produce but that JSON and the format allow:
// other key order, other spellings of a number, escapes, padding and a leading byte-order mark.
TEST(LinkageFile, GoodFilesInOtherShapes)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"clicks and sketch size", fileWith(clicks + R"(, "sketch_size": 372)")},
        {"entries in another order, spread over lines",
         "{\n\"dimensions\": {\"i\": 3, \"h\": 3, \"g\": 3, \"f\": 2, \"Gy\": 2, \"Gx\": 7, \"e\": 1, \"d\": "
         "3, "
         "\"b\": 3, \"c\": 3, \"By\": 0, \"Bx\": 5, \"a\": 2},\n\"version\": 1,\n\"format\": "
         "\"kelvara-linkage\"\n}"},
        {"exponents and integral clicks written as fractions",
         fileWith(
             R"(, "clicks": [[50.0, 3e2], [80, 250], [180, 220], [200, 300], [120, 150], [230, 140], [300, 300], [170, 60]])",
             R"("a": 2e0, "Bx": 0.5e1, "By": -0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3)")},
        {"escapes in strings",
         R"({"form\u0061t": "kelvara\u002dlinkage", "version": 1, "dimensions": {"\u0061": 2,
            "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}})"},
        {"just under 1 MB with padding",
         fileWith("") + std::string(MaxLinkageFileBytes - fileWith("").size(), ' ')},
        // RFC 8259 lets a reader skip the UTF-8 byte-order mark that some editors write.
        {"a byte-order mark first", "\xEF\xBB\xBF" + fileWith(clicks)},
        {"a byte-order mark before spaces", "\xEF\xBB\xBF \n" + fileWith("")},
        {"version 2 without fit points",
         [] {
             std::string bytes = fileWith(clicks);
             // The writer gives version 2 only to files with fit points, but the reader must not
             // demand them: a version 2 file without any opens with no fit.
             bytes.replace(bytes.find("\"version\": 1"), 12, "\"version\": 2");
             return bytes;
         }()},
        {"fit points with crank angles",
         fileWithFit(R"({"points": [[0, 0, -90], [1, 1e-3, 1e2]], "origin": [-0, 5]})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkageFileReading read = readLinkageFile(c.bytes);
        ASSERT_TRUE(read.file.has_value()) << read.error;
        // The cases all describe the same default linkage, so one set of checks serves them. Where
        // the numbers are written as 2e0 and 0.5e1, this shows that they read as 2 and 5.
        EXPECT_EQ(read.file->dimensions.a, 2);
        EXPECT_EQ(read.file->dimensions.Bx, 5);
        EXPECT_EQ(read.file->dimensions.Gx, 7);
        if (read.file->clicks) {
            EXPECT_EQ(read.file->clicks->clickCount, 8);
            // Slot 1 and slot 8 hold the first and last pair of the file. In the case with 50.0
            // and 3e2 they show that a whole number counts as an integer however it is spelled.
            EXPECT_EQ(read.file->clicks->clickX[1], 50);
            EXPECT_EQ(read.file->clicks->clickY[1], 300);
            EXPECT_EQ(read.file->clicks->clickY[8], 60);
        }
        // Only a file that has them gives points; older files open with none, as before.
        if (read.file->fit) {
            EXPECT_EQ(read.file->fit->points.size(), 2u);
            // 1e2 in the file is 100 here. The angles come third in each point's triple and are
            // gathered into a list of their own, in the order of the points.
            EXPECT_EQ(read.file->fit->crankDegrees, (std::vector<double>{-90, 100}));
            EXPECT_EQ(read.file->fit->originY, 5);
        }
        // Ties the result to the case's name, so that the checks inside the if cannot be skipped
        // unnoticed. Rename that case and this text must change too.
        EXPECT_EQ(read.file->fit.has_value(), std::string(c.what) == "fit points with crank angles");
    }
}

TEST(NumberFormat, ShortestRoundTripInTheCLocale)
{
    struct Case {
        double value;
        const char* text;
    };
    // The text is the shortest that reads back as the same double: 0.1 needs one digit, 1.0 / 3
    // needs sixteen. Infinity gets a text as well, so it is the file writer that has to refuse it.
    const Case cases[] = {{0.5, "0.5"},
                          {2, "2"},
                          {-0.0, "-0"},
                          {0.1, "0.1"},
                          {1e22, "1e+22"},
                          {1.0 / 3, "0.3333333333333333"},
                          {std::numeric_limits<double>::infinity(), "inf"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text);
}

// A row's fields are written in pieces of a buffer: a row longer than a piece, with the longest
// texts, NaN and infinity, must read as the numbers written one by one.
TEST(NumberFormat, RowFieldsAsTheNumbersOneByOne)
{
    std::vector<double> values;
    // Every seventh value, ten of the seventy, has the long 24-character text; k = 35 is one of
    // them, so no plain zero occurs. The rest are thirds such as -34 / 3, mostly with many digits.
    for (int k = 0; k < 70; ++k)
        values.push_back(k % 7 == 0 ? -2.2250738585072014e-308 : (k - 35) / 3.0);
    values.push_back(std::numeric_limits<double>::quiet_NaN());
    values.push_back(-std::numeric_limits<double>::infinity());
    // 32 and 33 are neighbouring lengths, to catch a field lost or doubled at an edge. The full
    // row of 72 is the only one that reaches the NaN and the infinity at its end.
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{33}, values.size()}) {
        const std::span<const double> row(values.data(), count);
        // Starting from "x" shows that the functions append and leave earlier text alone. For the
        // empty row all four strings must still be just "x".
        std::string csv = "x", json = "x";
        std::string csvOneByOne = "x", jsonOneByOne = "x";
        for (const double value : row) {
            // The separator stands before every number, the first included, so two values give
            // "x,1,2". A caller puts the first column in front itself.
            csvOneByOne += ',';
            appendNumber(csvOneByOne, value);
            jsonOneByOne += ", ";
            appendJsonNumber(jsonOneByOne, value);
        }
        appendNumberFields(csv, row);
        appendJsonNumberFields(json, row);
        EXPECT_EQ(csv, csvOneByOne) << count;
        EXPECT_EQ(json, jsonOneByOne) << count;
    }
    // The text has 24 characters: a sign, 18 for the digits and point, and 5 for the exponent. The
    // braces refuse a narrowing conversion of the constant, such as from a negative one.
    EXPECT_LE(std::string("-2.2250738585072014e-308").size(), std::size_t{LongestNumberChars});
}

}  // namespace
