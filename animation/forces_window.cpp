// The Forces window: two Qt Charts plots of the forces against the crank angle as the sweep turned
// it, computed again only when a sweep or a field changes them; between sweeps only the markers
// move, so the animation's frames cost the same with the window open. And the page's arrows.
#include "animation/forces_window.h"

#include "animation/frame_renderer.h"
#include "animation/kinematics_window.h"
#include "files/forces_csv.h"
#include "model/crank_angle.h"
#include "model/motion.h"
#include "platform/file_choice.h"
#include "platform/page.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const QColor ArrowColour(150, 0, 170);
const QColor JointColours[PlottedJointCount] = {QColor(200, 0, 0), QColor(0, 120, 0), QColor(0, 0, 220)};
// The longest arrow on the page, in pixels, for a force at the top of the motion's robust range.
constexpr double ArrowPixels = 60;

QString figure(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 4) : QStringLiteral("-");
}

double jointForce(const RowForces& row, int joint)
{
    const auto k = static_cast<std::size_t>(joint - 1);
    return std::hypot(row.fx[k], row.fy[k]);
}

}  // namespace

bool ForcesOfRows::update(const LinkageModel& model, const ForceInputs& inputs)
{
    const bool swept = sweep_.changed(model);
    if (!swept && inputs_ == inputs)
        return false;
    if (swept)
        kinematics_ = analyseKinematics(model);
    inputs_ = inputs;
    forces_ = analyseForces(model, kinematics_, inputs);
    return true;
}

ForcesWindow::ForcesWindow(ProcessRecords& records, QWidget* page)
    : QWidget(page, Qt::Window), records_(records), markerAngle_(NaN)
{
    setWindowTitle(QString::fromLatin1(ForcesWindowTitle));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* fields = new QFormLayout;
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
        const QString name = QString::fromUtf8(input.name);
        fields->addRow(name + QLatin1Char(':'), makeField(name, input.lowest, input.highest, input.value));
    }
    summary_ = new QLabel(this);
    summary_->setAccessibleName(QStringLiteral("Summary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    torque_ = makePlot(MotorTorqueTitle);
    joints_ = makePlot(JointForcesTitle);
    auto* exportButton = new QPushButton(QStringLiteral("Export CSV..."), this);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(summary_);
    layout->addWidget(torque_.view, 1);
    layout->addWidget(joints_.view, 1);
    layout->addWidget(exportButton, 0, Qt::AlignRight);
    resize(560, 820);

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
    field->setValue(records_.forceInputs.*value);
    // The forces follow a finished entry, not each keystroke of one.
    field->setKeyboardTracking(false);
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
    CrankAnglePlot plot = makeCrankAnglePlot(title, this, [this] { placeMarkers(); });
    // Each plot names its curves: the torque's sign, the joints' numbers.
    plot.chart->legend()->show();
    return plot;
}

void ForcesWindow::follow()
{
    if (rows_.update(records_.model, records_.forceInputs))
        reload();
    const int row = shownStep(records_.model);
    const double angle = row >= 0 && static_cast<std::size_t>(row) < angles_.size()
        ? angles_[static_cast<std::size_t>(row)]
        : NaN;
    if (angle == markerAngle_ || (std::isnan(angle) && std::isnan(markerAngle_)))
        return;
    markerAngle_ = angle;
    placeMarkers();
}

void ForcesWindow::reload()
{
    const LinkageModel& model = records_.model;
    angles_.resize(rows_.forces().rows.size());
    lowestAngle_ = 0;
    highestAngle_ = 0;
    for (std::size_t row = 0; row < angles_.size(); ++row) {
        const double angle = angles_[row] = sweptCrankDegrees(model, static_cast<int>(row));
        lowestAngle_ = row == 0 ? angle : std::min(lowestAngle_, angle);
        highestAngle_ = row == 0 ? angle : std::max(highestAngle_, angle);
    }
    if (highestAngle_ <= lowestAngle_)
        highestAngle_ = lowestAngle_ + 1;
    plotTorque();
    plotJointForces();
    showSummary();
    markerAngle_ = NaN;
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
    double lowest = 0, highest = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double torque = rows[row].torque;
        // A row at a limit position has no value; the line bridges it.
        if (std::isfinite(torque)) {
            points.append(QPointF(angles_[row], torque));
            magnitudes.push_back(std::abs(torque));
            lowest = std::min(lowest, torque);
            highest = std::max(highest, torque);
        }
    }
    // Near a limit position the torque grows without bound: the plot shows the bulk.
    const AxisTop top = robustAxisTop(std::move(magnitudes));
    setAngleRange(*plot.x, lowestAngle_, highestAngle_);
    plot.y->setRange(lowest < 0 ? std::max(lowest * 1.05, -top.top) : 0,
                     highest > 0 ? std::min(highest * 1.05, top.top) : 1);
    plot.y->applyNiceNumbers();
    plot.y->setTitleText(QStringLiteral("N m"));
    plot.x->setTitleText(
        top.clipped ? QStringLiteral("crank angle (degrees); clipped at \u00b1%1 N m").arg(figure(top.top))
                    : QStringLiteral("crank angle (degrees)"));
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("torque on the crank, counter-clockwise +"));
    series->replace(points);
    series->setPen(QPen(QColor(0, 0, 255), 1.5));
    plot.chart->addSeries(series);
    series->attachAxis(plot.x);
    series->attachAxis(plot.y);
    plot.data = series;
    plot.chart->legend()->setAlignment(Qt::AlignBottom);
}

