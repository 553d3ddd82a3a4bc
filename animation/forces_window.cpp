// The Forces window: two Qt Charts plots of the forces against the crank angle as the sweep turned
// it, computed again only when a sweep or a field changes them; between sweeps only the markers
// move, so the animation's frames cost the same with the window open.
#include "animation/forces_window.h"

#include "animation/force_arrows.h"
#include "animation/kinematics_window.h"
#include "files/forces_csv.h"
#include "model/crank_angle.h"
#include "platform/page.h"

#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// Colours go by rank, not by joint number: the joint with the largest peak takes the first one, so
// a joint can change colour when new inputs reorder the peaks.
const QColor JointColours[PlottedJointCount] = {QColor(200, 0, 0), QColor(0, 120, 0), QColor(0, 0, 220)};

// Four significant digits, with an exponent for large values: 12345.6 reads "1.235e+04". NaN and
// the infinities read "-".
QString figure(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 4) : QStringLiteral("-");
}

// Joints 1 to 7 in the order of their peak forces, largest first; equal peaks in joint order.
std::vector<int> jointsByPeak(const std::vector<RowForces>& rows)
{
    // Peaks start at 0 and take in finite forces alone, so an infinite force at one row cannot put
    // its joint first, and a joint without any finite force counts as 0. With no rows all peaks
    // tie and the order is simply 1, 2, 3 and so on.
    std::array<double, ForceJointCount> peaks{};
    for (const RowForces& row : rows) {
        for (int joint = 1; joint <= ForceJointCount; ++joint) {
            const double force = jointForce(row, joint);
            auto& peak = peaks[static_cast<std::size_t>(joint - 1)];
            if (std::isfinite(force))
                peak = std::max(peak, force);
        }
    }
    std::vector<int> order(ForceJointCount);
    std::iota(order.begin(), order.end(), 1);
    // The strict comparison and the stable sort together keep ties in joint order: peaks of 5, 9
    // and 9 for joints 1, 2 and 3 give 2, 3, 1.
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
        return peaks[static_cast<std::size_t>(p - 1)] > peaks[static_cast<std::size_t>(q - 1)];
    });
    return order;
}

}  // namespace

