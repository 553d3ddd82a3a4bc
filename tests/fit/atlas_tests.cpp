// The atlas: built the same on any thread count, found again from its own curves, and kept in a
// file that is trusted only when whole and current.
#include "fit/atlas.h"
#include "model/bounding_box.h"
#include "tests/support/fine_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t SmallAtlas = 4000;

const std::vector<fit::AtlasEntry>& smallAtlas()
{
    static const std::vector<fit::AtlasEntry> entries = [] {
        fit::AtlasBuildSettings settings;
        settings.entries = SmallAtlas;
        return fit::buildAtlasEntries(settings);
    }();
    return entries;
}

bool sameBytes(const std::vector<fit::AtlasEntry>& p, const std::vector<fit::AtlasEntry>& q)
{
    return p.size() == q.size() && std::memcmp(p.data(), q.data(), p.size() * sizeof(fit::AtlasEntry)) == 0;
}

TEST(Atlas, BuildsTheSameEntriesOnAnyThreadCountAndKeepsOnlyWhatItPromises)
{
    const std::vector<fit::AtlasEntry>& entries = smallAtlas();
    ASSERT_EQ(entries.size(), SmallAtlas);
    fit::AtlasBuildSettings twoThreads;
    twoThreads.entries = SmallAtlas;
    twoThreads.threads = 2;
    EXPECT_TRUE(sameBytes(fit::buildAtlasEntries(twoThreads), entries));
    for (const fit::AtlasEntry& e : entries) {
        ASSERT_GE(e.transmissionDeg, fit::AtlasMinTransmissionDeg);
        ASSERT_LE(e.size, fit::AtlasMaxSize);
        // Its crank turns fully: every pose of a fine turn closes.
        Pose pose{};
        for (int j = 0; j < 720; ++j)
            ASSERT_TRUE(
                solvePose(fit::entryDimensions(e), fit::entryBranches(e), j * std::numbers::pi / 360, pose));
    }
    std::atomic<bool> stop{true};
    fit::AtlasBuildSettings stopped;
    stopped.entries = SmallAtlas;
    stopped.stop = &stop;
    EXPECT_TRUE(fit::buildAtlasEntries(stopped).empty());
}

TEST(Atlas, FindsALinkageFromItsOwnCurvesPointsMovedTurnedScaledAndEitherWay)
{
    const fit::Atlas atlas(smallAtlas());
    for (std::size_t index : {std::size_t{0}, std::size_t{1717}, SmallAtlas - 1}) {
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "entry " << index << (backwards ? " backwards" : ""));
            const fit::AtlasEntry& e = atlas.entries()[index];
            // 30 points of its curve, from another start, turned, scaled and moved.
            std::vector<fit::TargetPoint> points;
            Pose pose{};
            const std::complex<double> turn = std::polar(37.0, 0.9);
            for (int j = 0; j < 30; ++j) {
                ASSERT_TRUE(solvePose(fit::entryDimensions(e), fit::entryBranches(e),
                                      1.3 + j * 2 * std::numbers::pi / 30, pose));
                const std::complex<double> z
                    = turn * std::complex<double>(pose.x[CouplerPointSlot], pose.y[CouplerPointSlot])
                    + std::complex<double>(-500, 80);
                points.push_back({z.real(), z.imag()});
            }
            if (backwards)
                std::reverse(points.begin(), points.end());
            const std::vector<fit::AtlasMatch> matches
                = atlas.nearest(points, fit::Requirements::relaxed(), 10);
            ASSERT_FALSE(matches.empty());
            EXPECT_EQ(matches.front().entry, index);
            EXPECT_EQ(matches.front().backwards, backwards);
            const BoundingBox box = fit::pointBox(points);
            // Thirty points are a coarser polyline than the entry's own: the frames differ a little.
            const fit::AtlasMatch& m = matches.front();
            EXPECT_LT(
                testkit::farthestFromFineCurve(points, m.dimensions, m.branches, m.originX, m.originY, 2000),
                2e-2 * box.span());
        }
    }
}

