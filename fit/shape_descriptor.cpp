// Elliptic Fourier descriptors in complex form. A harmonic pair (Z_n, Z_-n) is the ellipse of
// harmonic n; moving the start by tau turns Z_n by n tau, turning the curve by phi turns every
// Z_n by phi, running it backwards swaps Z_n and Z_-n.
#include "fit/shape_descriptor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace fit {

namespace {

using Complex = std::complex<double>;

// A trace of more points than this is averaged down to this many runs before its descriptor: the
// first harmonics need no more, and noise left in would lengthen the arc the series runs over.
constexpr std::size_t MaxDescriptorPoints = 200;
// An arc is open when the gap from its last point back to the first exceeds this many mean steps.
constexpr double OpenGapSteps = 3;
constexpr float MaxDescriptorValue = 1000;

struct Coefficients {
    Complex centre;
    // positive[n] = Z_n, negative[n] = Z_-n, n = 1 to DescriptorHarmonics (index 0 unused).
    std::array<Complex, DescriptorHarmonics + 1> positive{}, negative{};
};

// The Fourier coefficients of the closed polyline over its arc length, in closed form: on each
// segment z' is constant, so integrating by parts twice leaves a sum over the vertices. Exact for
// the polyline, so no resampling step decides the result, and it costs one sine and cosine per
// vertex and a few products per harmonic: a transform library would compute every harmonic of a
// resampled curve where six are wanted.
bool coefficientsOf(const std::vector<Complex>& z, Coefficients& out)
{
    const std::size_t n = z.size();
    if (n < 2)
        return false;
    double length = 0;
    std::vector<double> t(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        length += std::abs(z[(k + 1) % n] - z[k]);
        t[k + 1] = length;
    }
    if (!(length > 0) || !std::isfinite(length))
        return false;
    const double omega = 2 * std::numbers::pi / length;
    Complex centre = 0;
    std::array<Complex, DescriptorHarmonics + 1> sumPos{}, sumNeg{};
    // e^(-i omega n t) at the segment's start, for every n, kept from the previous segment.
    std::array<Complex, DescriptorHarmonics + 1> previous{};
    previous.fill(Complex(1, 0));
    for (std::size_t k = 0; k < n; ++k) {
        const Complex from = z[k], to = z[(k + 1) % n];
        const double dt = t[k + 1] - t[k];
        const Complex unit = std::polar(1.0, -omega * t[k + 1]);
        Complex power = 1;
        std::array<Complex, DescriptorHarmonics + 1> current{};
        for (int h = 1; h <= DescriptorHarmonics; ++h) {
            power *= unit;
            current[static_cast<std::size_t>(h)] = power;
        }
        if (dt > 0) {
            centre += dt * (from + to) / 2.0;
            const Complex slope = (to - from) / dt;
            for (std::size_t h = 1; h <= DescriptorHarmonics; ++h) {
                sumPos[h] += slope * (current[h] - previous[h]);
                sumNeg[h] += slope * (std::conj(current[h]) - std::conj(previous[h]));
            }
        }
        previous = current;
    }
    out.centre = centre / length;
    for (std::size_t h = 1; h <= DescriptorHarmonics; ++h) {
        const double factor = length / (4 * std::numbers::pi * std::numbers::pi * double(h * h));
        out.positive[h] = factor * sumPos[h];
        out.negative[h] = factor * sumNeg[h];
    }
    return true;
}

ShapeDescriptor descriptorOf(const std::vector<Complex>& z)
{
    ShapeDescriptor d;
    Coefficients c;
    if (!coefficientsOf(z, c))
        return d;
    const double major = std::abs(c.positive[1]) + std::abs(c.negative[1]);
    if (!(major > 0) || !std::isfinite(major))
        return d;
    // Rotation and start that make Z_1 and Z_-1 both real and positive: the first ellipse's major
    // axis on x, the start at its end. Adding half a turn to both gives the same first harmonic
    // (halfTurnReading).
    const double a1 = std::arg(c.positive[1]), am1 = std::arg(c.negative[1]);
    d.rotation = -(a1 + am1) / 2;
    d.phase = -(a1 - am1) / 2;
    d.scale = major;
    d.centreX = c.centre.real();
    d.centreY = c.centre.imag();
    std::size_t v = 0;
    d.values[v++] = static_cast<float>(std::abs(c.negative[1]) / major);
    for (int h = 2; h <= DescriptorHarmonics; ++h) {
        const auto index = static_cast<std::size_t>(h);
        const Complex pos = c.positive[index] * std::polar(1.0, d.rotation + h * d.phase) / major;
        const Complex neg = c.negative[index] * std::polar(1.0, d.rotation - h * d.phase) / major;
        d.values[v++] = static_cast<float>(pos.real());
        d.values[v++] = static_cast<float>(pos.imag());
        d.values[v++] = static_cast<float>(neg.real());
        d.values[v++] = static_cast<float>(neg.imag());
    }
    // A first harmonic that is a tiny share of the curve (a shape of two-fold symmetry) fixes
    // no frame: its values would be huge and mean nothing.
    d.valid = true;
    for (float value : d.values)
        d.valid = d.valid && std::isfinite(value) && std::abs(value) <= MaxDescriptorValue;
    return d;
}

// Runs of neighbouring points averaged, at most MaxDescriptorPoints of them.
std::vector<Complex> averagedDown(const std::vector<TargetPoint>& points)
{
    const std::size_t count = points.size();
    std::vector<Complex> z;
    if (count <= MaxDescriptorPoints) {
        for (const TargetPoint& p : points)
            z.emplace_back(p.x, p.y);
        return z;
    }
    for (std::size_t run = 0; run < MaxDescriptorPoints; ++run) {
        const std::size_t first = run * count / MaxDescriptorPoints;
        const std::size_t end = (run + 1) * count / MaxDescriptorPoints;
        Complex sum = 0;
        for (std::size_t k = first; k < end; ++k)
            sum += Complex(points[k].x, points[k].y);
        z.push_back(sum / static_cast<double>(end - first));
    }
    return z;
}

}  // namespace

