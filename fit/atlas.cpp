// The atlas's entries: how candidates are drawn, which are kept, and the lookup over them.
//
// Sampling. Scale and rotation are taken out of the dimensions (crank 1, B on the x axis), since
// the descriptor ignores them and a lookup puts them back; that leaves eleven lengths and the
// four branches. Each link is drawn log-uniformly from a sixth to six times the crank (ground B
// from 0.2 to 6), as a designer's ratios run, and the links that must bridge a dyad over the
// whole turn are drawn within the range that does so (as the fit's random starts are), so that
// nearly every draw turns fully; every branch combination is drawn alike. Near-copies are kept
// out by the curve, not the dimensions: an entry whose leading descriptor values fall in the cell
// of one already kept is dropped, since it would only start the same polish again.
#include "fit/atlas.h"

#include "fit/atlas_index.h"
#include "model/bounding_box.h"
#include "model/stephenson_layout.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>
#include <thread>
#include <unordered_set>

namespace fit {

namespace {

constexpr double Degree = std::numbers::pi / 180;
constexpr double ShortestLink = 1.0 / 6;
constexpr double LongestLink = 6;
constexpr double NearestB = 0.2;
constexpr double FarthestG = 6;
// How far every dyad keeps from its limit position, in crank lengths: the drawn sweep is finer
// than the atlas's samples.
constexpr double DyadMargin = 0.02;
// Each candidate's least transmission angle is drawn up to this, in degrees, and kept clear of
// by a margin (radians) at the samples.
constexpr double MostDrawnTransmissionDeg = 50;
constexpr double TransmissionMargin = 0.5 * std::numbers::pi / 180;
// Tries at a link before the candidate is given up.
constexpr int BridgeDraws = 4;
constexpr int GroundDraws = 8;
// The leading descriptor values, the first three harmonics: near-copies are told by them, and
// the lookup's tree indexes them.
constexpr int CopyValues = AtlasIndexedValues;
constexpr double CopyCell = 0.02;
// Candidates drawn between two merges (and progress reports), and per task within them.
constexpr std::size_t BatchCandidates = 1 << 15;
constexpr std::size_t TaskCandidates = 512;
// A build that keeps fewer than one candidate in this many gives up rather than run on.
constexpr std::size_t MaxCandidatesPerEntry = 200;
// A target whose first ellipse's minor axis share is below this is read in RoundFrames frames
// (its own frame turns with the slightest change of the curve), spread over the 4 pi after which
// a turned reading repeats: the frame turned 7.5 degrees at a time. Measured on the hard shapes of
// bench/bench_fit: three times as many frames found no closer linkage, and took three times as
// long.
constexpr float RoundFirstHarmonic = 0.05f;
constexpr int RoundFrames = 48;
// Each of those frames asks the tree for entries within 1.5 times the distance of the true
// nearest ones (nanoflann's eps), not the exact nearest: the frames overlap, so what one frame's
// slack misses another finds. Measured with bench/bench_atlas on its 500-point round target: the
// worst lookup of the nearest 200 fell from 56 to 14 ms, the nearest entry and the hard shapes'
// first answers in bench/bench_fit unchanged.
constexpr float RoundFrameSlack = 0.5f;
constexpr std::uint64_t AtlasSeed = 0x5174e3a1c0ffee11ULL;

// A counter-based generator: candidate k's draws depend on k alone, and seeding costs nothing.
class Draws {
public:
    explicit Draws(std::uint64_t candidate) : state_(AtlasSeed ^ (candidate * 0x9e3779b97f4a7c15ULL)) { }
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high)
    {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    double logUniform(double low, double high) { return std::exp(uniform(std::log(low), std::log(high))); }

private:
    std::uint64_t state_;
};

// The smaller of mu and 180 - mu between links p and q bridging `across`, in degrees.
double transmissionDeg(double p, double q, double across)
{
    const double cosMu = std::clamp((p * p + q * q - across * across) / (2 * p * q), -1.0, 1.0);
    return 90 - std::abs(90 - std::acos(cosMu) / Degree);
}

// The range of link q that, with link p, bridges every distance from `nearest` to `farthest`
// with a transmission angle of at least mu (cosine cosMu, sine sinMu) at both ends, and so
// between them (the angle grows with the distance). Empty (low above high) when none does.
struct Range {
    double low, high;
};
Range bridgingRange(double p, double nearest, double farthest, double cosMu, double sinMu)
{
    // cos at the nearest at most cosMu: q^2 - 2 p cosMu q + p^2 - nearest^2 <= 0.
    const double nearRoot = nearest * nearest - p * p * sinMu * sinMu;
    if (!(nearRoot > 0))
        return {1, 0};
    const double half = std::sqrt(nearRoot);
    // cos at the farthest at least -cosMu: q^2 + 2 p cosMu q + p^2 - farthest^2 >= 0.
    const double farRoot = farthest * farthest - p * p * sinMu * sinMu;
    const double farLow = farRoot > 0 ? std::sqrt(farRoot) - p * cosMu : 0.0;
    return {std::max({p * cosMu - half, farLow, ShortestLink}), std::min(p * cosMu + half, LongestLink)};
}

// A link p and the link q that bridges [nearest, farthest] with it within the transmission
// angle: p drawn log-uniformly below what the nearest distance allows, a few times if need be.
bool drawBridge(Draws& draw, double nearest, double farthest, double cosMu, double sinMu, double& p,
                double& q)
{
    const double longest = std::min(LongestLink, nearest / sinMu);
    if (!(longest > ShortestLink))
        return false;
    for (int attempt = 0; attempt < BridgeDraws; ++attempt) {
        p = draw.logUniform(ShortestLink, longest);
        const Range range = bridgingRange(p, nearest, farthest, cosMu, sinMu);
        if (range.low < range.high) {
            q = draw.uniform(range.low, range.high);
            return true;
        }
    }
    return false;
}

// The crank tip at each sample of the turn, with the crank's length of 1, as the pose solver
// places it: every candidate shares them, so they are worked out once.
struct CrankTips {
    std::array<double, AtlasSamples> x, y;
    CrankTips()
    {
        for (std::size_t j = 0; j < AtlasSamples; ++j) {
            const double theta = 2 * std::numbers::pi * static_cast<double>(j) / AtlasSamples;
            x[j] = std::cos(theta) * 1.0;
            y[j] = std::sin(theta) * 1.0;
        }
    }
};

// Dyads first to last - 1, in table order, closed as the pose solver closes them; false when one
// does not close.
bool closeDyads(const DimensionSet& d, const StephensonBranches& branches, int first, int last, Pose& pose)
{
    for (int dyad = first; dyad < last; ++dyad) {
        const DyadLayout& layout = StephensonThree[dyad];
        if (!closeDyad(pose.x[layout.firstPoint], pose.y[layout.firstPoint], pose.x[layout.secondPoint],
                       pose.y[layout.secondPoint], d.*layout.firstLength, d.*layout.secondLength,
                       branches[static_cast<std::size_t>(dyad)], pose.x[layout.targetPoint],
                       pose.y[layout.targetPoint]))
            return false;
    }
    return true;
}

// Joints 1 to 5 at sample j, as the pose solver closes dyads 1 and 2 (those of the crank's own
// four-bar); false when one does not close. Most of a build's time is spent in dyads, and the
// later two are closed once G and their links are drawn.
bool closeFirstDyads(const DimensionSet& d, const StephensonBranches& branches, std::size_t j, Pose& pose)
{
    static const CrankTips tips;
    pose.x[PivotSlot] = 0.0;
    pose.y[PivotSlot] = 0.0;
    pose.x[CrankTipSlot] = tips.x[j];
    pose.y[CrankTipSlot] = tips.y[j];
    pose.x[GroundBSlot] = d.Bx;
    pose.y[GroundBSlot] = d.By;
    return closeDyads(d, branches, 0, 2, pose);
}

// Candidate k as an entry, or false when it is not one the atlas keeps. Each dyad's links are
// drawn to bridge the whole turn with at least the candidate's own transmission angle (itself
// drawn, so that the atlas spans the requirements designers ask), which keeps most candidates.
bool drawEntry(std::uint64_t k, AtlasEntry& entry)
{
    Draws draw(k);
    StephensonBranches branches{};
    const std::uint64_t bits = draw.next();
    for (std::size_t b = 0; b < branches.size(); ++b)
        branches[b] = (bits >> b) & 1 ? +1 : -1;
    const double mu = draw.uniform(AtlasMinTransmissionDeg, MostDrawnTransmissionDeg) * Degree;
    // The margin keeps the angle between the samples, where the drawn sweep also looks.
    const double cosMu = std::cos(mu + TransmissionMargin), sinMu = std::sin(mu + TransmissionMargin);
    DimensionSet d{};
    d.a = 1;
    d.Bx = draw.uniform(NearestB, LongestLink);
    d.By = 0;
    // The crank tip's distance from B runs from |Bx - 1| to Bx + 1; c and b bridge both.
    if (!drawBridge(draw, std::abs(d.Bx - 1), d.Bx + 1, cosMu, sinMu, d.c, d.b))
        return false;
    d.d = draw.logUniform(ShortestLink, LongestLink);
    d.e = draw.uniform(std::abs(d.c - d.d) + DyadMargin, d.c + d.d - DyadMargin);
    // Joints 1 to 5 over the turn: they do not depend on G nor on the links still to draw.
    // Dyads 1 and 2 must close; the later ones are closed below with their real links.
    std::array<Pose, AtlasSamples> poses;
    for (std::size_t j = 0; j < AtlasSamples; ++j) {
        if (!closeFirstDyads(d, branches, j, poses[j]) || !std::isfinite(poses[j].x[TriangleApexSlot]))
            return false;
    }
    // G, then f and g to bridge joint 5's distances from it; G is drawn again (the poses hold)
    // when no f and g can.
    bool bridged = false;
    for (int attempt = 0; attempt < GroundDraws && !bridged; ++attempt) {
        const double gAngle = draw.uniform(0, 2 * std::numbers::pi), gDistance = draw.uniform(0, FarthestG);
        d.Gx = gDistance * std::cos(gAngle);
        d.Gy = gDistance * std::sin(gAngle);
        double nearG = std::numeric_limits<double>::infinity(), farG = 0;
        for (const Pose& pose : poses) {
            const double toG = std::hypot(pose.x[TriangleApexSlot] - d.Gx, pose.y[TriangleApexSlot] - d.Gy);
            nearG = std::min(nearG, toG);
            farG = std::max(farG, toG);
        }
        bridged = drawBridge(draw, nearG - DyadMargin, farG + DyadMargin, cosMu, sinMu, d.f, d.g);
    }
    if (!bridged)
        return false;
    for (Pose& pose : poses) {
        pose.x[GroundGSlot] = d.Gx;
        pose.y[GroundGSlot] = d.Gy;
    }
    d.h = draw.logUniform(ShortestLink, LongestLink);
    d.i = draw.uniform(std::abs(d.f - d.h) + DyadMargin, d.f + d.h - DyadMargin);

    // Dyads 3 and 4 at each sample, as the pose solver closes them after the first two.
    std::vector<TargetPoint> curve(AtlasSamples);
    const double nearB = std::abs(d.Bx - 1), farB = d.Bx + 1;
    double worst = std::min(transmissionDeg(d.c, d.b, nearB), transmissionDeg(d.c, d.b, farB));
    BoundingBox joints;
    joints.add(0, 0);  // joint 1 at the origin is a joint too
    BoundingBox curveBox;
    for (std::size_t j = 0; j < AtlasSamples; ++j) {
        Pose& pose = poses[j];
        if (!closeDyads(d, branches, 2, StephensonDyadCount, pose))
            return false;
        const double toG = std::hypot(pose.x[TriangleApexSlot] - d.Gx, pose.y[TriangleApexSlot] - d.Gy);
        worst = std::min(worst, transmissionDeg(d.f, d.g, toG));
        for (int slot = 0; slot < JointCount; ++slot)
            joints.add(pose.x[slot], pose.y[slot]);
        const double px = pose.x[CouplerPointSlot], py = pose.y[CouplerPointSlot];
        curve[j] = {px, py};
        curveBox.add(px, py);
    }
    if (worst < AtlasMinTransmissionDeg)
        return false;
    const double size = joints.diagonal() / curveBox.diagonal();
    if (!(size <= AtlasMaxSize))
        return false;
    const ShapeDescriptor shape = closedCurveDescriptor(curve);
    if (!shape.valid)
        return false;
    entry.descriptor = shape.values;
    const double lengths[] = {d.Bx, d.c, d.b, d.d, d.e, d.Gx, d.Gy, d.f, d.g, d.h, d.i};
    for (std::size_t v = 0; v < entry.lengths.size(); ++v)
        entry.lengths[v] = static_cast<float>(lengths[v]);
    entry.centreX = static_cast<float>(shape.centreX);
    entry.centreY = static_cast<float>(shape.centreY);
    entry.rotation = static_cast<float>(shape.rotation);
    entry.scale = static_cast<float>(shape.scale);
    entry.phase = static_cast<float>(shape.phase);
    entry.transmissionDeg = static_cast<float>(worst);
    entry.size = static_cast<float>(size);
    entry.branches = 0;
    for (std::size_t b = 0; b < branches.size(); ++b)
        entry.branches |= static_cast<std::uint8_t>(branches[b] > 0 ? 1u << b : 0u);
    return true;
}

// The near-copy cell of a descriptor. Descriptor values lie within a few units, far inside the
// range of the integers.
std::uint64_t copyCell(const DescriptorValues& values)
{
    std::uint64_t key = 1469598103934665603ULL;
    for (int v = 0; v < CopyValues; ++v) {
        const auto cell
            = static_cast<std::int64_t>(std::floor(values[static_cast<std::size_t>(v)] / CopyCell));
        key = (key ^ static_cast<std::uint64_t>(cell)) * 1099511628211ULL;
    }
    return key;
}

}  // namespace

DimensionSet entryDimensions(const AtlasEntry& e)
{
    const auto& l = e.lengths;
    return DimensionSet{.a = 1,
                        .Bx = l[0],
                        .f = l[7],
                        .g = l[8],
                        .h = l[9],
                        .i = l[10],
                        .By = 0,
                        .c = l[1],
                        .b = l[2],
                        .d = l[3],
                        .e = l[4],
                        .Gx = l[5],
                        .Gy = l[6]};
}

StephensonBranches entryBranches(const AtlasEntry& entry)
{
    StephensonBranches branches{};
    for (std::size_t b = 0; b < branches.size(); ++b)
        branches[b] = (entry.branches >> b) & 1 ? +1 : -1;
    return branches;
}

std::vector<AtlasEntry> buildAtlasEntries(const AtlasBuildSettings& settings)
{
    const std::size_t wanted = settings.entries;
    std::vector<AtlasEntry> entries;
    entries.reserve(wanted);
    std::unordered_set<std::uint64_t> cells;
    cells.reserve(wanted);
    const auto stopped = [&] { return settings.stop && settings.stop->load(std::memory_order_acquire); };
    const int threads = std::clamp(settings.threads, 1, MaxThreads);
    std::vector<AtlasEntry> batch(BatchCandidates);
    std::vector<char> kept(BatchCandidates);
    for (std::uint64_t first = 0; entries.size() < wanted; first += BatchCandidates) {
        if (stopped() || first > wanted * MaxCandidatesPerEntry)
            return {};
        std::atomic<std::size_t> nextTask{0};
        auto worker = [&] {
            for (;;) {
                const std::size_t task = nextTask.fetch_add(1);
                if (task * TaskCandidates >= BatchCandidates || stopped())
                    return;
                for (std::size_t k = task * TaskCandidates; k < (task + 1) * TaskCandidates; ++k)
                    kept[k] = drawEntry(first + k, batch[k]) ? 1 : 0;
            }
        };
        {
            std::vector<std::jthread> pool;
            for (int t = 1; t < threads; ++t)
                pool.emplace_back(worker);
            worker();
        }
        if (stopped())
            return {};
        for (std::size_t k = 0; k < BatchCandidates && entries.size() < wanted; ++k) {
            if (kept[k] && cells.insert(copyCell(batch[k].descriptor)).second)
                entries.push_back(batch[k]);
        }
        if (settings.progress)
            settings.progress(entries.size(), wanted);
    }
    return entries;
}

// ---- Lookup ----

namespace {

// The indexed values of each entry, packed apart from the rest.
std::vector<float> indexedValues(const std::vector<AtlasEntry>& entries)
{
    std::vector<float> values;
    values.reserve(entries.size() * AtlasIndexedValues);
    for (const AtlasEntry& e : entries)
        values.insert(values.end(), e.descriptor.begin(), e.descriptor.begin() + AtlasIndexedValues);
    return values;
}

}  // namespace

Atlas::Atlas(std::vector<AtlasEntry> entries) : entries_(std::move(entries))
{
    if (!entries_.empty())
        index_ = std::make_unique<AtlasIndex>(indexedValues(entries_));
}

Atlas::Atlas(std::vector<AtlasEntry> entries, std::unique_ptr<AtlasIndex> index)
    : entries_(std::move(entries)), index_(std::move(index))
{
}

std::vector<unsigned char> Atlas::savedIndex() const
{
    return index_ ? index_->saved() : std::vector<unsigned char>{};
}

std::unique_ptr<Atlas> Atlas::withSavedIndex(std::vector<AtlasEntry> entries,
                                             std::span<const unsigned char> index)
{
    std::unique_ptr<AtlasIndex> restored = AtlasIndex::restored(indexedValues(entries), index);
    if (!restored)
        return nullptr;
    return std::unique_ptr<Atlas>(new Atlas(std::move(entries), std::move(restored)));
}

Atlas::~Atlas() = default;

std::vector<AtlasMatch> Atlas::nearest(const std::vector<TargetPoint>& points,
                                       const Requirements& requirements, int count) const
{
    std::vector<AtlasMatch> matches;
    if (!index_ || count <= 0)
        return matches;
    // Asked for more than wanted: the whole descriptor ranks them again, and the requirements
    // leave some out.
    const std::size_t asked = std::min(entries_.size(), static_cast<std::size_t>(count) / 4 + 32);
    struct Found {
        float distance;
        std::uint32_t entry;
        int reading;  // bit 0: backwards; the rest: the frame it was read in (readings)
    };
    std::vector<Found> found;
    // The frames the target is read in, each way round: its own and the half-turn one, or many
    // when its first ellipse is nearly a circle and its own frame means nothing.
    std::vector<ShapeDescriptor> readings[2];
    std::vector<std::uint32_t> indices(asked);
    std::vector<float> distances(asked);
    for (int backwards = 0; backwards < 2; ++backwards) {
        const ShapeDescriptor shape = targetDescriptor(points, backwards == 1);
        if (!shape.valid)
            return matches;
        const bool round = shape.values[0] < RoundFirstHarmonic;
        const int frames = round ? RoundFrames : 2;
        for (int frame = 0; frame < frames; ++frame)
            readings[backwards].push_back(turnedReading(shape, 4 * std::numbers::pi * frame / frames));
        // Many frames share out the entries asked for: a shape matches in a few neighbouring
        // frames, which find much the same entries. A quarter each found the same nearest entries
        // as the full count on bench/bench_atlas's round shapes, in a third to two thirds of the time.
        const std::size_t askedEach
            = round ? std::min(asked, static_cast<std::size_t>(count) / 4 + 32) : asked;
        for (int frame = 0; frame < frames; ++frame) {
            const DescriptorValues& query = readings[backwards][static_cast<std::size_t>(frame)].values;
            nanoflann::KNNResultSet<float, std::uint32_t, std::size_t> nearestOnes(askedEach);
            nearestOnes.init(indices.data(), distances.data());
            index_->tree.findNeighbors(nearestOnes, query.data(),
                                       nanoflann::SearchParams(0, round ? RoundFrameSlack : 0.0f));
            const std::size_t n = nearestOnes.size();
            for (std::size_t k = 0; k < n; ++k) {
                const auto whole
                    = static_cast<float>(descriptorDistance2(query, entries_[indices[k]].descriptor));
                found.push_back({whole, indices[k], backwards | (frame << 1)});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& p, const Found& q) {
        return std::tie(p.distance, p.entry, p.reading) < std::tie(q.distance, q.entry, q.reading);
    });
    const double minTransmission
        = std::isnan(requirements.minTransmissionDeg) ? 0 : requirements.minTransmissionDeg;
    const double maxSize = std::isnan(requirements.maxSize) ? Requirements{}.maxSize : requirements.maxSize;
    std::unordered_set<std::uint32_t> taken;
    for (const Found& f : found) {
        if (static_cast<int>(matches.size()) == count)
            break;
        const AtlasEntry& e = entries_[f.entry];
        if (e.transmissionDeg < minTransmission || e.size > maxSize || !taken.insert(f.entry).second)
            continue;
        const ShapeDescriptor& target = readings[f.reading & 1][static_cast<std::size_t>(f.reading >> 1)];
        // Target = centre + factor (entry - entry's centre), factor holding the scale and the
        // turn between the two.
        const double turn = e.rotation - target.rotation;
        const std::complex<double> factor = std::polar(target.scale / e.scale, turn);
        const std::complex<double> centre(target.centreX, target.centreY);
        const std::complex<double> origin = centre - factor * std::complex<double>(e.centreX, e.centreY);
        const DimensionSet unit = entryDimensions(e);
        const double k = std::abs(factor);
        AtlasMatch m;
        m.entry = f.entry;
        m.distance = std::sqrt(static_cast<double>(f.distance));
        m.dimensions = unit;
        for (double DimensionSet::*length :
             {&DimensionSet::a, &DimensionSet::b, &DimensionSet::c, &DimensionSet::d, &DimensionSet::e,
              &DimensionSet::f, &DimensionSet::g, &DimensionSet::h, &DimensionSet::i})
            m.dimensions.*length *= k;
        const std::complex<double> b = factor * std::complex<double>(unit.Bx, unit.By);
        const std::complex<double> g = factor * std::complex<double>(unit.Gx, unit.Gy);
        m.dimensions.Bx = b.real();
        m.dimensions.By = b.imag();
        m.dimensions.Gx = g.real();
        m.dimensions.Gy = g.imag();
        m.branches = entryBranches(e);
        m.originX = origin.real();
        m.originY = origin.imag();
        m.backwards = (f.reading & 1) != 0;
        m.transmissionDeg = e.transmissionDeg;
        m.size = e.size;
        matches.push_back(m);
    }
    return matches;
}

}  // namespace fit
