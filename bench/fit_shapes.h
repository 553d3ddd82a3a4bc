// The hard shapes the fit's benchmarks share: cusps, crossings, sharp corners, open arcs and
// straight runs, each as a designer would give it.
#pragma once

#include "fit/target_points.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

// Hard shapes of the path-synthesis literature's kinds, each as a designer would give it: cusps,
// crossings, sharp corners, open arcs and straight runs.
inline std::vector<std::pair<const char*, fit::TargetPoints>> hardShapes()
{
    using C = std::complex<double>;
    std::vector<std::pair<const char*, fit::TargetPoints>> shapes;
    const auto add = [&](const char* name, int count, bool closed, auto shape) {
        fit::TargetPoints targets;
        for (int k = 0; k < count; ++k) {
            const double t = closed ? 2 * std::numbers::pi * k / count : static_cast<double>(k) / (count - 1);
            const C z = shape(t);
            targets.points.push_back({z.real(), z.imag()});
        }
        shapes.emplace_back(name, targets);
    };
    // A closed polygon through its corners, the points spread evenly over its sides.
    const auto polygon = [](std::vector<C> corners) {
        return [corners](double t) {
            const double u = t / (2 * std::numbers::pi) * static_cast<double>(corners.size());
            const auto side = std::min(static_cast<std::size_t>(u), corners.size() - 1);
            const double f = u - static_cast<double>(side);
            return corners[side] + f * (corners[(side + 1) % corners.size()] - corners[side]);
        };
    };
    add("deltoid, three cusps", 30, true,
        [](double t) { return 2.0 * std::polar(1.0, t) + std::polar(1.0, -2 * t); });
    add("astroid, four cusps", 32, true,
        [](double t) { return C(std::pow(std::cos(t), 3), std::pow(std::sin(t), 3)); });
    add("figure-eight", 30, true, [](double t) { return C(std::sin(t), 0.5 * std::sin(2 * t)); });
    add("limacon, inner loop", 30, true, [](double t) { return (0.5 + std::cos(t)) * std::polar(1.0, t); });
    add("heart", 30, true, [](double t) {
        return C(16 * std::pow(std::sin(t), 3), 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t));
    });
    add("triangle, sharp corners", 30, true, polygon({C(0, 0), C(4, 0), C(1, 3)}));
    add("square", 32, true, polygon({C(0, 0), C(2, 0), C(2, 2), C(0, 2)}));
    add("D: a straight run and an arc", 30, true, [](double t) {
        return t < std::numbers::pi ? C(0, 1 - 2 * t / std::numbers::pi)
                                    : std::polar(1.0, t - 1.5 * std::numbers::pi);
    });
    add("open arc", 20, false, [](double t) { return C(t, 0.4 * std::sin(std::numbers::pi * t)); });
    add("open S-curve", 24, false, [](double t) { return C(t, 0.25 * std::sin(2 * std::numbers::pi * t)); });
    add("crescent", 30, true, [](double t) {
        return C(std::cos(t), 0.5 * std::sin(t) + 0.45 * std::sin(t) * std::cos(t) * std::cos(t));
    });
    return shapes;
}
