// Quick answers from the atlas and the store that keeps the atlas for a long-running program:
// answers judged as a fit's, and an atlas read, rebuilt or told missing on the store's thread.
#include "fit/atlas_store.h"
#include "fit/quick_answers.h"
#include "tests/support/fine_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t SmallAtlas = 3000;

const fit::Atlas& smallAtlas()
{
    static const fit::Atlas atlas = [] {
        fit::AtlasBuildSettings settings;
        settings.entries = SmallAtlas;
        return fit::Atlas(fit::buildAtlasEntries(settings));
    }();
    return atlas;
}

// Points on an atlas entry's own coupler curve, turned, scaled and moved.
std::vector<fit::TargetPoint> pointsOfEntry(std::size_t index, int count)
{
    const fit::AtlasEntry& e = smallAtlas().entries()[index];
    std::vector<fit::TargetPoint> points;
    Pose pose{};
    const std::complex<double> turn = std::polar(21.0, -0.4);
    for (int j = 0; j < count; ++j) {
        if (solvePose(fit::entryDimensions(e), fit::entryBranches(e), 0.7 + j * 2 * std::numbers::pi / count,
                      pose)) {
            const std::complex<double> z
                = turn * std::complex<double>(pose.x[CouplerPointSlot], pose.y[CouplerPointSlot])
                + std::complex<double>(300, -40);
            points.push_back({z.real(), z.imag()});
        }
    }
    return points;
}

TEST(QuickAnswers, AnAtlasLinkagesOwnPointsAnswerWithItJudgedAndRankedAsAFits)
{
    for (std::size_t index : {std::size_t{5}, std::size_t{2021}}) {
        SCOPED_TRACE(index);
        fit::TargetPoints targets;
        targets.points = pointsOfEntry(index, 40);
        const double span = fit::pointSpan(targets.points);
        const std::vector<fit::FitAnswer> answers
            = fit::quickAnswers(targets, smallAtlas(), fit::Requirements::relaxed(), 4);
        ASSERT_FALSE(answers.empty());
        EXPECT_LE(answers.size(), 4u);
        // The entry itself, or one as close: the answer passes the points within the atlas's
        // coarse frame.
        const fit::FitAnswer& first = answers.front();
        EXPECT_TRUE(first.meets());
        EXPECT_LT(first.errorMax, 2e-2 * span);
        // Solved finely on the branches its clicks give, apart from the curve the fit draws.
        EXPECT_NEAR(testkit::farthestFromFineCurve(targets.points, first.dimensions,
                                                   branchesFromSketch(first.clicks), first.originX,
                                                   first.originY, 3000),
                    first.errorMax, 2e-3 * span);
        for (std::size_t k = 1; k < answers.size(); ++k) {
            EXPECT_FALSE(!answers[k - 1].meets() && answers[k].meets());
            if (answers[k - 1].meets() == answers[k].meets()) {
                EXPECT_LE(answers[k - 1].errorMax, answers[k].errorMax);
            }
        }
    }
}

TEST(QuickAnswers, MeasuredAgainstWhatIsAskedAndNoneForPointsAFitRefuses)
{
    fit::TargetPoints targets;
    targets.points = pointsOfEntry(77, 25);
    // The lookup keeps to the transmission angle asked (the atlas's coarse samples against the
    // drawn sweep: a degree), and each answer says whether it meets it.
    fit::Requirements strict;
    strict.minTransmissionDeg = 35;
    const std::vector<fit::FitAnswer> answers = fit::quickAnswers(targets, smallAtlas(), strict);
    ASSERT_FALSE(answers.empty());
    for (const fit::FitAnswer& answer : answers) {
        EXPECT_GE(answer.transmissionMinDeg, 34);
        const bool missesTransmission
            = std::any_of(answer.misses.begin(), answer.misses.end(),
                          [](const fit::Miss& m) { return m.kind == fit::Requirement::Transmission; });
        EXPECT_EQ(missesTransmission, answer.transmissionMinDeg < 35);
    }
    fit::TargetPoints refused;
    refused.points = {{1, 1}, {1, 1}, {1, 1}};
    EXPECT_TRUE(fit::quickAnswers(refused, smallAtlas(), {}).empty());
    refused.points = {{0, 0}, {1, 2}};
    EXPECT_TRUE(fit::quickAnswers(refused, smallAtlas(), {}).empty());
    EXPECT_TRUE(fit::quickAnswers(targets, fit::Atlas({}), {}).empty());
}