TEST(Atlas, FindsAShapeOfThreeFoldSymmetryWhoseFrameIsRoundOff)
{
    // A deltoid's first ellipse is a circle: its frame, and so the reading of every later
    // harmonic, comes from round-off, one for the entry's curve and another for the points.
    const auto deltoid = [](int count, double start, std::complex<double> turn) {
        std::vector<fit::TargetPoint> curve;
        for (int j = 0; j < count; ++j) {
            const double t = start + 2 * std::numbers::pi * j / count;
            const std::complex<double> z = turn * (2.0 * std::polar(1.0, t) + std::polar(1.0, -2 * t));
            curve.push_back({z.real(), z.imag()});
        }
        return curve;
    };
    std::vector<fit::AtlasEntry> entries = smallAtlas();
    const fit::ShapeDescriptor own = fit::closedCurveDescriptor(deltoid(fit::AtlasSamples, 0, 1));
    ASSERT_TRUE(own.valid);
    fit::AtlasEntry entry = entries.front();
    entry.descriptor = own.values;
    entry.centreX = static_cast<float>(own.centreX);
    entry.centreY = static_cast<float>(own.centreY);
    entry.rotation = static_cast<float>(own.rotation);
    entry.scale = static_cast<float>(own.scale);
    entries.push_back(entry);
    const fit::Atlas atlas(std::move(entries));
    for (double start : {0.0, 0.37, 1.9}) {
        SCOPED_TRACE(start);
        const std::vector<fit::TargetPoint> points = deltoid(30, start, std::polar(5.0, 0.6));
        const std::vector<fit::AtlasMatch> matches = atlas.nearest(points, fit::Requirements::relaxed(), 5);
        ASSERT_FALSE(matches.empty());
        ASSERT_EQ(matches.front().entry, SmallAtlas);
        // Its mapping lays the entry's curve over the points: the turn and scale are in where B
        // went, the move in joint 1.
        const fit::AtlasMatch& m = matches.front();
        const std::complex<double> factor
            = std::complex<double>(m.dimensions.Bx, m.dimensions.By) / static_cast<double>(entry.lengths[0]);
        for (const fit::TargetPoint& p : deltoid(fit::AtlasSamples, 0, 1)) {
            const std::complex<double> z
                = std::complex<double>(m.originX, m.originY) + factor * std::complex<double>(p.x, p.y);
            double nearest = INFINITY;
            for (const fit::TargetPoint& q : deltoid(600, 0, std::polar(5.0, 0.6)))
                nearest = std::min(nearest, std::hypot(z.real() - q.x, z.imag() - q.y));
            ASSERT_LT(nearest, 0.03 * fit::pointBox(points).span());
        }
        // Read in frames 7.5 degrees apart, from thirty points: near, not exact.
        EXPECT_LT(matches.front().distance, 0.1);
    }
}

TEST(Atlas, LookupKeepsToTheRequirementsAndAnswersNothingForNoShape)
{
    const fit::Atlas atlas(smallAtlas());
    std::vector<fit::TargetPoint> points;
    for (int j = 0; j < 12; ++j)
        points.push_back({std::cos(j * 0.5236), 0.4 * std::sin(j * 0.5236) + 0.1 * std::cos(j * 1.047)});
    fit::Requirements strict;
    strict.minTransmissionDeg = 40;
    strict.maxSize = 3;
    const std::vector<fit::AtlasMatch> matches = atlas.nearest(points, strict, 50);
    ASSERT_FALSE(matches.empty());
    for (std::size_t k = 0; k < matches.size(); ++k) {
        EXPECT_GE(matches[k].transmissionDeg, 40);
        EXPECT_LE(matches[k].size, 3);
        if (k > 0) {
            EXPECT_LE(matches[k - 1].distance, matches[k].distance);
        }
    }
    EXPECT_TRUE(atlas.nearest({{1, 1}, {1, 1}, {1, 1}}, strict, 50).empty());
    EXPECT_TRUE(fit::Atlas({}).nearest(points, strict, 50).empty());
}

class AtlasFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_
            = std::filesystem::temp_directory_path() / ("quorvel-atlas-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        path_ = (directory_ / "atlas.bin").string();
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::filesystem::path directory_;
    std::string path_;
};

