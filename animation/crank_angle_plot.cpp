// The plots of the Kinematics and Forces windows: one layout, one marker, one place to open.
#include "animation/crank_angle_plot.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MarkerWidth = 2;
const QColor MarkerColour(220, 0, 0);

}  // namespace

CrankAnglePlot makeCrankAnglePlot(const char* title, QWidget* window, std::function<void()> markersMoved)
{
    CrankAnglePlot plot;
    plot.chart = new QChart;
    plot.chart->setTitle(QString::fromLatin1(title));
    plot.chart->legend()->hide();
    plot.chart->setMargins(QMargins(4, 4, 4, 4));
    plot.x = new QValueAxis;
    plot.x->setTitleText(QStringLiteral("crank angle (degrees)"));
    plot.x->setLabelFormat(QStringLiteral("%g"));
    plot.y = new QValueAxis;
    plot.y->setLabelFormat(QStringLiteral("%g"));
    plot.chart->addAxis(plot.x, Qt::AlignBottom);
    plot.chart->addAxis(plot.y, Qt::AlignLeft);
    plot.view = new QChartView(plot.chart, window);
    plot.view->setRenderHint(QPainter::Antialiasing);
    // A reload changes the axes' labels and the bands after the chart lays itself out again, and
    // the view's least update leaves the old labels on screen beside the new ones until the
    // window is exposed again: the scene's changes repaint the whole plot. The marker is a widget
    // of its own, so its moves still repaint only its strips.
    plot.view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    plot.view->setAccessibleName(QString::fromLatin1(title));
    plot.view->setMinimumHeight(180);
    // The marker is a thin widget over the plot rather than a series: moving it repaints two
    // strips of the plot, where a series would redraw the whole chart on every frame.
    plot.marker = new QWidget(plot.view->viewport());
    plot.marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    plot.marker->setAutoFillBackground(true);
    QPalette palette = plot.marker->palette();
    palette.setColor(QPalette::Window, MarkerColour);
    plot.marker->setPalette(palette);
    plot.marker->hide();
    QObject::connect(plot.chart, &QChart::plotAreaChanged, window, std::move(markersMoved));
    return plot;
}

// A crank direction comes through atan2 and may lie a rounding past a whole tick (a limit at 90
// degrees as 90.00000000000001); the slack keeps that hair from adding a tick or a wider spacing.
void setAngleRange(QValueAxis& axis, double lowest, double highest)
{
    constexpr double Slack = 1e-9;
    const double interval = highest - lowest > 240 + Slack ? 60 : 30;
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(interval);
    axis.setRange(std::floor(lowest / interval + Slack) * interval,
                  std::ceil(highest / interval - Slack) * interval);
}

void placeMarker(CrankAnglePlot& plot, double angleDeg)
{
    if (std::isnan(angleDeg) || !plot.data) {
        plot.marker->hide();
        return;
    }
    const auto place = [&plot, angleDeg](double value) {
        return plot.view->mapFromScene(
            plot.chart->mapToScene(plot.chart->mapToPosition(QPointF(angleDeg, value), plot.data)));
    };
    const QPoint top = place(plot.y->max());
    const QPoint bottom = place(plot.y->min());
    plot.marker->setGeometry(top.x() - MarkerWidth / 2, top.y(), MarkerWidth,
                             std::max(1, bottom.y() - top.y()));
    plot.marker->show();
}

void placeBeside(QWidget& window, const QWidget& anchor)
{
    const QRect frame = anchor.frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = anchor.screen()) {
        const QRect available = screen->availableGeometry();
        at.setX(std::max(available.left(), std::min(at.x(), available.right() - window.width())));
        at.setY(std::max(available.top(), std::min(at.y(), available.bottom() - window.height())));
    }
    window.move(at);
}

AxisTop robustAxisTop(std::vector<double> values)
{
    std::erase_if(values, [](double value) { return !std::isfinite(value); });
    if (values.empty())
        return {1, false};
    std::sort(values.begin(), values.end());
    const double largest = values.back();
    const auto at = static_cast<std::size_t>(ClipPercentile * static_cast<double>(values.size() - 1));
    const double bound = values[at] * ClipMargin;
    if (largest > bound && bound > 0)
        return {bound, true};
    return {largest > 0 ? largest * 1.05 : 1, false};
}
