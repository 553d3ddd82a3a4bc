// Feasibility: how far a candidate is from a linkage the fit may answer with. Every measure is 0
// on such a linkage and grows with the distance from one, so the search can walk back to them.
#include "fit/fit_internal.h"

#include <algorithm>
#include <cmath>

namespace fit::detail {

namespace {

double shortfall(double margin, double needed) { return margin < needed ? needed - margin : 0.0; }

// How far a dyad of links p and q bridging a distance `across` is from keeping its transmission
// angle (between p and q) within the limits: |cos mu| at most cosTransmission.
double transmissionShortfall(double p, double q, double across, const SearchLimits& limits)
{
    if (!limits.transmission)
        return 0;
    const double cosMu = (p * p + q * q - across * across) / (2 * p * q);
    return shortfall(limits.cosTransmission, std::abs(cosMu));
}

}  // namespace

double apexDistanceFromG(const DimensionSet& d, const Pose& pose)
{
    return std::hypot(pose.x[TriangleApexSlot] - d.Gx, pose.y[TriangleApexSlot] - d.Gy);
}

double linkViolation(const DimensionSet& d)
{
    double v = 0;
    for (double length : {d.a, d.b, d.c, d.d, d.e, d.f, d.g, d.h, d.i})
        v += shortfall(length, MinLink);
    v += shortfall(std::hypot(d.Bx, d.By), MinLink) + shortfall(std::hypot(d.Gx, d.Gy), MinLink)
        + shortfall(std::hypot(d.Gx - d.Bx, d.Gy - d.By), MinLink);
    // The rigid triangles 2-3-5 and 5-6-8 must be triangles.
    v += shortfall(d.d + d.e - d.c, ClosingMargin) + shortfall(d.c - std::abs(d.d - d.e), ClosingMargin);
    v += shortfall(d.h + d.i - d.f, ClosingMargin) + shortfall(d.f - std::abs(d.h - d.i), ClosingMargin);
    return v;
}

double closedFormViolation(const DimensionSet& d, const SearchLimits& limits)
{
    // The crank tip runs on a circle about joint 1, so its distance from B spans |B| - a to |B| + a;
    // the angle at joint 3 is extreme at the two ends, where the crank lines up with B.
    const double toB = std::hypot(d.Bx, d.By);
    return linkViolation(d)
        + (shortfall(d.c + d.b - (toB + d.a), ClosingMargin)
           + shortfall(std::abs(toB - d.a) - std::abs(d.c - d.b), ClosingMargin))
        + transmissionShortfall(d.c, d.b, toB + d.a, limits)
        + transmissionShortfall(d.c, d.b, std::abs(toB - d.a), limits);
}

double fullTurnViolation(const DimensionSet& d, const StephensonBranches& branches,
                         const SearchLimits& limits, double* curveX, double* curveY)
{
    double v = closedFormViolation(d, limits);
    if (v > 0)
        return v;
    // Joint 5's distance from G has no closed form, nor has the linkage's extent: sampled.
    Pose pose{};
    BoundingBox extent;
    for (int j = 0; j < Samples; ++j) {
        const bool closed = solvePose(d, branches, sampleAngle(j), pose);
        const double toG = apexDistanceFromG(d, pose);
        v += shortfall(d.f + d.g - toG, ClosingMargin) + shortfall(toG - std::abs(d.f - d.g), ClosingMargin)
            + transmissionShortfall(d.f, d.g, toG, limits);
        if (!closed && v == 0)
            v = ClosingMargin;
        addJoints(extent, pose);
        if (curveX) {
            curveX[j] = pose.x[CouplerPointSlot];
            curveY[j] = pose.y[CouplerPointSlot];
        }
    }
    if (v == 0)
        v = shortfall(limits.maxExtent, extent.diagonal());
    return v;
}

double violationFor(Motion motion, const DimensionSet& d, const StephensonBranches& branches,
                    const SearchLimits& limits)
{
    return motion == Motion::FullTurn ? fullTurnViolation(d, branches, limits) : linkViolation(d);
}

void OrderTally::add(double position)
{
    if (previous_ >= 0) {
        ++steps_;
        forward_.add(step(previous_, position), length_, slack_);
        backward_.add(step(position, previous_), length_, slack_);
    }
    previous_ = position;
}

double OrderTally::step(double from, double to) const
{
    const double ahead = std::fmod(to - from, length_);
    return ahead < 0 ? ahead + length_ : ahead;
}

void OrderTally::Way::add(double ahead, double length, double slack)
{
    if (ahead > length - slack) {
        // A slight step back: the next steps cover it again, so it is taken off.
        ++jitters;
        travel += ahead - length;
    } else {
        travel += ahead;
    }
}

const OrderTally::Way& OrderTally::better() const
{
    // A way whose steps are mostly slight steps back is the other way round a dense trace.
    const bool forward = 2 * forward_.jitters <= steps_;
    const bool backward = 2 * backward_.jitters <= steps_;
    if (forward != backward)
        return forward ? forward_ : backward_;
    return forward_.travel <= backward_.travel ? forward_ : backward_;
}

double OrderTally::roundsBeyondOne() const
{
    if (!(length_ > 0) || steps_ == 0)
        return 0;
    // A trace that closes on itself may end a slight step past where it began.
    return std::max(0.0, (better().travel - slack_) / length_ - 1);
}

int OrderTally::direction() const { return &better() == &forward_ ? +1 : -1; }

namespace {

// A point passed on more than this many passes keeps the nearest of them: the order needs only
// the passes a crossing gives, and leastTravelPlaces grows with their square.
constexpr std::size_t MaxPasses = 4;

}  // namespace

std::vector<std::vector<std::size_t>>
passesAlongLoop(std::size_t points, std::size_t places, double reach2,
                const std::vector<std::size_t>& nearest,
                const std::function<double(std::size_t, std::size_t)>& distance2)
{
    std::vector<double> d2(places);
    std::vector<std::vector<std::size_t>> passes(points);
    for (std::size_t k = 0; k < points; ++k) {
        for (std::size_t j = 0; j < places; ++j)
            d2[j] = distance2(k, j);
        std::vector<std::size_t>& found = passes[k];
        for (std::size_t j = 0; j < places; ++j) {
            const double before = d2[(j + places - 1) % places], after = d2[(j + 1) % places];
            // A run of equal distances counts once, at its end.
            if (d2[j] <= reach2 && d2[j] <= before && d2[j] < after && j != nearest[k])
                found.push_back(j);
        }
        std::sort(found.begin(), found.end(), [&](std::size_t p, std::size_t q) { return d2[p] < d2[q]; });
        found.insert(found.begin(), nearest[k]);
        if (found.size() > MaxPasses)
            found.resize(MaxPasses);
    }
    return passes;
}

// A dynamic programme over the points, which have a few passes each.
std::vector<std::size_t> leastTravelPlaces(const std::vector<std::vector<std::size_t>>& passes, double length,
                                           double slack, int direction)
{
    const auto travel = [&](double from, double to) {
        double ahead = std::fmod(direction * (to - from), length);
        if (ahead < 0)
            ahead += length;
        return ahead > length - slack ? ahead - length : ahead;
    };
    const std::size_t count = passes.size();
    if (count == 0)
        return {};
    std::vector<std::vector<double>> cost(count);
    std::vector<std::vector<std::size_t>> from(count);
    cost[0].assign(passes[0].size(), 0.0);
    for (std::size_t k = 1; k < count; ++k) {
        cost[k].assign(passes[k].size(), std::numeric_limits<double>::infinity());
        from[k].assign(passes[k].size(), 0);
        for (std::size_t c = 0; c < passes[k].size(); ++c) {
            for (std::size_t b = 0; b < passes[k - 1].size(); ++b) {
                const double total = cost[k - 1][b]
                    + travel(static_cast<double>(passes[k - 1][b]), static_cast<double>(passes[k][c]));
                if (total < cost[k][c]) {
                    cost[k][c] = total;
                    from[k][c] = b;
                }
            }
        }
    }
    std::vector<std::size_t> places(count);
    auto chosen = static_cast<std::size_t>(std::min_element(cost[count - 1].begin(), cost[count - 1].end())
                                           - cost[count - 1].begin());
    for (std::size_t k = count; k-- > 0;) {
        places[k] = passes[k][chosen];
        if (k > 0)
            chosen = from[k][chosen];
    }
    return places;
}

}  // namespace fit::detail