TEST_F(AtlasFile, ReadsBackWhatItWroteAndTrustsNothingElse)
{
    const std::vector<fit::AtlasEntry>& entries = smallAtlas();
    EXPECT_EQ(fit::readAtlasFile(path_, SmallAtlas).state, fit::AtlasFileState::Missing);
    ASSERT_EQ(fit::writeAtlasFile(path_, entries, SmallAtlas), "");
    const fit::AtlasReading back = fit::readAtlasFile(path_, SmallAtlas);
    ASSERT_EQ(back.state, fit::AtlasFileState::Ready);
    EXPECT_TRUE(sameBytes(back.entries, entries));
    // Built for another count: stale.
    EXPECT_EQ(fit::readAtlasFile(path_, SmallAtlas + 1).state, fit::AtlasFileState::Stale);

    const auto bytes = std::filesystem::file_size(path_);
    struct Damage {
        const char* what;
        std::uintmax_t offset;  // the byte changed, or the length cut to
        bool cut;
        fit::AtlasFileState state;
    };
    const Damage damages[] = {
        {"truncated", bytes - 100, true, fit::AtlasFileState::Corrupt},
        {"only a header", 48, true, fit::AtlasFileState::Corrupt},
        {"empty", 0, true, fit::AtlasFileState::Corrupt},
        {"a byte changed in an entry", bytes / 2, false, fit::AtlasFileState::Corrupt},
        {"another version", 8, false, fit::AtlasFileState::Stale},
        {"not an atlas", 0, false, fit::AtlasFileState::Corrupt},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        ASSERT_EQ(fit::writeAtlasFile(path_, entries, SmallAtlas), "");
        if (d.cut) {
            std::filesystem::resize_file(path_, d.offset);
        } else {
            std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(static_cast<std::streamoff>(d.offset));
            const char byte = static_cast<char>(file.get() ^ 0x5a);
            file.seekp(static_cast<std::streamoff>(d.offset));
            file.put(byte);
        }
        const fit::AtlasReading reading = fit::readAtlasFile(path_, SmallAtlas);
        EXPECT_EQ(reading.state, d.state);
        EXPECT_TRUE(reading.entries.empty());
    }
}

TEST_F(AtlasFile, AFullDiskLeavesTheOldAtlasWholeAndNoPartBehind)
{
    const std::vector<fit::AtlasEntry>& entries = smallAtlas();
    const std::vector<fit::AtlasEntry> old(entries.begin(), entries.begin() + 1000);
    ASSERT_EQ(fit::writeAtlasFile(path_, old, SmallAtlas), "");
    // A file size limit fails the writes as a full disk does (the signal it raises is ignored, so
    // the write returns its error instead).
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = fit::writeAtlasFile(path_, entries, SmallAtlas);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_NE(error, "");
    const fit::AtlasReading reading = fit::readAtlasFile(path_, SmallAtlas);
    ASSERT_EQ(reading.state, fit::AtlasFileState::Ready);
    EXPECT_TRUE(sameBytes(reading.entries, old));
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(directory_), std::filesystem::directory_iterator()),
        1);
}

TEST(AtlasPlace, FollowsTheXdgCacheRules)
{
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* directory;
    };
    const Case cases[] = {
        {"/tmp/cache", "/home/u", "/tmp/cache/quorvel"},
        {nullptr, "/home/u", "/home/u/.cache/quorvel"},
        {"relative/cache", "/home/u", "/home/u/.cache/quorvel"},
        {"", "/home/u", "/home/u/.cache/quorvel"},
        {nullptr, nullptr, ""},
    };
    const std::string savedXdg = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        c.xdg ? ::setenv("XDG_CACHE_HOME", c.xdg, 1) : ::unsetenv("XDG_CACHE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(fit::atlasDirectory(), c.directory);
    }
    savedXdg.empty() ? ::unsetenv("XDG_CACHE_HOME") : ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    savedHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", savedHome.c_str(), 1);

    for (const char* text : {"", "12x", "-5", "999", "99999999999999999999999"}) {
        ::setenv("QUORVEL_ATLAS_ENTRIES", text, 1);
        EXPECT_EQ(fit::atlasEntriesWanted(), fit::DefaultAtlasEntries) << text;
    }
    ::setenv("QUORVEL_ATLAS_ENTRIES", "5000", 1);
    EXPECT_EQ(fit::atlasEntriesWanted(), 5000u);
    ::unsetenv("QUORVEL_ATLAS_ENTRIES");
}

}  // namespace
