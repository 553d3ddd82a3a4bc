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
#include <functional>
#include <limits>
#include <numbers>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Serves both as the number of entries built and as the count the file tests ask for. Other
// numbers here lean on it: entry 1717 and the first 1000 entries must exist.
constexpr std::size_t SmallAtlas = 4000;

// Builds the entries on the first call and hands the same list to each later one, since a build is
// too much work to repeat per test. Callers get a const reference and copy it when they need to
// change something.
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
    // The sizes are compared first, so memcmp cannot run past the shorter list. Whole entries are
    // compared as bytes, which asks for more than equal numbers: the build must give the same
    // bits.
    return p.size() == q.size() && std::memcmp(p.data(), q.data(), p.size() * sizeof(fit::AtlasEntry)) == 0;
}

TEST(Atlas, BuildsTheSameEntriesOnAnyThreadCountAndKeepsOnlyWhatItPromises)
{
    const std::vector<fit::AtlasEntry>& entries = smallAtlas();
    ASSERT_EQ(entries.size(), SmallAtlas);
    // Differs from the shared build in its thread count alone. Were the result to depend on which
    // thread finished first, the entries would come in another order and the bytes would differ.
    fit::AtlasBuildSettings twoThreads;
    twoThreads.entries = SmallAtlas;
    twoThreads.threads = 2;
    EXPECT_TRUE(sameBytes(fit::buildAtlasEntries(twoThreads), entries));
    for (const fit::AtlasEntry& e : entries) {
        ASSERT_GE(e.transmissionDeg, fit::AtlasMinTransmissionDeg);
        ASSERT_LE(e.size, fit::AtlasMaxSize);
        // Its crank turns fully: every pose of a fine turn closes.
        Pose pose{};
        // Steps of half a degree: j * pi / 360 runs from 0 to 359.5 degrees. A linkage whose crank
        // only rocks would fail to close somewhere on the way.
        for (int j = 0; j < 720; ++j)
            ASSERT_TRUE(
                solvePose(fit::entryDimensions(e), fit::entryBranches(e), j * std::numbers::pi / 360, pose));
    }
    // Raised before the build starts, so the result does not depend on timing. A stopped build
    // gives an empty list and not the entries finished so far.
    std::atomic<bool> stop{true};
    fit::AtlasBuildSettings stopped;
    stopped.entries = SmallAtlas;
    stopped.stop = &stop;
    EXPECT_TRUE(fit::buildAtlasEntries(stopped).empty());
}

