// The number conversions of the exchange: reading a field's text as a double and writing a double
// back, in the "C" numeric convention whatever the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/exchange.h"

namespace {

using platform::formatDouble;
using platform::parseDouble;

struct ParseCase {
    std::string text;
    bool accepted;
    double value;  // when accepted; NaN stands for "is NaN"
};

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(ParseDouble, ReadsWhatTheFieldHolds)
{
    const ParseCase cases[] = {
        {"", false, 0},
        {"   ", false, 0},
        {"2,5", false, 0},  // a comma is never a decimal point, whatever the desktop says
        {"abc", false, 0},
        {"2.5x", false, 0},
        {"2 5", false, 0},
        {"2.5.1", false, 0},
        {"-0", false, 0},  // zero only when the text starts with the digit 0
        {".0", false, 0},
        {"+0", false, 0},
        {"-0.0", false, 0},
        {"1e-400", false, 0},  // underflows to zero without starting with 0
        {"0x", false, 0},
        {"0", true, 0},
        {" 0 ", true, 0},
        {"00", true, 0},
        {"0.000", true, 0},
        {"0x0", true, 0},
        {"2", true, 2},
        {"2.5", true, 2.5},
        {" 12.5\t", true, 12.5},
        {"\t\t-3.25  ", true, -3.25},
        {"+5", true, 5},
        {"1e3", true, 1000},
        {"1E-3", true, 0.001},
        {"0x10", true, 16},
        {"inf", true, Inf},
        {"-Infinity", true, -Inf},
        {"1e999", true, Inf},
        {"nan", true, NaN},
        {"0.5", true, 0.5},
        // 40 characters, read whole: the first 31 alone would be 1e30.
        {"1000000000000000000000000000000000000000", true, 1e39},
        {"  86.0232526704263  ", true, 86.0232526704263},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        double out = -12345;
        EXPECT_EQ(parseDouble(c.text, out), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(out, -12345) << "a refused text leaves the value as it was";
        } else if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(out));
        } else {
            EXPECT_EQ(out, c.value);
        }
    }
}

TEST(ParseDouble, TextAfterAnEmbeddedNulIsStillText)
{
    double out = 0;
    EXPECT_FALSE(parseDouble(std::string("2\0x", 3), out));
    EXPECT_TRUE(parseDouble(std::string("2\t", 2), out));
}

TEST(FormatDouble, FifteenSignificantDigitsWithoutTrailingZeros)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2, "2"},
        {0.5, "0.5"},
        {0, "0"},
        {-0.0, "-0"},
        {std::sqrt(7400.0), "86.0232526704263"},
        {0.1 + 0.2, "0.3"},
        {1e21, "1e+21"},
        {1e-5, "1e-05"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {-1234.5, "-1234.5"},
        {Inf, "inf"},
        {-Inf, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDouble(c.value), c.text) << c.value;
    EXPECT_NE(formatDouble(NaN).find("nan"), std::string::npos);
}

TEST(FormatDouble, WhatIsWrittenReadsBack)
{
    for (double v : {2.0, 0.5, -7.125, 1e-300, 6.02214076e23, 86.0232526704263}) {
        double back = 0;
        ASSERT_TRUE(parseDouble(formatDouble(v), back)) << v;
        EXPECT_EQ(back, v);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Take the locale from the environment, as the program does through Qt; the locale run sets
    // LC_ALL=de_DE.UTF-8 and QUORVEL_EXPECT_COMMA=1 to prove the conversions ignore it.
    const char* applied = std::setlocale(LC_ALL, "");
    if (std::getenv("QUORVEL_EXPECT_COMMA")) {
        if (!applied || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::printf("skipped: locale %s is not installed here (its decimal point would be a comma)\n",
                        std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "?");
            return 77;  // CTest's SKIP_RETURN_CODE for this run
        }
    }
    return RUN_ALL_TESTS();
}