ForcesWindow::ForcesWindow(ProcessRecords& records, QWidget* page)
    : CrankAngleWindow(ForcesWindowTitle, page), records_(records)
{
    auto* fields = new QFormLayout;
    // Each entry ties a label and a range to a member of ForceInputs; the pointer to member lets
    // makeField read and write any of them with the same code.
    const struct {
        const char* name;
        double lowest, highest;
        double ForceInputs::*value;
    } inputs[] = {{"Density (kg/m)", 0, 1e6, &ForceInputs::density},
                  {"Length unit (m)", 1e-9, 1e3, &ForceInputs::lengthUnit},
                  {"Crank speed (rpm)", 0, 1e5, &ForceInputs::rpm},
                  {"Gravity along -y (m/s\u00b2)", -1e3, 1e3, &ForceInputs::gravity},
                  {"Load at joint 8, x (N)", -1e12, 1e12, &ForceInputs::loadX},
                  {"Load at joint 8, y (N)", -1e12, 1e12, &ForceInputs::loadY}};
    for (const auto& input : inputs) {
        // The gravity label holds a superscript two, so the names are read as UTF-8 rather than
        // Latin-1.
        const QString name = QString::fromUtf8(input.name);
        fields->addRow(name + QLatin1Char(':'), makeField(name, input.lowest, input.highest, input.value));
    }
    summary_ = new QLabel(this);
    summary_->setAccessibleName(QStringLiteral("Summary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    torque_ = makePlot(MotorTorqueTitle);
    joints_ = makePlot(JointForcesTitle);
    // The base class keeps these pointers and moves both markers through them. Until this call its
    // list is empty, so a chart that lays itself out while the window is being built moves
    // nothing.
    setPlots({&torque_, &joints_});
    auto* exportButton = new QPushButton(QStringLiteral("Export CSV..."), this);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The file holds what the window shows, and that is the page's rows.
        follow();
        // The CSV text is built inside exportCsv once a path has been chosen, so a cancelled
        // export costs nothing.
        exportCsv(QStringLiteral("Export forces"),
                  [this] { return forcesCsv(records_.model, rows_.kinematics(), rows_.forces()); });
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(summary_);
    layout->addWidget(torque_.view, 1);
    layout->addWidget(joints_.view, 1);
    layout->addWidget(exportButton, 0, Qt::AlignRight);
    resize(560, 820);

    // Comes last because a reload writes to the summary and both plots, which must exist by now.
    follow();
}

QDoubleSpinBox* ForcesWindow::makeField(const QString& name, double lowest, double highest,
                                        double ForceInputs::*value)
{
    auto* field = new QDoubleSpinBox(this);
    field->setAccessibleName(name);
    // A point before the decimals on any desktop, as every number of the program.
    field->setLocale(QLocale::c());
    field->setDecimals(6);
    field->setRange(lowest, highest);
    // Set before the signal is connected: filling the field must not run the handler, whose
    // follow() would reach plots the constructor has not made yet.
    field->setValue(records_.forceInputs.*value);
    // The forces follow a finished entry, not each keystroke of one.
    field->setKeyboardTracking(false);
    // The entry is stored in the page's records first, and follow() then finds them different from
    // the inputs last used. Because the records hold it, a window opened later starts from the
    // same value.
    connect(field, &QDoubleSpinBox::valueChanged, this, [this, value](double entered) {
        records_.forceInputs.*value = entered;
        follow();
        // The page's arrows follow the same inputs.
        if (QWidget* page = parentWidget())
            page->update();
    });
    return field;
}

CrankAnglePlot ForcesWindow::makePlot(const char* title)
{
    // The callback moves the markers of both plots, whichever chart was laid out again; a plot
    // whose `data` is null just hides its marker.
    CrankAnglePlot plot = makeCrankAnglePlot(title, this, [this] { placeMarkers(); });
    // Each plot names its curves: the torque's sign, the joints' numbers.
    plot.chart->legend()->show();
    return plot;
}

// Run by the page after its frames, by a changed field and before an export. With neither a new
// sweep nor new inputs, the update returns false and the markers are all that can move.
void ForcesWindow::follow()
{
    if (rows_.update(records_.model, records_.forceInputs))
        reload();
    // Must follow the reload: that resets the marker angle to NaN, so the shown row's angle counts
    // as a change and the markers are placed on the new axes.
    moveMarkers(records_.model);
}

void ForcesWindow::reload()
{
    // Goes first, since both plots look up their points' angles by row and take their angle axis
    // from the span found here.
    readRowAngles(records_.model, rows_.forces().rows.size());
    plotTorque();
    plotJointForces();
    showSummary();
    // The marker angle is NaN at this point, so this hides both markers. When no row is shown,
    // moveMarkers sees NaN on both sides and returns early, and would not hide them itself.
    placeMarkers();
}

void ForcesWindow::plotTorque()
{
    CrankAnglePlot& plot = torque_;
    plot.chart->removeAllSeries();
    // The axes' new ranges place the markers, which must not read a series just deleted.
    plot.data = nullptr;
    QList<QPointF> points;
    std::vector<double> magnitudes;
    const std::vector<RowForces>& rows = rows_.forces().rows;
    points.reserve(static_cast<qsizetype>(rows.size()));
    // Starting both at 0 keeps the zero line on the axis even when every torque has the same sign.
    double lowest = 0, highest = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double torque = rows[row].torque;
        // A row at a limit position has no value; the line bridges it.
        if (std::isfinite(torque)) {
            points.append(QPointF(rowAnglesDeg()[row], torque));
            magnitudes.push_back(std::abs(torque));
            lowest = std::min(lowest, torque);
            highest = std::max(highest, torque);
        }
    }
    // Near a limit position the torque grows without bound: the plot shows the bulk.
    const AxisTop top = robustAxisTop(std::move(magnitudes));
    setAngleRangeOf(plot);
    // Each side ends at its own extreme plus 5 percent or at the robust top, whichever is nearer
    // zero. Torques from -20 to 1000 with a clipped top of 30 give -21 to 30. A side without
    // values ends at 0 below and at 1 above, so the range is not empty even without rows.
    plot.y->setRange(lowest < 0 ? std::max(lowest * 1.05, -top.top) : 0,
                     highest > 0 ? std::min(highest * 1.05, top.top) : 1);
    // Widens the range just set to round tick values, so the axis may reach a little past the
    // bound named in the title.
    plot.y->applyNiceNumbers();
    plot.y->setTitleText(QStringLiteral("N m"));
    // Set in both cases, so that a clipping note from the previous reload does not stay.
    plot.x->setTitleText(
        top.clipped ? QStringLiteral("crank angle (degrees); clipped at \u00b1%1 N m").arg(figure(top.top))
                    : QStringLiteral("crank angle (degrees)"));
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("torque on the crank, counter-clockwise +"));
    series->replace(points);
    series->setPen(QPen(QColor(0, 0, 255), 1.5));
    // The chart takes ownership of the series, and a series can be attached only to axes of the
    // chart it is already in.
    plot.chart->addSeries(series);
    series->attachAxis(plot.x);
    series->attachAxis(plot.y);
    // Set once the axes are attached, because placeMarker maps angles to pixels through this
    // series.
    plot.data = series;
    plot.chart->legend()->setAlignment(Qt::AlignBottom);
}

