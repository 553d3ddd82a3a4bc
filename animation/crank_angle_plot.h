// A Qt Charts plot of figures over the crank angle with a marker at the row the page shows, as the
// Kinematics and Forces windows draw them, and where such a window opens.
#pragma once

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <QWidget>

#include <functional>
#include <vector>

struct CrankAnglePlot {
    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QValueAxis* x = nullptr;
    QValueAxis* y = nullptr;
    QWidget* marker = nullptr;
    // The series whose axes place the marker (the first one added may be a band).
    QLineSeries* data = nullptr;
};

// A plot titled `title` in `window`, its legend hidden, its marker hidden until placed;
// `markersMoved` runs whenever the chart lays out its plot area again, so the markers follow it.
CrankAnglePlot makeCrankAnglePlot(const char* title, QWidget* window, std::function<void()> markersMoved);

// Crank angles on ticks every 30 degrees (60 over a wide span), the range widened to whole ticks.
void setAngleRange(QValueAxis& axis, double lowest, double highest);

// The marker at `angleDeg` over the whole height of the plot; hidden at NaN or before any data.
void placeMarker(CrankAnglePlot& plot, double angleDeg);

// The top of a value axis that a few huge values near a limit position cannot flatten: the
// largest finite value with a little headroom, unless it lies beyond ClipMargin times the 98th
// percentile, which is then the top and the plot says so.
inline constexpr double ClipPercentile = 0.98;
inline constexpr double ClipMargin = 1.5;
struct AxisTop {
    double top;
    bool clipped;
};
AxisTop robustAxisTop(std::vector<double> values);

// Beside `anchor`'s right edge, kept on its screen.
void placeBeside(QWidget& window, const QWidget& anchor);