ShapeDescriptor closedCurveDescriptor(const std::vector<TargetPoint>& curve)
{
    std::vector<Complex> z;
    z.reserve(curve.size());
    for (const TargetPoint& p : curve)
        z.emplace_back(p.x, p.y);
    return descriptorOf(z);
}

DescriptorValues halfTurnReading(const DescriptorValues& values)
{
    // Half a turn more of both rotation and start turns harmonic n by (n + 1) half turns: the
    // even harmonics change sign.
    DescriptorValues other = values;
    for (int h = 2; h <= DescriptorHarmonics; h += 2) {
        for (int k = 0; k < 4; ++k)
            other[static_cast<std::size_t>(1 + 4 * (h - 2) + k)] *= -1;
    }
    return other;
}

ShapeDescriptor turnedReading(const ShapeDescriptor& shape, double delta)
{
    ShapeDescriptor turned = shape;
    turned.rotation = shape.rotation - delta / 2;
    turned.phase = shape.phase + delta / 2;
    // Harmonic n's coefficient turns by the rotation plus n times the start: by delta (n - 1) / 2
    // for n, by -delta (n + 1) / 2 for -n.
    for (int h = 2; h <= DescriptorHarmonics; ++h) {
        const auto at = static_cast<std::size_t>(1 + 4 * (h - 2));
        const Complex pos
            = Complex(shape.values[at], shape.values[at + 1]) * std::polar(1.0, delta * (h - 1) / 2);
        const Complex neg
            = Complex(shape.values[at + 2], shape.values[at + 3]) * std::polar(1.0, -delta * (h + 1) / 2);
        turned.values[at] = static_cast<float>(pos.real());
        turned.values[at + 1] = static_cast<float>(pos.imag());
        turned.values[at + 2] = static_cast<float>(neg.real());
        turned.values[at + 3] = static_cast<float>(neg.imag());
    }
    return turned;
}

bool targetIsOpen(const std::vector<TargetPoint>& points)
{
    if (points.size() < 3)
        return false;
    double steps = 0;
    for (std::size_t k = 1; k < points.size(); ++k)
        steps += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
    const double mean = steps / static_cast<double>(points.size() - 1);
    const double gap = std::hypot(points.back().x - points.front().x, points.back().y - points.front().y);
    return gap > OpenGapSteps * mean;
}

ShapeDescriptor targetDescriptor(const std::vector<TargetPoint>& points, bool backwards)
{
    std::vector<Complex> z = averagedDown(points);
    if (backwards)
        std::reverse(z.begin(), z.end());
    if (targetIsOpen(points) && z.size() > 2) {
        // Out and back: the way back leaves out both ends, which the way out already has.
        const std::size_t out = z.size();
        for (std::size_t k = out - 2; k > 0; --k)
            z.push_back(z[k]);
    }
    return descriptorOf(z);
}

double descriptorDistance2(const DescriptorValues& p, const DescriptorValues& q)
{
    double sum = 0;
    for (std::size_t k = 0; k < p.size(); ++k)
        sum += (double(p[k]) - q[k]) * (double(p[k]) - q[k]);
    return sum;
}

}  // namespace fit