// Takes points from a known entry's curve, disguises them, and asks for that entry back as the
// nearest of all 4000, first in the order drawn and then reversed.
TEST(Atlas, FindsALinkageFromItsOwnCurvesPointsMovedTurnedScaledAndEitherWay)
{
    const fit::Atlas atlas(smallAtlas());
    // The first, an inner and the last entry, so that an index which loses either end is caught.
    for (std::size_t index : {std::size_t{0}, std::size_t{1717}, SmallAtlas - 1}) {
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "entry " << index << (backwards ? " backwards" : ""));
            const fit::AtlasEntry& e = atlas.entries()[index];
            // 30 points of its curve, from another start, turned, scaled and moved.
            std::vector<fit::TargetPoint> points;
            Pose pose{};
            // Multiplying by this number scales by 37 and turns by 0.9 radians at once; the added
            // (-500, 80) then moves the curve. The lookup has to undo all three.
            const std::complex<double> turn = std::polar(37.0, 0.9);
            for (int j = 0; j < 30; ++j) {
                // The crank starts at 1.3 radians and moves 12 degrees per point, so neither the
                // starting point nor the number of points is a help to the lookup.
                ASSERT_TRUE(solvePose(fit::entryDimensions(e), fit::entryBranches(e),
                                      1.3 + j * 2 * std::numbers::pi / 30, pose));
                const std::complex<double> z
                    = turn * std::complex<double>(pose.x[CouplerPointSlot], pose.y[CouplerPointSlot])
                    + std::complex<double>(-500, 80);
                points.push_back({z.real(), z.imag()});
            }
            // Reversing the list keeps the points and changes the direction of travel, which the
            // match must then report in backwards.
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
            // Finding the right entry is not enough: the returned dimensions, branches and origin
            // must also lay its curve over the moved points. The bound is 2 percent of the points'
            // own span, so it grows with the scale of 37.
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
            // Moving t on by a third of a turn turns both terms by 120 degrees, hence the
            // symmetry. With turn 1 the curve has a cusp at 3 for t = 0 and passes through -1 at t
            // = pi.
            const std::complex<double> z = turn * (2.0 * std::polar(1.0, t) + std::polar(1.0, -2 * t));
            curve.push_back({z.real(), z.imag()});
        }
        return curve;
    };
    std::vector<fit::AtlasEntry> entries = smallAtlas();
    const fit::ShapeDescriptor own = fit::closedCurveDescriptor(deltoid(fit::AtlasSamples, 0, 1));
    ASSERT_TRUE(own.valid);
    // A real entry with its descriptor and frame replaced by the deltoid's. Its linkage does not
    // draw a deltoid, so the test below maps the deltoid itself and does not solve the linkage.
    fit::AtlasEntry entry = entries.front();
    entry.descriptor = own.values;
    entry.centreX = static_cast<float>(own.centreX);
    entry.centreY = static_cast<float>(own.centreY);
    entry.rotation = static_cast<float>(own.rotation);
    entry.scale = static_cast<float>(own.scale);
    // Goes in last, so its index is SmallAtlas. The local copy stays usable after the list is
    // moved into the atlas, and its lengths are needed further down.
    entries.push_back(entry);
    const fit::Atlas atlas(std::move(entries));
    // Each start changes the thirty points and with them the round-off that settles the frame, so
    // the lookup must succeed whichever way the frame falls.
    for (double start : {0.0, 0.37, 1.9}) {
        SCOPED_TRACE(start);
        const std::vector<fit::TargetPoint> points = deltoid(30, start, std::polar(5.0, 0.6));
        const std::vector<fit::AtlasMatch> matches = atlas.nearest(points, fit::Requirements::relaxed(), 5);
        ASSERT_FALSE(matches.empty());
        ASSERT_EQ(matches.front().entry, SmallAtlas);
        // Its mapping lays the entry's curve over the points: the turn and scale are in where B
        // went, the move in joint 1.
        const fit::AtlasMatch& m = matches.front();
        // Dividing where B went by the entry's first length leaves one complex number that holds
        // both the scale and the turn. If the length is 1 and B lies at (0, 5), the factor is 5i:
        // five times larger, turned by 90 degrees.
        const std::complex<double> factor
            = std::complex<double>(m.dimensions.Bx, m.dimensions.By) / static_cast<double>(entry.lengths[0]);
        for (const fit::TargetPoint& p : deltoid(fit::AtlasSamples, 0, 1)) {
            const std::complex<double> z
                = std::complex<double>(m.originX, m.originY) + factor * std::complex<double>(p.x, p.y);
            double nearest = INFINITY;
            // The distance is to the nearest of 600 samples and not to the line between them.
            // Those samples lie at most about 0.21 apart, which is small beside the allowed 3
            // percent of the span.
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
    // Twelve steps of about 30 degrees go once round. The second harmonic in y bends the ellipse
    // into a lopsided closed shape, so the lookup has something to match.
    for (int j = 0; j < 12; ++j)
        points.push_back({std::cos(j * 0.5236), 0.4 * std::sin(j * 0.5236) + 0.1 * std::cos(j * 1.047)});
    fit::Requirements strict;
    strict.minTransmissionDeg = 40;
    strict.maxSize = 3;
    const std::vector<fit::AtlasMatch> matches = atlas.nearest(points, strict, 50);
    ASSERT_FALSE(matches.empty());
    for (std::size_t k = 0; k < matches.size(); ++k) {
        // The limits must hold for each match returned, not just for the best, as a caller may go
        // on with any of the fifty.
        EXPECT_GE(matches[k].transmissionDeg, 40);
        EXPECT_LE(matches[k].size, 3);
        if (k > 0) {
            // Matches come nearest first; equal distances are allowed. Other tests rely on this
            // when they take matches.front() as the best.
            EXPECT_LE(matches[k - 1].distance, matches[k].distance);
        }
    }
    // Three points in one place have no extent, so there is no scale to divide out and no shape to
    // look up. The answer is an empty list, and the same goes for an atlas without entries.
    EXPECT_TRUE(atlas.nearest({{1, 1}, {1, 1}, {1, 1}}, strict, 50).empty());
    EXPECT_TRUE(fit::Atlas({}).nearest(points, strict, 50).empty());
}

class AtlasFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number in the name keeps test processes that run side by side out of each
        // other's files.
        directory_
            = std::filesystem::temp_directory_path() / ("quorvel-atlas-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        // Sets the name and creates no file, so a test starts with the atlas missing and its path
        // free, which the FIFO test needs too.
        path_ = (directory_ / "atlas.bin").string();
    }
    // Runs after a failed ASSERT as well, so an aborted test leaves no directory behind.
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::filesystem::path directory_;
    std::string path_;
};

