// The Kinematics window: three Qt Charts plots of the model's kinematics against the crank angle
// as the sweep turned it, redrawn only when a sweep changes the rows; between sweeps only the
// markers move, so the animation's frames cost the same with the window open.
#include "animation/kinematics_window.h"

#include "files/kinematics_csv.h"
#include "platform/page.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Limit positions of one sweep fall on a few crank angles; a pathological linkage that turns back
// on every row still gets only this many marks, so a reload stays quick.
constexpr std::size_t MaxLimitMarks = 32;
const QColor LimitColour(110, 110, 110);
const QColor PoorBandColour(255, 160, 0, 60);

QLineSeries* verticalLine(double x, double bottom, double top, const QPen& pen)
{
    auto* line = new QLineSeries;
    line->append(x, bottom);
    line->append(x, top);
    line->setPen(pen);
    return line;
}

void hideFromLegend(QChart* chart, QAbstractSeries* series)
{
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

// A band across the whole plot between two values, drawn under the data.
QAreaSeries* band(double left, double right, double low, double high)
{
    auto* upper = new QLineSeries;
    upper->append(left, high);
    upper->append(right, high);
    auto* lower = new QLineSeries;
    lower->append(left, low);
    lower->append(right, low);
    auto* area = new QAreaSeries(upper, lower);
    upper->setParent(area);
    lower->setParent(area);
    area->setBrush(PoorBandColour);
    area->setPen(Qt::NoPen);
    return area;
}

QString number(double value) { return QString::number(value, 'g', 4); }

double couplerSpeed(const RowKinematics& row)
{
    return std::hypot(row.vx[CouplerPointSlot], row.vy[CouplerPointSlot]);
}

double couplerAcceleration(const RowKinematics& row)
{
    return std::hypot(row.ax[CouplerPointSlot], row.ay[CouplerPointSlot]);
}

}  // namespace

KinematicsWindow::KinematicsWindow(const LinkageModel& model, QWidget* page)
    : CrankAngleWindow(KinematicsWindowTitle, page), model_(model)
{
    speed_ = makeCrankAnglePlot(CouplerSpeedTitle, this, [this] { placeMarkers(); });
    acceleration_ = makeCrankAnglePlot(CouplerAccelerationTitle, this, [this] { placeMarkers(); });
    transmission_ = makeCrankAnglePlot(TransmissionAnglesTitle, this, [this] { placeMarkers(); });
    setPlots({&speed_, &acceleration_, &transmission_});
    auto* exportButton = new QPushButton(QStringLiteral("Export CSV..."), this);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The file holds what the window shows, and that is the page's rows.
        follow();
        exportCsv(QStringLiteral("Export kinematics"), [this] { return kinematicsCsv(model_, kinematics_); });
    });

    auto* layout = new QVBoxLayout(this);
    for (CrankAnglePlot* plot : {&speed_, &acceleration_, &transmission_})
        layout->addWidget(plot->view, 1);
    layout->addWidget(exportButton, 0, Qt::AlignRight);
    resize(560, 760);

    follow();
}

void KinematicsWindow::follow()
{
    // Rows change only by a sweep, and each sweep counts itself: a re-sweep at another step
    // size, the first sweep of another linkage after Back and Submit, a re-sweep that took the
    // other branches with the same row count.
    if (drawnSweep_.changed(model_))
        reload();
    moveMarkers(model_);
}

void KinematicsWindow::reload()
{
    kinematics_ = analyseKinematics(model_);
    readRowAngles(model_, kinematics_.rows.size());
    // Per radian of crank angle: a crank turning at 1 rad/s.
    plotMagnitude(speed_, couplerSpeed, QStringLiteral("|v8|"));
    plotMagnitude(acceleration_, couplerAcceleration, QStringLiteral("|a8|"));
    plotTransmission();
    placeMarkers();
}

void KinematicsWindow::plotMagnitude(CrankAnglePlot& plot, double (*magnitude)(const RowKinematics&),
                                     const QString& unit)
{
    plot.chart->removeAllSeries();
    plot.data = nullptr;
    QList<QPointF> points;
    std::vector<double> magnitudes;
    points.reserve(static_cast<qsizetype>(kinematics_.rows.size()));
    magnitudes.reserve(kinematics_.rows.size());
    for (std::size_t row = 0; row < kinematics_.rows.size(); ++row) {
        const double value = magnitude(kinematics_.rows[row]);
        // A row at a limit position has no value; the line bridges it.
        if (std::isfinite(value)) {
            points.append(QPointF(rowAnglesDeg()[row], value));
            magnitudes.push_back(value);
        }
    }
    const AxisTop top = robustAxisTop(std::move(magnitudes));
    setAngleRangeOf(plot);
    plot.y->setRange(0, top.top);
    plot.y->applyNiceNumbers();
    plot.y->setTitleText(unit);
    // Near a limit position the values grow without bound: the plot shows the bulk and says where
    // it cut the rest off, under the plot where a long line fits.
    plot.x->setTitleText(top.clipped
                             ? QStringLiteral("crank angle (degrees); %1 clipped at %2 (%3 \u00d7 98th pct)")
                                   .arg(unit, number(top.top), number(ClipMargin))
                             : QStringLiteral("crank angle (degrees)"));

    auto* series = new QLineSeries;
    series->replace(points);
    series->setPen(QPen(QColor(0, 0, 255), 1.5));
    plot.chart->addSeries(series);
    plot.data = series;
    series->attachAxis(plot.x);
    series->attachAxis(plot.y);
    addLimitMarks(plot, plot.y->min(), plot.y->max());
}

