// The shape of a curve as a short vector: the first harmonics of its Fourier series over arc
// length, with its position, rotation, scale and starting point taken out, so that two curves of
// one shape give nearly one vector wherever they lie and wherever they start. The atlas keys its
// linkages by it, and a target's points are looked up by it. Standard C++ only.
#pragma once

#include "fit/target_points.h"

#include <array>
#include <vector>

namespace fit {

// Harmonics kept. The first few hold the shape a start needs (the polish finds the rest); each
// harmonic more is four more dimensions for the nearest-neighbour search, which slows sharply as
// dimensions grow.
inline constexpr int DescriptorHarmonics = 6;
// The first harmonic's ellipse leaves one number once normalised (its minor axis share); each
// later harmonic n leaves four (the coefficients of n and -n).
inline constexpr int DescriptorSize = 1 + 4 * (DescriptorHarmonics - 1);

using DescriptorValues = std::array<float, DescriptorSize>;

// A curve's descriptor and what normalising it took out: with z the curve as a complex number
// and t its arc length as an angle (0 to 2 pi round the whole curve),
//   normalised(t) = e^(i rotation) (z(t + phase) - centre) / scale.
// Two curves with near descriptors map onto each other by their centres, rotations and scales.
struct ShapeDescriptor {
    DescriptorValues values{};
    double centreX = 0, centreY = 0;
    double rotation = 0;  // radians
    double scale = 0;     // the first harmonic's semi-major axis
    double phase = 0;     // radians of arc length
    bool valid = false;   // false for a curve of no length or with no first harmonic
};

// Of a closed polyline (the last point joined to the first), parametrised by its arc length.
ShapeDescriptor closedCurveDescriptor(const std::vector<TargetPoint>& curve);

// The same descriptor read from the other end of the first ellipse's major axis: the starting
// point is fixed only up to half a turn of the first harmonic, so a lookup asks with both.
DescriptorValues halfTurnReading(const DescriptorValues& values);

// The same descriptor read in a frame turned from its own: the first ellipse's minor axis share
// and scale kept, its rotation less delta / 2 and its start delta / 2 later, each later harmonic
// turned to match. A first ellipse that is nearly a circle (a shape of three- or four-fold
// symmetry has a circle) fixes its frame by round-off, so a lookup reads such a shape in many
// frames. A turn of 2 pi is halfTurnReading, of 4 pi none.
ShapeDescriptor turnedReading(const ShapeDescriptor& shape, double delta);

// Whether points stand for an open arc rather than a closed curve: the gap from the last point
// back to the first is several times the mean step along them.
bool targetIsOpen(const std::vector<TargetPoint>& points);

// The descriptor a lookup asks with, of the points taken in the order given or backwards. A trace
// of many points is first averaged down (noise would otherwise lengthen its arc); an open arc is
// traced out and back, a closed curve of twice its length, which reads the same from either end.
ShapeDescriptor targetDescriptor(const std::vector<TargetPoint>& points, bool backwards);

// The squared distance between two descriptors.
double descriptorDistance2(const DescriptorValues& p, const DescriptorValues& q);

}  // namespace fit