// The lookups of a few shapes, nearest 200 each, as (entry, distance, direction) in turn.
std::vector<std::tuple<std::size_t, double, bool>> lookups(const fit::Atlas& atlas)
{
    std::vector<std::tuple<std::size_t, double, bool>> found;
    for (int shape = 0; shape < 4; ++shape) {
        std::vector<fit::TargetPoint> points;
        for (int j = 0; j < 40; ++j) {
            const double t = 2 * std::numbers::pi * j / 40;
            // Shape 0 is close to an ellipse. Odd shapes run twice as fast in y, and the share of
            // the second harmonic in x grows by 0.3 per shape, so the four lookups reach different
            // parts of the index.
            points.push_back({std::cos(t) + 0.3 * shape * std::cos(2 * t),
                              std::sin((shape % 2 + 1) * t) + 0.2 * std::sin(3 * t)});
        }
        // Entry, exact distance and direction are kept in the order found. Two atlases compare
        // equal only if their searches agree to the last bit and break ties alike.
        for (const fit::AtlasMatch& m : atlas.nearest(points, fit::Requirements::relaxed(), 200))
            found.emplace_back(m.entry, m.distance, m.backwards);
    }
    return found;
}

// Flips one byte of a file, or cuts it to a length.
void damage(const std::string& path, std::uintmax_t offset, bool cut)
{
    // The offset has two meanings: the new length of the file for a cut, or the position of the
    // byte to change.
    if (cut) {
        std::filesystem::resize_file(path, offset);
        return;
    }
    // Opened for reading and writing together, which keeps the contents; opening for output alone
    // would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    // XOR with a value other than zero changes the byte whatever it was. Reading has moved the
    // position on by one, so the seek below goes back before the byte is written.
    const char byte = static_cast<char>(file.get() ^ 0x5a);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(byte);
}

// The header's fields, as the file lays them out.
constexpr std::uintmax_t HeaderBytes = 56, VersionAt = 8, IndexBytesAt = 40;

TEST_F(AtlasFile, AFifoWhereTheAtlasBelongsIsRefusedWithoutWaitingForAWriter)
{
    // Opening a FIFO to read normally blocks until someone opens it to write. No one does here, so
    // a reader that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(fit::readAtlasFile(path_, SmallAtlas).state, fit::AtlasFileState::Corrupt);
}