void ForcesWindow::plotJointForces()
{
    CrankAnglePlot& plot = joints_;
    plot.chart->removeAllSeries();
    plot.data = nullptr;
    const std::vector<RowForces>& rows = rows_.forces().rows;
    const std::vector<int> order = jointsByPeak(rows);
    // Copies the first PlottedJointCount entries, which must not exceed the ForceJointCount that
    // `order` holds.
    plottedJoints_.assign(order.begin(), order.begin() + PlottedJointCount);

    // Gathers the forces of all plotted joints, as their curves share one value axis and so need
    // one common top.
    std::vector<double> magnitudes;
    for (std::size_t k = 0; k < plottedJoints_.size(); ++k) {
        const int joint = plottedJoints_[k];
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(rows.size()));
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const double force = jointForce(rows[row], joint);
            if (std::isfinite(force)) {
                points.append(QPointF(rowAnglesDeg()[row], force));
                magnitudes.push_back(force);
            }
        }
        auto* series = new QLineSeries;
        series->setName(QStringLiteral("joint %1").arg(joint));
        series->replace(points);
        series->setPen(QPen(JointColours[k], 1.5));
        plot.chart->addSeries(series);
        series->attachAxis(plot.x);
        series->attachAxis(plot.y);
        // Ends on the last joint's series; any of them would place the marker alike, as they share
        // both axes.
        plot.data = series;
    }
    const AxisTop top = robustAxisTop(std::move(magnitudes));
    setAngleRangeOf(plot);
    // Magnitudes are not negative, so the axis starts at 0. Without a finite force robustAxisTop
    // returns 1, which still gives a usable range.
    plot.y->setRange(0, top.top);
    plot.y->applyNiceNumbers();
    plot.y->setTitleText(QStringLiteral("|F| (N)"));
    plot.x->setTitleText(top.clipped
                             ? QStringLiteral("crank angle (degrees); clipped at %1 N").arg(figure(top.top))
                             : QStringLiteral("crank angle (degrees)"));
    plot.chart->legend()->setAlignment(Qt::AlignBottom);
}

void ForcesWindow::showSummary()
{
    const ForcesSummary& s = rows_.forces().summary;
    const LinkageModel& model = records_.model;
    // A row outside the plotted ones, such as a negative one, reads "-". The angle is
    // crankDegrees, not the plotted angle that runs on over whole turns.
    auto angleOf = [&](const RowExtreme& extreme) {
        return extreme.row >= 0 && static_cast<std::size_t>(extreme.row) < rowAnglesDeg().size()
            ? figure(crankDegrees(model, extreme.row)) + QStringLiteral("\u00b0")
            : QStringLiteral("-");
    };
    // All the figures go into one arg() call, which fills the places in a single pass, so inserted
    // text is not searched for further place markers.
    summary_->setText(
        QStringLiteral("Peak torque: %1 N m at %2    RMS torque: %3 N m\n"
                       "Peak power: %4 W    Largest joint force: %5 N at joint %6, %7")
            .arg(figure(s.torquePeak.value), angleOf(s.torquePeak), figure(s.torqueRms),
                 figure(s.powerPeak.value), figure(s.jointForcePeak.value),
                 s.jointForcePeakJoint > 0 ? QString::number(s.jointForcePeakJoint) : QStringLiteral("-"),
                 angleOf(s.jointForcePeak)));
}

namespace {

void openForcesWindow(platform::Page& page, ProcessRecords& records)
{
    // Both lambdas run only when no Forces window is open; an open one is raised where it stands,
    // without being moved.
    openWindow<ForcesWindow>(
        page, [&] { return new ForcesWindow(records, &page); },
        // Beside the page's Kinematics window when it is open, else beside the page.
        [&]() -> const QWidget& {
            const KinematicsWindow* kinematics = windowOf<KinematicsWindow>(page);
            return kinematics && kinematics->isVisible() ? static_cast<const QWidget&>(*kinematics) : page;
        });
}

}  // namespace

void addForcesItems(platform::Page& page, ProcessRecords& records)
{
    // Without a menu the arrows' object is not made either, and paintForceArrows then draws
    // nothing.
    if (!page.systemMenu())
        return;
    addWindowItem(page, QStringLiteral("F&orces..."), records.forcesWindowOpen,
                  [&page, &records] { openForcesWindow(page, records); });
    addForceArrowsItem(page);
}

void followForcesWindow(platform::Page& page) { followWindow<ForcesWindow>(page); }

void closeForcesWindow(platform::Page& page, ProcessRecords& records)
{
    // Kept in the records so that addForcesItems, run for the next page, can open the window
    // again.
    records.forcesWindowOpen = closeWindow<ForcesWindow>(page);
}