// A cache of the test's own, the atlas's count small, both put back afterwards.
class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_
            = std::filesystem::temp_directory_path() / ("quorvel-store-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        savedXdg_ = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
        ::setenv("XDG_CACHE_HOME", directory_.c_str(), 1);
        ::setenv("QUORVEL_ATLAS_ENTRIES", "2000", 1);
    }
    void TearDown() override
    {
        savedXdg_.empty() ? ::unsetenv("XDG_CACHE_HOME") : ::setenv("XDG_CACHE_HOME", savedXdg_.c_str(), 1);
        ::unsetenv("QUORVEL_ATLAS_ENTRIES");
        std::filesystem::remove_all(directory_);
    }
    static fit::AtlasStore::Phase settled(const fit::AtlasStore& store)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            const fit::AtlasStore::Phase phase = store.status().phase;
            if (phase == fit::AtlasStore::Phase::Ready || phase == fit::AtlasStore::Phase::Unavailable
                || std::chrono::steady_clock::now() > giveUp)
                return phase;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::filesystem::path directory_;
    std::string savedXdg_;
};

TEST_F(Store, BuildsAMissingOrCorruptAtlasKeepsItAndReadsItBack)
{
    const std::string path = fit::atlasPath(2000);
    for (const char* before : {"missing", "corrupt", "kept"}) {
        SCOPED_TRACE(before);
        if (std::string(before) == "corrupt") {
            std::filesystem::resize_file(path, std::filesystem::file_size(path) - 160);
        }
        fit::AtlasStore store;
        EXPECT_EQ(store.atlas(), nullptr);
        EXPECT_EQ(store.status().phase, fit::AtlasStore::Phase::NotAsked);
        store.request();
        store.request();  // a second call starts nothing more
        ASSERT_EQ(settled(store), fit::AtlasStore::Phase::Ready);
        ASSERT_NE(store.atlas(), nullptr);
        EXPECT_EQ(store.atlas()->size(), 2000u);
        EXPECT_EQ(store.noteOnce(), "");
        EXPECT_EQ(fit::readAtlasFile(path, 2000).state, fit::AtlasFileState::Ready);
    }
}

TEST_F(Store, ACacheThatCannotBeWrittenLeavesNoAtlasAndSaysSoOnce)
{
    // A cache folder under a regular file cannot be made, whoever runs the test.
    const std::filesystem::path file = directory_ / "a-file";
    std::ofstream(file) << "x";
    ::setenv("XDG_CACHE_HOME", (file / "cache").c_str(), 1);
    fit::AtlasStore store;
    store.request();
    ASSERT_EQ(settled(store), fit::AtlasStore::Phase::Unavailable);
    EXPECT_EQ(store.atlas(), nullptr);
    EXPECT_EQ(store.noteOnce(), "cannot make the cache directory " + (file / "cache" / "quorvel").string());
    EXPECT_EQ(store.noteOnce(), "");
}

TEST_F(Store, EndsABuildUnderWayWhenItGoes)
{
    ::setenv("QUORVEL_ATLAS_ENTRIES", "1000000", 1);
    const auto began = std::chrono::steady_clock::now();
    {
        fit::AtlasStore store;
        store.request();
        while (store.status().phase != fit::AtlasStore::Phase::Building)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Far sooner than the build; and nothing half-built is left as the atlas.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(fit::readAtlasFile(fit::atlasPath(1000000), 1000000).state, fit::AtlasFileState::Missing);
}

}  // namespace