TEST_F(AtlasFile, ReadsBackWhatItWroteWithItsIndexAndTrustsNothingElse)
{
    const fit::Atlas built(smallAtlas());
    // Must come before the first write: a file that is not there is Missing, which is told apart
    // from Corrupt and Stale.
    EXPECT_EQ(fit::readAtlasFile(path_, SmallAtlas).state, fit::AtlasFileState::Missing);
    ASSERT_EQ(fit::writeAtlasFile(path_, built, SmallAtlas), "");
    const fit::AtlasReading back = fit::readAtlasFile(path_, SmallAtlas);
    ASSERT_EQ(back.state, fit::AtlasFileState::Ready);
    ASSERT_NE(back.atlas, nullptr);
    EXPECT_TRUE(sameBytes(back.atlas->entries(), smallAtlas()));
    // The kept index finds exactly what a freshly built one finds, in the same order.
    EXPECT_EQ(lookups(*back.atlas), lookups(built));
    // Built for another count: stale.
    EXPECT_EQ(fit::readAtlasFile(path_, SmallAtlas + 1).state, fit::AtlasFileState::Stale);
    // A stop before the read is through trusts nothing.
    const std::atomic<bool> stop{true};
    // The file on disk is whole at this point, so the stop flag alone is what keeps the atlas from
    // being returned.
    const fit::AtlasReading stopped = fit::readAtlasFile(path_, SmallAtlas, &stop);
    EXPECT_EQ(stopped.state, fit::AtlasFileState::Stopped);
    EXPECT_EQ(stopped.atlas, nullptr);

    const auto bytes = std::filesystem::file_size(path_);
    // The file is a header of 56 bytes, then the 4000 entries, then the index. The offsets in the
    // table are built from these sizes, so a change to the layout must be carried into the
    // constants.
    const std::uintmax_t indexStart = HeaderBytes + SmallAtlas * sizeof(fit::AtlasEntry);
    struct Damage {
        const char* what;
        std::uintmax_t offset;  // the byte changed, or the length cut to
        bool cut;
        fit::AtlasFileState state;
    };
    // A changed version byte makes the file Stale, the others Corrupt. The cuts fall in each part
    // of the file and on the borders between them, and the flips touch the header, an entry, and
    // the front and last node of the index.
    const Damage damages[] = {
        {"its index cut short", bytes - 100, true, fit::AtlasFileState::Corrupt},
        {"its index gone", indexStart, true, fit::AtlasFileState::Corrupt},
        {"cut within the entries", HeaderBytes + 10 * sizeof(fit::AtlasEntry), true,
         fit::AtlasFileState::Corrupt},
        {"only a header", HeaderBytes, true, fit::AtlasFileState::Corrupt},
        {"empty", 0, true, fit::AtlasFileState::Corrupt},
        {"a byte changed in an entry", HeaderBytes + 1000 * sizeof(fit::AtlasEntry) + 7, false,
         fit::AtlasFileState::Corrupt},
        {"a byte changed in the index's order", indexStart + 200, false, fit::AtlasFileState::Corrupt},
        {"a byte changed in the index's last node", bytes - 3, false, fit::AtlasFileState::Corrupt},
        {"the index's size changed", IndexBytesAt, false, fit::AtlasFileState::Corrupt},
        {"another version", VersionAt, false, fit::AtlasFileState::Stale},
        {"not an atlas", 0, false, fit::AtlasFileState::Corrupt},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Written anew for each case, because the damage is done to the file in place and would
        // otherwise add up.
        ASSERT_EQ(fit::writeAtlasFile(path_, built, SmallAtlas), "");
        damage(path_, d.offset, d.cut);
        const fit::AtlasReading reading = fit::readAtlasFile(path_, SmallAtlas);
        EXPECT_EQ(reading.state, d.state);
        EXPECT_EQ(reading.atlas, nullptr);
    }
}

