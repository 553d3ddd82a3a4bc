// The points reader the command line and the fit dialog share: what a spreadsheet saves, timing
// that no linkage can meet, spans the fit cannot measure, and what its messages quote of a file.
#include "fit/path_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadingCase {
    const char* what;
    std::string text;
    std::string error;  // empty: accepted
};

// Three points of the given size at the origin.
std::string scaled(const char* span)
{
    const std::string s = span;
    return "x,y\n0,0\n" + s + ",0\n" + s + "," + s + "\n";
}

TEST(TargetPoints, ByteOrderMarkAndTimingThatNoCrankCanMeet)
{
    const ReadingCase cases[] = {
        {"a spreadsheet's CSV UTF-8", "\xef\xbb\xbfx,y\r\n0,0\r\n1,0\r\n1,1\r\n", ""},
        {"a byte-order mark in the middle is no header", "x,y\n\xef\xbb\xbf\x30,0\n1,0\n1,1\n",
         "line 2: \"\\ufeff0\" is not a number"},
        {"two places at one angle", "x,y,crank_deg\n0,0,0\n1,0,90\n\n1,1,90\n",
         "lines 3 and 5: two places at one crank angle"},
        {"a whole turn apart is one angle", "x,y,crank_deg\n0,0,0\n1,0,90\n1,1,-270\n",
         "lines 3 and 4: two places at one crank angle"},
        {"two turns apart too", "x,y,crank_deg\n0,0,10\n1,0,90\n1,1,180\n2,2,730\n",
         "lines 2 and 5: two places at one crank angle"},
        {"the start again a turn later closes the path", "x,y,crank_deg\n0,0,0\n1,0,90\n1,1,180\n0,0,360\n",
         ""},
        {"angles close but not one", "x,y,crank_deg\n0,0,0\n1,0,90\n1,1,90.000001\n", ""},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fit::TargetPointsReading reading = fit::readTargetPoints(c.text);
        EXPECT_EQ(reading.error, c.error);
        EXPECT_EQ(reading.targets.has_value(), c.error.empty());
    }
    // Points that were clicked or built have no lines: they are named by their places in the list.
    const fit::TargetPoints built{{{0, 0}, {1, 0}, {1, 1}}, {0, 45, 405}};
    EXPECT_EQ(fit::checkTargetPoints(built), "points 2 and 3: two places at one crank angle");
}

TEST(TargetPoints, SpansTheFitCannotMeasureAreRefused)
{
    const ReadingCase cases[] = {
        // The fit measures in units of the span, so any normal size is a fair target.
        {"atoms", scaled("1e-300"), ""},
        {"galaxies", scaled("1e299"), ""},
        {"far from the origin", "x,y\n1e300,1e300\n1.5e300,1e300\n1.5e300,1.2e300\n", ""},
        // Subnormal differences keep a few bits of the points' places.
        {"subnormal", scaled("1e-320"), "the points lie too close together to measure"},
        {"at the edge of normal", scaled("2.2250738585072014e-308"),
         "the points lie too close together to measure"},
        // A linkage a few spans across would overflow.
        {"near the largest double", scaled("1e306"), "the points lie too far apart to measure"},
        {"a span that overflows", "x,y\n-1e308,0\n1e308,0\n0,1\n", "the points lie too far apart to measure"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit::readTargetPoints(c.text).error, c.error);
    }
    EXPECT_EQ(fit::checkTargetPoints({{{0, 0}, {1e-320, 0}, {0, 1e-320}}, {}}),
              "the points lie too close together to measure");
}

TEST(TargetPoints, MessagesQuoteAFewDozenCharactersWithWhatDoesNotPrintEscaped)
{
    const std::string forty(40, 'z');
    const ReadingCase cases[] = {
        {"forty characters are shown whole", "x,y\n0,0\n1,0\n1," + forty + "\n",
         "line 4: \"" + forty + "\" is not a number"},
        {"the forty-first is not", "x,y\n0,0\n1,0\n1," + forty + "x\n",
         "line 4: \"" + forty + "...\" is not a number"},
        {"a line of 900 KB is cut", "x,y\n0,0\n" + std::string(900 * 1024, '1') + "\n1,1\n",
         "line 3: two numbers expected, not \"" + std::string(40, '1') + "...\""},
        {"a long field is cut", "x,y\n0,0\n1," + std::string(100, 'z') + "\n1,1\n",
         "line 3: \"" + std::string(40, 'z') + "...\" is not a number"},
        {"a binary file",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00\x00\x00\n",
                     11),
         "line 1: the header must be x,y or x,y,crank_deg, not \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\""},
        {"bytes that are not UTF-8", "x,y\n0,0\n1,\xff\xc3\n1,1\n", "line 3: \"\\xff\\xc3\" is not a number"},
        {"an overlong encoding of a slash", "x,y\n0,0\n1,\xc0\xaf\n1,1\n",
         "line 3: \"\\xc0\\xaf\" is not a number"},
        {"a terminal's escape", "x,y\n0,0\n1,\x1b[2J\n1,1\n", "line 3: \"\\x1b[2J\" is not a number"},
        {"text that turns the line around",
         "x,y\n0,0\n1,\xe2\x80\xae"
         "9\n1,1\n",
         "line 3: \"\\u202e9\" is not a number"},
        {"letters of any script print", "x,y\n0,0\n1,\xd0\xb4\xe5\x8d\x81\n1,1\n",
         "line 3: \"\xd0\xb4\xe5\x8d\x81\" is not a number"},
        {"escapes are never cut in two", "x,y\n0,0\n1," + std::string(38, '8') + "\x01\n1,1\n",
         "line 3: \"" + std::string(38, '8') + "...\" is not a number"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit::readTargetPoints(c.text).error, c.error);
    }
}

TEST(TargetPoints, ALargerTextIsNoPointsFile)
{
    std::string text = "x,y\n0,0\n1,0\n1,1\n";
    text.resize(fit::MaxPointsFileBytes, '\n');
    EXPECT_TRUE(fit::readTargetPoints(text).targets);
    text += '\n';
    EXPECT_EQ(fit::readTargetPoints(text).error, "the file is larger than 1 MB");
}

}  // namespace