void KinematicsWindow::plotTransmission()
{
    CrankAnglePlot& plot = transmission_;
    plot.chart->removeAllSeries();
    plot.data = nullptr;
    setAngleRangeOf(plot);
    plot.y->setRange(0, 180);
    plot.y->setTickCount(5);
    plot.y->setTitleText(QStringLiteral("degrees"));
    const double left = plot.x->min(), right = plot.x->max();
    QAreaSeries* below = band(left, right, 0, PoorTransmissionBelowDeg);
    QAreaSeries* above = band(left, right, PoorTransmissionAboveDeg, 180);
    below->setName(QStringLiteral("poor: below %1 or above %2")
                       .arg(number(PoorTransmissionBelowDeg), number(PoorTransmissionAboveDeg)));
    for (QAreaSeries* area : {below, above}) {
        plot.chart->addSeries(area);
        area->attachAxis(plot.x);
        area->attachAxis(plot.y);
    }
    // One entry for both bands.
    hideFromLegend(plot.chart, above);
    const struct {
        const char* name;
        double RowKinematics::*value;
        QColor colour;
    } angles[] = {{"mu3 (joint 3)", &RowKinematics::mu3Deg, QColor(0, 0, 255)},
                  {"mu6 (joint 6)", &RowKinematics::mu6Deg, QColor(0, 140, 0)}};
    for (const auto& angle : angles) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(kinematics_.rows.size()));
        for (std::size_t row = 0; row < kinematics_.rows.size(); ++row) {
            const double value = kinematics_.rows[row].*angle.value;
            if (std::isfinite(value))
                points.append(QPointF(rowAnglesDeg()[row], value));
        }
        auto* series = new QLineSeries;
        series->setName(QString::fromLatin1(angle.name));
        series->replace(points);
        series->setPen(QPen(angle.colour, 1.5));
        plot.chart->addSeries(series);
        series->attachAxis(plot.x);
        series->attachAxis(plot.y);
        plot.data = series;
    }
    plot.chart->legend()->show();
    // Below the plot, so that its crank angles line up with the plots above.
    plot.chart->legend()->setAlignment(Qt::AlignBottom);
    addLimitMarks(plot, 0, 180);
}

void KinematicsWindow::addLimitMarks(CrankAnglePlot& plot, double bottom, double top)
{
    std::vector<double> angles;
    for (int row : kinematics_.summary.limitRows) {
        const double angle = rowAnglesDeg()[static_cast<std::size_t>(row)];
        if (std::find(angles.begin(), angles.end(), angle) == angles.end() && angles.size() < MaxLimitMarks)
            angles.push_back(angle);
    }
    QPen limitPen(LimitColour, 1, Qt::DashLine);
    for (double angle : angles) {
        QLineSeries* line = verticalLine(angle, bottom, top, limitPen);
        line->setName(QStringLiteral("limit position"));
        plot.chart->addSeries(line);
        line->attachAxis(plot.x);
        line->attachAxis(plot.y);
        hideFromLegend(plot.chart, line);
    }
}

namespace {

void openKinematicsWindow(platform::Page& page, const LinkageModel& model)
{
    openWindow<KinematicsWindow>(
        page, [&] { return new KinematicsWindow(model, &page); }, [&]() -> const QWidget& { return page; });
}

}  // namespace

void addKinematicsItem(platform::Page& page, ProcessRecords& records)
{
    if (!page.systemMenu())
        return;
    const LinkageModel& model = records.model;
    addWindowItem(page, QStringLiteral("&Kinematics..."), records.kinematicsWindowOpen,
                  [&page, &model] { openKinematicsWindow(page, model); });
}

void followKinematicsWindow(platform::Page& page) { followWindow<KinematicsWindow>(page); }

void closeKinematicsWindow(platform::Page& page, ProcessRecords& records)
{
    records.kinematicsWindowOpen = closeWindow<KinematicsWindow>(page);
}
