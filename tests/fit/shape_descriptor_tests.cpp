// The shape descriptor: one shape gives one descriptor however it is placed, turned, sized,
// started or run, and another shape gives another.
#include "fit/shape_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

namespace {

using fit::TargetPoint;

// A lopsided closed curve with no symmetry, sampled unevenly along its parameter so that the
// samples are not evenly spaced by arc length either.
std::vector<TargetPoint> lopsided(int count)
{
    std::vector<TargetPoint> curve;
    for (int k = 0; k < count; ++k) {
        const double u = 2 * std::numbers::pi * k / count;
        const double t = u + 0.3 * std::sin(u);
        const std::complex<double> z = std::polar(1.0, t) + 0.35 * std::polar(1.0, -2 * t)
            + std::complex<double>(0, 0.15) * std::polar(1.0, 3 * t);
        curve.push_back({z.real(), z.imag()});
    }
    return curve;
}

// A figure-eight: the other shape.
std::vector<TargetPoint> figureEight(int count)
{
    std::vector<TargetPoint> curve;
    for (int k = 0; k < count; ++k) {
        const double t = 2 * std::numbers::pi * k / count;
        curve.push_back({std::sin(t), 0.5 * std::sin(2 * t)});
    }
    return curve;
}

std::vector<TargetPoint> moved(std::vector<TargetPoint> curve, double angle, double scale, double dx,
                               double dy)
{
    for (TargetPoint& p : curve) {
        const double x = p.x, y = p.y;
        p.x = scale * (std::cos(angle) * x - std::sin(angle) * y) + dx;
        p.y = scale * (std::sin(angle) * x + std::cos(angle) * y) + dy;
    }
    return curve;
}

// The distance between two descriptors of one shape, whichever end of the first ellipse each was
// read from.
double shapeDistance(const fit::DescriptorValues& p, const fit::DescriptorValues& q)
{
    return std::sqrt(
        std::min(fit::descriptorDistance2(p, q), fit::descriptorDistance2(p, fit::halfTurnReading(q))));
}

TEST(ShapeDescriptor, OneShapeOneDescriptorHoweverPlacedStartedOrRun)
{
    const std::vector<TargetPoint> base = lopsided(150);
    const fit::ShapeDescriptor reference = fit::targetDescriptor(base, false);
    ASSERT_TRUE(reference.valid);
    struct Case {
        const char* what;
        std::vector<TargetPoint> points;
        bool backwards;
    };
    std::vector<TargetPoint> startedElsewhere = base;
    std::rotate(startedElsewhere.begin(), startedElsewhere.begin() + 37, startedElsewhere.end());
    std::vector<TargetPoint> runBackwards = moved(startedElsewhere, 2.5, 0.01, 100, 3);
    std::reverse(runBackwards.begin(), runBackwards.end());
    const Case cases[] = {
        {"moved", moved(base, 0, 1, 40, -12), false},
        {"turned", moved(base, 1.1, 1, 0, 0), false},
        {"scaled", moved(base, 0, 1e4, 0, 0), false},
        {"started elsewhere", startedElsewhere, false},
        {"all at once and run backwards, asked backwards", runBackwards, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fit::ShapeDescriptor d = fit::targetDescriptor(c.points, c.backwards);
        ASSERT_TRUE(d.valid);
        EXPECT_LT(shapeDistance(d.values, reference.values), 1e-5);
    }
    // Asked forwards, the backwards run is the other direction of travel: another descriptor.
    EXPECT_GT(shapeDistance(fit::targetDescriptor(runBackwards, false).values, reference.values), 0.1);
    // Another shape is far in every reading.
    EXPECT_GT(shapeDistance(fit::targetDescriptor(figureEight(150), false).values, reference.values), 0.1);
    EXPECT_GT(shapeDistance(fit::targetDescriptor(figureEight(150), true).values, reference.values), 0.1);
}

TEST(ShapeDescriptor, NormalisationMapsTheCurveOntoItsDescriptorsFrame)
{
    // What a lookup relies on: a shape placed twice maps from one place onto the other by the
    // centres, the rotations and the scales the two descriptors took out.
    const std::vector<TargetPoint> base = lopsided(120);
    const std::vector<TargetPoint> other = moved(base, -0.7, 3, 5, 8);
    const fit::ShapeDescriptor p = fit::closedCurveDescriptor(base);
    const fit::ShapeDescriptor q = fit::closedCurveDescriptor(other);
    const std::complex<double> factor = (q.scale / p.scale) * std::polar(1.0, p.rotation - q.rotation);
    const bool halfTurn = fit::descriptorDistance2(p.values, q.values) > 1e-10;
    for (std::size_t k = 0; k < base.size(); ++k) {
        const std::complex<double> z = std::complex<double>(q.centreX, q.centreY)
            + (halfTurn ? -factor : factor)
                * std::complex<double>(base[k].x - p.centreX, base[k].y - p.centreY);
        EXPECT_NEAR(z.real(), other[k].x, 1e-9);
        EXPECT_NEAR(z.imag(), other[k].y, 1e-9);
    }
}

TEST(ShapeDescriptor, AnOpenArcReadsTheSameFromEitherEnd)
{
    std::vector<TargetPoint> arc;
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        arc.push_back({t, t * t * (1 - 0.6 * t)});
    }
    ASSERT_TRUE(fit::targetIsOpen(arc));
    EXPECT_FALSE(fit::targetIsOpen(lopsided(30)));
    const fit::ShapeDescriptor forwards = fit::targetDescriptor(arc, false);
    const fit::ShapeDescriptor backwards = fit::targetDescriptor(arc, true);
    ASSERT_TRUE(forwards.valid);
    EXPECT_LT(shapeDistance(forwards.values, backwards.values), 1e-5);
}

TEST(ShapeDescriptor, CurvesWithNoShapeHaveNoDescriptor)
{
    EXPECT_FALSE(fit::closedCurveDescriptor({}).valid);
    EXPECT_FALSE(fit::closedCurveDescriptor({{1, 1}, {1, 1}, {1, 1}}).valid);
    EXPECT_FALSE(fit::closedCurveDescriptor({{0, 0}, {std::nan(""), 1}, {2, 0}}).valid);
}

}  // namespace