// The checksum finds a damaged file; the index's own checks are what stand between a file that
// passes it (made by a faulty build, or by hand) and a search that reads out of bounds.
TEST(AtlasIndex, IsRestoredOnlyWhenWholeAndWellFormed)
{
    const std::vector<fit::AtlasEntry>& entries = smallAtlas();
    // These bytes are the good index; every fault below starts from a copy of them. The first
    // check shows that they restore, so a null later comes from the fault.
    const std::vector<unsigned char> saved = fit::Atlas(entries).savedIndex();
    ASSERT_NE(fit::Atlas::withSavedIndex(entries, saved), nullptr);
    EXPECT_EQ(fit::Atlas(entries).savedIndex(), saved) << "the same entries give the same bytes";

    // Where the parts lie: a head of 96 bytes (its node count at 16, its box at 24), the order,
    // then the nodes of 12 bytes, the root first.
    const std::size_t orderAt = 96, nodesAt = orderAt + 4 * entries.size();
    // Writes as many bytes as the argument's type has. That is why the values below are cast to
    // fixed widths: a plain size_t would overwrite the field next to it.
    const auto word = [](std::vector<unsigned char>& bytes, std::size_t at, auto value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
    };
    std::size_t firstLeaf = nodesAt;
    // Steps through the nodes, 12 bytes at a time, until one has feature -1, the mark of a leaf.
    // There is no other end to the loop, which is fine for a good index as a tree has at least one
    // leaf.
    for (std::int32_t feature = 0;; firstLeaf += 12) {
        std::memcpy(&feature, saved.data() + firstLeaf, sizeof feature);
        if (feature == -1)
            break;
    }
    using Bytes = std::vector<unsigned char>;
    struct Fault {
        const char* what;
        std::function<void(Bytes&)> make;
    };
    // Some faults sit right at a limit: entries run from 0 to 3999, so 4000 is the first number
    // beyond the atlas. The doubled entry keeps the order's length right and its numbers in range,
    // so only a check for repeats can find it.
    const Fault faults[] = {
        {"an entry twice in the order", [&](Bytes& b) { std::memcpy(&b[orderAt + 4], &b[orderAt], 4); }},
        {"an entry beyond the atlas",
         [&](Bytes& b) { word(b, orderAt, static_cast<std::uint32_t>(entries.size())); }},
        {"a split on a value not indexed", [&](Bytes& b) { word(b, nodesAt, std::int32_t{9}); }},
        {"a leaf out of its turn", [&](Bytes& b) { word(b, firstLeaf + 4, std::uint32_t{1}); }},
        {"a leaf past the end",
         [&](Bytes& b) { word(b, firstLeaf + 8, static_cast<std::uint32_t>(entries.size() + 1)); }},
        {"a box that is not a number",
         [&](Bytes& b) { word(b, 24, std::numeric_limits<float>::quiet_NaN()); }},
        {"a node short",
         [&](Bytes& b) {
             // The count in the head and the length of the data are lowered together, so they
             // still agree. The fault has to be found from the tree itself, whose last node is now
             // gone.
             std::uint64_t nodes;
             std::memcpy(&nodes, &b[16], sizeof nodes);
             word(b, 16, nodes - 1);
             b.resize(b.size() - 12);
         }},
        {"a byte too many", [&](Bytes& b) { b.push_back(0); }},
        {"cut short", [&](Bytes& b) { b.resize(b.size() / 2); }},
        {"nothing", [&](Bytes& b) { b.clear(); }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        Bytes bytes = saved;
        f.make(bytes);
        EXPECT_EQ(fit::Atlas::withSavedIndex(entries, bytes), nullptr);
    }
    // Another atlas's index.
    EXPECT_EQ(fit::Atlas::withSavedIndex({entries.begin(), entries.end() - 1}, saved), nullptr);
}

// A failed write must not cost the user the atlas already there. The old file has 1000 entries and
// the new one 4000, so the reading at the end shows which of them is on disk.
TEST_F(AtlasFile, AFullDiskLeavesTheOldAtlasWholeAndNoPartBehind)
{
    const std::vector<fit::AtlasEntry>& entries = smallAtlas();
    const std::vector<fit::AtlasEntry> old(entries.begin(), entries.begin() + 1000);
    // The last argument is the count asked for and is kept apart from the number of entries. So a
    // file of 1000 entries still reads as Ready when 4000 are wanted.
    ASSERT_EQ(fit::writeAtlasFile(path_, fit::Atlas(old), SmallAtlas), "");
    // A file size limit fails the writes as a full disk does (the signal it raises is ignored, so
    // the write returns its error instead).
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Lowers the soft limit and leaves the hard one, since a process may raise its soft limit
    // again up to the hard one. 64 KiB is less than the 4000 entries take, so the write fails
    // partway.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = fit::writeAtlasFile(path_, fit::Atlas(entries), SmallAtlas);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and signal handler are put back before the first check, so that the test's own report
    // and the later tests can write as usual.
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_NE(error, "");
    const fit::AtlasReading reading = fit::readAtlasFile(path_, SmallAtlas);
    ASSERT_EQ(reading.state, fit::AtlasFileState::Ready);
    EXPECT_TRUE(sameBytes(reading.atlas->entries(), old));
    // Counts what is in the directory: the old atlas and nothing else. A leftover partial file
    // would make it two.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(directory_), std::filesystem::directory_iterator()),
        1);
}