void ForcesWindow::plotJointForces()
{
    CrankAnglePlot& plot = joints_;
    plot.chart->removeAllSeries();
    plot.data = nullptr;
    const std::vector<RowForces>& rows = rows_.forces().rows;
    // The joints in the order of their peaks, largest first.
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
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
        return peaks[static_cast<std::size_t>(p - 1)] > peaks[static_cast<std::size_t>(q - 1)];
    });
    plottedJoints_.assign(order.begin(), order.begin() + PlottedJointCount);

    std::vector<double> magnitudes;
    for (std::size_t k = 0; k < plottedJoints_.size(); ++k) {
        const int joint = plottedJoints_[k];
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(rows.size()));
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const double force = jointForce(rows[row], joint);
            if (std::isfinite(force)) {
                points.append(QPointF(angles_[row], force));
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
        plot.data = series;
    }
    const AxisTop top = robustAxisTop(std::move(magnitudes));
    setAngleRange(*plot.x, lowestAngle_, highestAngle_);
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
    auto angleOf = [&](const RowExtreme& extreme) {
        return extreme.row >= 0 && static_cast<std::size_t>(extreme.row) < angles_.size()
            ? figure(crankDegrees(model, extreme.row)) + QStringLiteral("\u00b0")
            : QStringLiteral("-");
    };
    summary_->setText(
        QStringLiteral("Peak torque: %1 N m at %2    RMS torque: %3 N m\n"
                       "Peak power: %4 W    Largest joint force: %5 N at joint %6, %7")
            .arg(figure(s.torquePeak.value), angleOf(s.torquePeak), figure(s.torqueRms),
                 figure(s.powerPeak.value), figure(s.jointForcePeak.value),
                 s.jointForcePeakJoint > 0 ? QString::number(s.jointForcePeakJoint) : QStringLiteral("-"),
                 angleOf(s.jointForcePeak)));
}

void ForcesWindow::placeMarkers()
{
    for (CrankAnglePlot* plot : {&torque_, &joints_})
        placeMarker(*plot, markerAngle_);
}

void ForcesWindow::exportCsv()
{
    // The file holds what the window shows, and that is the page's rows.
    follow();
    const QString path = platform::saveFileChooser()(
        {this, QStringLiteral("Export forces"), QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    const QByteArray bytes
        = QByteArray::fromStdString(forcesCsv(records_.model, rows_.kinematics(), rows_.forces()));
    if (const auto reason = platform::writeFileAtomically(path, bytes))
        platform::messageBox(QStringLiteral("Cannot save %1: %2.").arg(QFileInfo(path).fileName(), *reason));
}

void ForcesWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { placeMarkers(); });
}

void ForcesWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

ForcesWindow* windowOf(platform::Page& page)
{
    return page.findChild<ForcesWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// The page's arrows: whether they are asked for, and the forces they draw.
class ForceArrows : public QObject {
public:
    ForceArrows(platform::Page& page, QAction* item) : QObject(&page), item_(item) { setObjectName(Name); }
    // Found by name: without a meta-object of its own, a search by type would find any child.
    static constexpr char Name[] = "forceArrows";
    bool shown() const { return item_ && item_->isChecked(); }
    ForcesOfRows rows;
    double scale = 0;  // pixels per newton

private:
    QPointer<QAction> item_;
};

ForceArrows* arrowsOf(platform::Page& page)
{
    return dynamic_cast<ForceArrows*>(
        page.findChild<QObject*>(QLatin1String(ForceArrows::Name), Qt::FindDirectChildrenOnly));
}

void openForcesWindow(platform::Page& page, ProcessRecords& records)
{
    ForcesWindow* window = windowOf(page);
    if (!window) {
        window = new ForcesWindow(records, &page);
        // Beside the page's Kinematics window when it is open, else beside the page.
        const KinematicsWindow* kinematics
            = page.findChild<KinematicsWindow*>(QString(), Qt::FindDirectChildrenOnly);
        placeBeside(*window,
                    kinematics && kinematics->isVisible() ? static_cast<const QWidget&>(*kinematics)
                                                          : static_cast<const QWidget&>(page));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void addForcesItems(platform::Page& page, ProcessRecords& records)
{
    if (!page.systemMenu())
        return;
    platform::addMenuItem(page, QStringLiteral("F&orces..."), {},
                          [&page, &records] { openForcesWindow(page, records); });
    QAction* arrows = platform::addMenuItem(page, QStringLiteral("Force arro&ws"), {}, [] {});
    if (arrows) {
        arrows->setCheckable(true);
        arrows->setStatusTip(QStringLiteral("Draw each joint's force at the shown crank angle as an arrow."));
        QObject::connect(arrows, &QAction::toggled, &page, [&page] { page.update(); });
    }
    new ForceArrows(page, arrows);
    if (records.forcesWindowOpen) {
        // Once the page runs, as the menu item would.
        QTimer::singleShot(0, &page, [page = QPointer<platform::Page>(&page), &records] {
            if (page && page->isVisible())
                openForcesWindow(*page, records);
        });
    }
}

void followForcesWindow(platform::Page& page)
{
    if (ForcesWindow* window = windowOf(page); window && window->isVisible())
        window->follow();
}

void paintForceArrows(QPainter& painter, platform::Page& page, const ProcessRecords& records)
{
    ForceArrows* arrows = arrowsOf(page);
    if (!arrows || !arrows->shown())
        return;
    const LinkageModel& model = records.model;
    const bool changed = arrows->rows.update(model, records.forceInputs);
    const std::vector<RowForces>& rows = arrows->rows.forces().rows;
    // One scale for the whole motion, so that an arrow's length shows how the force changes; a few
    // huge forces near a limit position do not shrink the rest.
    if (changed) {
        std::vector<double> magnitudes;
        magnitudes.reserve(rows.size() * ForceJointCount);
        for (const RowForces& row : rows) {
            for (int joint = 1; joint <= ForceJointCount; ++joint)
                magnitudes.push_back(jointForce(row, joint));
        }
        const AxisTop top = robustAxisTop(std::move(magnitudes));
        arrows->scale = ArrowPixels / top.top;
    }
    const int step = shownStep(model);
    if (step < 0 || static_cast<std::size_t>(step) >= rows.size())
        return;
    const RowForces& row = rows[static_cast<std::size_t>(step)];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ArrowColour, 2));
    painter.setBrush(ArrowColour);
    for (int joint = 1; joint <= ForceJointCount; ++joint) {
        const auto k = static_cast<std::size_t>(joint - 1);
        // y grows downwards on the page; a clipped arrow keeps its direction.
        QPointF along(row.fx[k] * arrows->scale, -row.fy[k] * arrows->scale);
        const double length = std::hypot(along.x(), along.y());
        if (!std::isfinite(length) || length < 1)
            continue;
        if (length > ArrowPixels * 1.5)
            along *= ArrowPixels * 1.5 / length;
        const double shown = std::min(length, ArrowPixels * 1.5);
        const QPointF from = jointInFrame(model, records.view, joint);
        const QPointF to = from + along;
        painter.drawLine(from, to);
        const QPointF unit = along / shown;
        const QPointF across(-unit.y(), unit.x());
        const double head = std::min(8.0, shown / 2);
        const QPointF head1 = to - unit * head + across * (head / 2);
        const QPointF head2 = to - unit * head - across * (head / 2);
        painter.drawPolygon(QPolygonF{to, head1, head2});
    }
    painter.restore();
}

void closeForcesWindow(platform::Page& page, ProcessRecords& records)
{
    ForcesWindow* window = windowOf(page);
    records.forcesWindowOpen = window != nullptr;
    delete window;
}