// The one way to an atlas: a current file is read, anything else is built again and kept.
TEST_F(AtlasFile, OpensACurrentFileAndBuildsAnyOtherAgain)
{
    // Copied into a string at once, because the pointer from getenv may not survive the setenv
    // below. An unset and an empty variable are treated alike.
    const std::string savedXdg = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    ::setenv("XDG_CACHE_HOME", directory_.c_str(), 1);
    // Has to come after the variable is set, as the path is worked out from it; asked earlier, it
    // would point into the real cache.
    const std::string path = fit::atlasPath(SmallAtlas);
    const fit::Atlas built(smallAtlas());
    fit::AtlasOpenSettings settings;
    settings.wanted = SmallAtlas;
    // before prepares the file, rebuild goes into the settings, and builds is what openAtlas is
    // expected to do.
    struct Case {
        const char* what;
        std::function<void()> before;
        bool rebuild;
        bool builds;
    };
    // The order matters, as each case finds the file the one before it left: the first builds it,
    // the second reads that file, and the last damages the one rebuilt just before.
    const Case cases[] = {
        {"missing", [] {}, false, true},
        {"whole", [] {}, false, false},
        {"whole, a rebuild asked", [] {}, true, true},
        {"of the older version",
         [&] {
             // As the version before wrote it: a header of 48 bytes, then the entries, no index.
             std::ofstream file(path, std::ios::binary | std::ios::trunc);
             const auto put
                 = [&](auto value) { file.write(reinterpret_cast<const char*>(&value), sizeof value); };
             file.write("QVATLAS\n", 8);
             // The fields after the 8-byte mark take 4, 4, 8, 8, 4, 4 and 8 bytes, which makes the
             // 48 of the older header. The first of them is the version, at byte 8, where a reader
             // can find it in either layout.
             put(std::uint32_t{1});
             put(static_cast<std::uint32_t>(sizeof(fit::AtlasEntry)));
             put(std::uint64_t{SmallAtlas});
             put(std::uint64_t{SmallAtlas});
             put(static_cast<std::uint32_t>(fit::DescriptorHarmonics));
             put(static_cast<std::uint32_t>(fit::AtlasSamples));
             put(std::uint64_t{0});
             file.write(reinterpret_cast<const char*>(smallAtlas().data()),
                        static_cast<std::streamsize>(SmallAtlas * sizeof(fit::AtlasEntry)));
         },
         false, true},
        {"its index damaged", [&] { damage(path, std::filesystem::file_size(path) - 5, false); }, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        std::string told;
        // Set again for each case because it refers to this pass's own told, which is gone when
        // the pass ends.
        settings.building = [&](const std::string& where) { told = where; };
        settings.rebuild = c.rebuild;
        const fit::AtlasOpening opening = fit::openAtlas(settings);
        ASSERT_NE(opening.atlas, nullptr);
        EXPECT_EQ(opening.path, path);
        EXPECT_EQ(opening.built, c.builds);
        // The callback is given the path when a build takes place and is not called when the file
        // is simply read, which leaves told empty.
        EXPECT_EQ(told, c.builds ? path : "");
        EXPECT_EQ(opening.problem, "");
        EXPECT_TRUE(sameBytes(opening.atlas->entries(), smallAtlas()));
        EXPECT_EQ(lookups(*opening.atlas), lookups(built));
        // Whatever the case began with, a current file is on disk afterwards, so a rebuilt atlas
        // was also saved.
        EXPECT_EQ(fit::readAtlasFile(path, SmallAtlas).state, fit::AtlasFileState::Ready);
    }
    savedXdg.empty() ? ::unsetenv("XDG_CACHE_HOME") : ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
}

TEST(AtlasPlace, FollowsTheXdgCacheRules)
{
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* directory;
    };
    // An XDG value that is relative or empty counts as unset and the home directory is used. With
    // neither variable there is no place at all, and the answer is an empty path.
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
        // Null and "" are different inputs here: null removes the variable, while "" sets it to
        // nothing.
        c.xdg ? ::setenv("XDG_CACHE_HOME", c.xdg, 1) : ::unsetenv("XDG_CACHE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(fit::atlasDirectory(), c.directory);
    }
    savedXdg.empty() ? ::unsetenv("XDG_CACHE_HOME") : ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    savedHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", savedHome.c_str(), 1);

    // Text that is empty, has trailing letters, is negative, too small or too large for the type
    // falls back to the default. 999 is refused and 5000 below is taken, so the smallest accepted
    // count lies between them.
    for (const char* text : {"", "12x", "-5", "999", "99999999999999999999999"}) {
        ::setenv("QUORVEL_ATLAS_ENTRIES", text, 1);
        EXPECT_EQ(fit::atlasEntriesWanted(), fit::DefaultAtlasEntries) << text;
    }
    ::setenv("QUORVEL_ATLAS_ENTRIES", "5000", 1);
    EXPECT_EQ(fit::atlasEntriesWanted(), 5000u);
    ::unsetenv("QUORVEL_ATLAS_ENTRIES");
}

}  // namespace
