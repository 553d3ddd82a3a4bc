// The fit runs on its own thread so that the dialog and the page behind it stay responsive; its
// progress and its answers come back as queued calls on the dialog's thread, and closing the
// dialog stops it and waits, so no fit outlives the points it reads.
#include "input/fit_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "model/figure.h"
#include "model/motion.h"
#include "platform/dialog_colors.h"
#include "platform/file_choice.h"
#include "platform/file_io.h"

namespace {

constexpr int ProgressSteps = 1000;
constexpr double PlotMargin = 24;  // pixels around everything the plot shows
// A trace adds a point each time the pointer is this many pixels from the last one it added:
// close enough to follow a curve, far enough that a slow hand does not pile points up.
constexpr double TraceSpacing = 8;
// The previewed crank turns through its rows in about this many ticks, whatever their number,
// so that a fine sweep and a short rocker both move at a pace the eye follows.
constexpr int TicksPerMotion = 120;
constexpr int MotionTickMs = 40;
// The largest size a user may ask for, in sizes of the points: any linkage larger is no design.
constexpr double LargestSizeAsked = 1000;

constexpr double CrossArm = 4;  // pixels from a point's centre to the end of its cross
const QColor CurveColor(0, 0, 255);
const QColor PointColor(200, 0, 0);
const QColor LinkColor(90, 90, 90);
const QColor StrokeColor(230, 140, 140);
const QColor MissedColor(200, 0, 0);

enum AnswerColumn { ErrorColumn, CrankColumn, TransmissionColumn, SizeColumn, MeetsColumn, AnswerColumns };

QString errorText(double error) { return QString::number(error, 'g', 3); }

const QChar Minus(0x2212);
const QChar Degree(0x00b0);

QString degreesText(double degrees) { return QString::number(degrees, 'f', 0) + Degree; }

// A figure too small for whole degrees or tenths still shows that it is not nothing.
QString byText(double by, int decimals)
{
    return std::abs(by) >= 1 ? QString::number(by, 'f', decimals) : QString::number(by, 'g', 2);
}

QString missText(const fit::Miss& miss)
{
    const QString name = QString::fromStdString(miss.requirement);
    if (miss.requirement == "crank" || miss.requirement == "transmission")
        return name + ' ' + Minus + byText(miss.by, 0) + Degree;
    if (miss.requirement == "order")
        return name + QStringLiteral(" +%1 rounds").arg(byText(miss.by, 1));
    return name + QStringLiteral(" +%1").arg(byText(miss.by, 1));
}

bool misses(const fit::FitAnswer& answer, const char* requirement)
{
    return std::any_of(answer.misses.begin(), answer.misses.end(),
                       [&](const fit::Miss& miss) { return miss.requirement == requirement; });
}

// A cell for each column, as the table shows the answer.
std::array<QString, AnswerColumns> answerCells(const fit::FitAnswer& answer, double span)
{
    const auto finite = [](double value, const QString& text) {
        return std::isfinite(value) ? text : QStringLiteral("\u2014");
    };
    const double share = span > 0 && std::isfinite(span) ? answer.errorMax / span * 100 : HUGE_VAL;
    QString crank = QStringLiteral("not assembled");
    if (answer.crank == CrankMotion::FullTurn)
        crank = QStringLiteral("full turn");
    else if (answer.crank == CrankMotion::Rocker)
        crank = QStringLiteral("rocker, %1")
                    .arg(finite(answer.crankRangeDeg, degreesText(answer.crankRangeDeg)));
    QStringList missed;
    for (const fit::Miss& miss : answer.misses)
        missed << missText(miss);
    // An error too small for two decimals is not shown as none: an exact fit and a close one differ.
    const QString error
        = share < 0.005 ? QStringLiteral("< 0.01 %") : QString::number(share, 'f', 2) + QStringLiteral(" %");
    return {finite(share, error), crank,
            finite(answer.transmissionMinDeg, degreesText(answer.transmissionMinDeg)),
            finite(answer.size, QString::number(answer.size, 'f', 1)),
            answer.meets() ? QStringLiteral("yes") : missed.join(QStringLiteral(", "))};
}

std::vector<fit::TargetPoint> targetPointsOf(const std::vector<QPointF>& points)
{
    std::vector<fit::TargetPoint> targets;
    for (const QPointF& p : points)
        targets.push_back({p.x(), p.y()});
    return targets;
}

}  // namespace

LinkagePreview previewOf(const fit::FitAnswer& answer)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, answer.dimensions, answer.clicks, fit::JudgingStepPosition);
    const LinkageFigure figure = linkageFigure(*model);
    LinkagePreview preview;
    const auto at = [&](int row, int slot) {
        return QPointF(model->pointX[row][slot] + answer.originX, model->pointY[row][slot] + answer.originY);
    };
    for (int row = 0; row < figure.curveRows; ++row) {
        std::array<QPointF, JointCount> joints;
        for (int slot = 0; slot < JointCount; ++slot)
            joints[static_cast<std::size_t>(slot)] = at(row, slot);
        preview.rows.push_back(joints);
    }
    for (int i = 0; i < figure.curvePointCount(); ++i)
        preview.curve.push_back(at(figure.curveRow(i), figure.couplerSlot));
    // A slot outside the joints a row holds is no link of this linkage.
    for (int k = 0; k < figure.linkCount; ++k) {
        const FigureLink& link = figure.links[static_cast<std::size_t>(k)];
        if (link.from < JointCount && link.to < JointCount)
            preview.links.emplace_back(link.from, link.to);
    }
    for (int slot = 0; slot < JointCount; ++slot)
        if (figure.ground[static_cast<std::size_t>(slot)])
            preview.groundSlots.push_back(slot);
    return preview;
}

FitPlot::FitPlot(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Points"));
    setMinimumSize(240, 240);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::ClickFocus);
    motion_.setInterval(MotionTickMs);
    connect(&motion_, &QTimer::timeout, this, &FitPlot::turnCrank);
    frameView();
}

void FitPlot::setPoints(std::vector<QPointF> points)
{
    points_ = std::move(points);
    preview_ = {};
    motion_.stop();
    frameView();
    update();
    emit pointsChanged();
}

void FitPlot::setPreview(LinkagePreview preview)
{
    preview_ = std::move(preview);
    shownRow_ = 0;
    frameView();
    if (preview_.rows.size() > 1 && isVisible())
        motion_.start();
    else
        motion_.stop();
    update();
}

void FitPlot::showEvent(QShowEvent*)
{
    if (preview_.rows.size() > 1)
        motion_.start();
}

// A hidden plot turns nothing: no timer runs behind a closed dialog.
void FitPlot::hideEvent(QHideEvent*) { motion_.stop(); }

void FitPlot::turnCrank()
{
    const std::size_t rows = preview_.rows.size();
    if (rows < 2)
        return;
    shownRow_ = (shownRow_ + std::max<std::size_t>(1, rows / TicksPerMotion)) % rows;
    update();
}

// Loading, clearing and a new preview reframe the view; a click or a trace adds points where the
// user sees them.
void FitPlot::frameView()
{
    std::vector<fit::TargetPoint> shown = targetPointsOf(points_);
    // A joint that no double can place (never for a finite sweep) would make the view empty.
    const auto add = [&](QPointF p) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            shown.push_back({p.x(), p.y()});
    };
    for (const auto& row : preview_.rows)
        for (const QPointF& joint : row)
            add(joint);
    for (const QPointF& p : preview_.curve)
        add(p);
    if (shown.size() < 2) {
        scale_ = 1;
        centre_ = shown.empty() ? QPointF(width() / 2.0, height() / 2.0) : centre_;
        return;
    }
    const fit::PointBox box = fit::pointBox(shown);
    const double span = box.span();
    centre_ = {box.minX / 2 + box.maxX / 2, box.minY / 2 + box.maxY / 2};
    const double scale = (width() - 2 * PlotMargin) / span;
    scale_ = span > 0 && std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

QPointF FitPlot::toScreen(QPointF point) const
{
    return {width() / 2.0 + (point.x() - centre_.x()) * scale_,
            height() / 2.0 - (point.y() - centre_.y()) * scale_};
}

QPointF FitPlot::toPoints(QPointF screen) const
{
    return {centre_.x() + (screen.x() - width() / 2.0) / scale_,
            centre_.y() - (screen.y() - height() / 2.0) / scale_};
}

void FitPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const std::array<QPointF, JointCount>* row
        = shownRow_ < preview_.rows.size() ? &preview_.rows[shownRow_] : nullptr;
    // The linkage under its curve and the points, so that neither is hidden by a link.
    if (row) {
        painter.setPen(QPen(LinkColor, 2.5, Qt::SolidLine, Qt::RoundCap));
        for (const auto& [from, to] : preview_.links)
            painter.drawLine(toScreen((*row)[static_cast<std::size_t>(from)]),
                             toScreen((*row)[static_cast<std::size_t>(to)]));
    }
    // Crosses as large as the points lie apart, so that a dense trace stays a line of small
    // crosses and its curve shows over it; clicked points keep their full crosses.
    const double arm = std::clamp(markSpacing() * 0.4, 1.5, CrossArm);
    painter.setPen(QPen(PointColor, arm < CrossArm ? 1.2 : 2));
    for (const QPointF& p : points_) {
        const QPointF at = toScreen(p);
        painter.drawLine(at + QPointF(-arm, -arm), at + QPointF(arm, arm));
        painter.drawLine(at + QPointF(-arm, arm), at + QPointF(arm, -arm));
    }
    if (preview_.curve.size() > 1) {
        QPainterPath path(toScreen(preview_.curve.front()));
        for (const QPointF& p : preview_.curve)
            path.lineTo(toScreen(p));
        painter.setPen(QPen(CurveColor, 1.5));
        painter.drawPath(path);
    }
    if (stroke_.size() > 1) {
        painter.setPen(QPen(StrokeColor, 1));
        painter.drawPolyline(stroke_.data(), static_cast<int>(stroke_.size()));
    }
    if (row) {
        // Pivots as rings on the ground, moving joints as small circles, the coupler point as a
        // dot on its curve.
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(Qt::white);
        for (int slot = 0; slot < JointCount; ++slot) {
            const QPointF at = toScreen((*row)[static_cast<std::size_t>(slot)]);
            const bool ground = std::find(preview_.groundSlots.begin(), preview_.groundSlots.end(), slot)
                != preview_.groundSlots.end();
            if (ground) {
                painter.drawEllipse(at, 6, 6);
                painter.drawEllipse(at, 2.5, 2.5);
            } else if (slot != CouplerPointSlot) {
                painter.drawEllipse(at, 3.5, 3.5);
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(CurveColor);
        painter.drawEllipse(toScreen((*row)[CouplerPointSlot]), 3, 3);
    }
}

// The median distance on screen between consecutive points: how closely they were traced or
// clicked. Infinite for fewer than two.
double FitPlot::markSpacing() const
{
    std::vector<double> gaps;
    for (std::size_t k = 1; k < points_.size(); ++k) {
        const QPointF gap = toScreen(points_[k]) - toScreen(points_[k - 1]);
        gaps.push_back(std::hypot(gap.x(), gap.y()));
    }
    if (gaps.empty())
        return HUGE_VAL;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

bool FitPlot::addPoint(QPointF screen)
{
    const QPointF at = toPoints(screen);
    // The same place twice in a row is not a second point.
    if (!points_.empty() && points_.back() == at)
        return false;
    points_.push_back(at);
    preview_ = {};
    motion_.stop();
    update();
    emit pointsChanged();
    return true;
}

// A press adds a point where it is made, as a click; a drag from there traces points along the
// stroke until the release.
void FitPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    tracing_ = true;
    traceCut_ = false;
    stroke_ = {event->position()};
    lastAdded_ = event->position();
    if (static_cast<int>(points_.size()) >= fit::MaxTargetPoints) {
        traceCut_ = true;  // told once, as a refused click
        emit clickRefused();
        return;
    }
    addPoint(event->position());
}

void FitPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracing_)
        return;
    const QPointF at = event->position();
    stroke_.push_back(at);
    if (std::hypot(at.x() - lastAdded_.x(), at.y() - lastAdded_.y()) >= TraceSpacing) {
        lastAdded_ = at;
        if (static_cast<int>(points_.size()) < fit::MaxTargetPoints)
            addPoint(at);
        else if (!std::exchange(traceCut_, true))
            emit traceCut();
    }
    update();
}

void FitPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    tracing_ = false;
    stroke_.clear();
    update();
}

StatusLine::StatusLine(const QString& text, const QString& name, QWidget* parent) : QLabel(text, parent)
{
    setAccessibleName(name);
    setAccessibleDescription(text);
}

void StatusLine::setText(const QString& text)
{
    QLabel::setText(text);
    setAccessibleDescription(text);
}

FitDialog::Fitter& FitDialog::fitter()
{
    static Fitter fitter = fit::fitPoints;
    return fitter;
}

FitDialog::FitDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Fit to points"));
    plot_ = new FitPlot(this);

    // What the designer asks of the linkage, opening as the fit asks it by default.
    const fit::Requirements asked;
    asked_ = new QGroupBox(QStringLiteral("Requirements"), this);
    fullTurn_ = new QCheckBox(QStringLiteral("Crank turns fully"), asked_);
    fullTurn_->setChecked(asked.crank == fit::CrankRequirement::FullTurn);
    leastTransmission_ = new QSpinBox(asked_);
    leastTransmission_->setRange(0, static_cast<int>(fit::Requirements::MaxTransmissionLimit));
    // Held to the field's range before it becomes whole degrees.
    leastTransmission_->setValue(static_cast<int>(
        std::lround(std::clamp(asked.minTransmissionDeg, 0.0, fit::Requirements::MaxTransmissionLimit))));
    leastTransmission_->setSuffix(Degree);
    largestSize_ = new QDoubleSpinBox(asked_);
    // Numbers read and shown as everywhere else in the program, a point before the decimals,
    // whatever the desktop's language.
    for (QAbstractSpinBox* box :
         {static_cast<QAbstractSpinBox*>(leastTransmission_), static_cast<QAbstractSpinBox*>(largestSize_)})
        box->setLocale(QLocale::c());
    largestSize_->setRange(fit::Requirements::MinSizeLimit, LargestSizeAsked);
    largestSize_->setDecimals(1);
    largestSize_->setValue(asked.maxSize);
    largestSize_->setSuffix(QStringLiteral(" \u00d7 points"));
    largestSize_->setToolTip(QStringLiteral("Every joint over the whole motion, ground pivots included, "
                                            "as many times the size of the points"));
    inOrder_ = new QCheckBox(QStringLiteral("Points in order"), asked_);
    inOrder_->setChecked(asked.order == fit::OrderRequirement::Given);
    fullTurn_->setAccessibleName(fullTurn_->text());
    leastTransmission_->setAccessibleName(QStringLiteral("Least transmission angle"));
    largestSize_->setAccessibleName(QStringLiteral("Largest size"));
    inOrder_->setAccessibleName(inOrder_->text());
    auto* askedLayout = new QFormLayout(asked_);
    askedLayout->addRow(fullTurn_);
    askedLayout->addRow(QStringLiteral("Least transmission angle"), leastTransmission_);
    askedLayout->addRow(QStringLiteral("Largest size"), largestSize_);
    askedLayout->addRow(inOrder_);

    load_ = new QPushButton(QStringLiteral("Load points..."), this);
    clear_ = new QPushButton(QStringLiteral("Clear points"), this);
    fit_ = new QPushButton(QStringLiteral("Fit"), this);
    use_ = new QPushButton(QStringLiteral("Use"), this);
    for (QPushButton* button : {load_, clear_, fit_, use_}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    use_->setEnabled(false);

    answers_ = new QTableWidget(0, AnswerColumns, this);
    answers_->setAccessibleName(QStringLiteral("Answers"));
    answers_->setHorizontalHeaderLabels({QStringLiteral("Error"), QStringLiteral("Crank"),
                                         QStringLiteral("Transmission"), QStringLiteral("Size"),
                                         QStringLiteral("Meets")});
    answers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    answers_->setSelectionMode(QAbstractItemView::SingleSelection);
    answers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    answers_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    answers_->horizontalHeader()->setStretchLastSection(true);
    answers_->setMinimumHeight(answers_->horizontalHeader()->sizeHint().height()
                               + fit::DefaultAnswers * answers_->verticalHeader()->defaultSectionSize() + 4);

    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("Fit progress"));
    progress_->setRange(0, ProgressSteps);
    progress_->setValue(0);
    status_ = new StatusLine(QStringLiteral("Click or trace points on the plot, or load them."),
                             QStringLiteral("Fit status"), this);

    auto* side = new QVBoxLayout;
    side->addWidget(asked_);
    for (QPushButton* button : {load_, clear_, fit_, use_})
        side->addWidget(button);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(plot_, 0, Qt::AlignTop);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(answers_);
    layout->addWidget(progress_);
    layout->addWidget(status_);

    connect(load_, &QPushButton::clicked, this, &FitDialog::loadPoints);
    connect(clear_, &QPushButton::clicked, this, [this] { plot_->setPoints({}); });
    connect(fit_, &QPushButton::clicked, this, &FitDialog::startOrStop);
    connect(use_, &QPushButton::clicked, this, &QDialog::accept);
    connect(answers_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous)
            selectAnswer(row);
    });
    // A click below the last row would leave no row marked while the preview and Use still hold
    // one: the answer they hold stays marked.
    connect(answers_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (answers_->selectedItems().isEmpty() && answers_->currentRow() >= 0)
            answers_->selectRow(answers_->currentRow());
    });
    connect(plot_, &FitPlot::pointsChanged, this, [this] {
        // A fit of other points is no answer for these.
        result_ = {};
        answers_->setRowCount(0);
        use_->setEnabled(false);
        progress_->setValue(0);
        // A clicked point has no crank angle, so the timing no longer holds for all of them.
        if (crankDegrees_.size() != plot_->points().size())
            crankDegrees_.clear();
        status_->setText(crankDegrees_.empty()
                             ? QStringLiteral("%1 points").arg(plot_->points().size())
                             : QStringLiteral("%1 points with crank angles").arg(plot_->points().size()));
        showWhetherOrderCanBeAsked();
    });
    connect(plot_, &FitPlot::clickRefused, this, [this] {
        status_->setText(QStringLiteral("A fit takes at most %1 points: the click is not added.")
                             .arg(fit::MaxTargetPoints));
    });
    connect(plot_, &FitPlot::traceCut, this, [this] {
        status_->setText(QStringLiteral("A fit takes at most %1 points: the rest of the trace is not added.")
                             .arg(fit::MaxTargetPoints));
    });
}

FitDialog::~FitDialog() { stopAndWait(); }

void FitDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !worker_ && !plot_->points().empty()) {
        std::vector<QPointF> points = plot_->points();
        points.pop_back();
        if (!crankDegrees_.empty())
            crankDegrees_.pop_back();
        plot_->setPoints(std::move(points));
        return;
    }
    QDialog::keyPressEvent(event);
}

void FitDialog::reject()
{
    stopAndWait();
    QDialog::reject();
}

void FitDialog::stopAndWait()
{
    if (!worker_)
        return;
    stop_.store(true, std::memory_order_release);
    worker_->wait();
    worker_.reset();
}

void FitDialog::loadPoints()
{
    const QString path = platform::openFileChooser()(
        {this, QStringLiteral("Load points"), QStringLiteral("Points (*.csv)"), QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    QByteArray bytes;
    // One byte past the limit is enough for the reader to refuse a larger file.
    if (const auto reason
        = platform::readFileStart(path, static_cast<qint64>(fit::MaxPointsFileBytes) + 1, bytes)) {
        platform::messageBox(QStringLiteral("Cannot load %1: %2.").arg(QFileInfo(path).fileName(), *reason));
        return;
    }
    fit::TargetPointsReading reading
        = fit::readTargetPoints(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!reading.targets) {
        platform::messageBox(QStringLiteral("Cannot load %1: %2.")
                                 .arg(QFileInfo(path).fileName(), QString::fromStdString(reading.error)));
        return;
    }
    std::vector<QPointF> points;
    for (const fit::TargetPoint& p : reading.targets->points)
        points.emplace_back(p.x, p.y);
    crankDegrees_ = std::move(reading.targets->crankDegrees);
    plot_->setPoints(std::move(points));
}

fit::Requirements FitDialog::requirements() const
{
    fit::Requirements asked;
    asked.crank = fullTurn_->isChecked() ? fit::CrankRequirement::FullTurn : fit::CrankRequirement::Any;
    asked.minTransmissionDeg = leastTransmission_->value();
    asked.maxSize = largestSize_->value();
    asked.order = inOrder_->isChecked() ? fit::OrderRequirement::Given : fit::OrderRequirement::Any;
    return asked;
}

void FitDialog::showWhetherOrderCanBeAsked()
{
    const bool askable = fit::orderCanBeAsked({targetPointsOf(plot_->points()), crankDegrees_});
    if (askable == !orderRefused_)
        return;
    orderRefused_ = !askable;
    // A box left checked would say the fit keeps an order it cannot ask, and every answer's
    // "Meets" would then say yes to it; the command line refuses the same request outright.
    if (orderRefused_)
        orderWanted_ = inOrder_->isChecked();
    inOrder_->setChecked(orderRefused_ ? false : orderWanted_);
    inOrder_->setEnabled(!orderRefused_);
    const QString why = QStringLiteral("The crank angles pass the points out of order, so Points in order "
                                       "cannot be asked of them.");
    inOrder_->setToolTip(orderRefused_ ? why : QString());
    if (orderRefused_)
        status_->setText(
            QStringLiteral("%1 points with crank angles. %2").arg(plot_->points().size()).arg(why));
}

// While a fit runs, the points and what is asked of them stay as the fit read them.
void FitDialog::setRunning(bool running)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{load_, clear_, plot_, asked_})
        widget->setEnabled(!running);
    fit_->setText(running ? QStringLiteral("Stop") : QStringLiteral("Fit"));
    fit_->setAccessibleName(fit_->text());
    if (!running)
        fit_->setEnabled(true);
}

void FitDialog::startOrStop()
{
    if (worker_) {
        stop_.store(true, std::memory_order_release);
        fit_->setEnabled(false);  // until the search under way has ended
        return;
    }
    fit::TargetPoints targets;
    targets.points = targetPointsOf(plot_->points());
    targets.crankDegrees = crankDegrees_;
    if (const std::string problem = fit::checkTargetPoints(targets); !problem.empty()) {
        status_->setText(QString::fromStdString(problem));
        return;
    }
    fit::FitSettings settings;
    settings.requirements = askedOfRun_ = requirements();
    stop_.store(false, std::memory_order_release);
    const int run = ++run_;
    result_ = {};
    answers_->setRowCount(0);
    plot_->setPreview({});
    use_->setEnabled(false);
    progress_->setValue(0);
    status_->setText(QStringLiteral("Fitting..."));
    setRunning(true);
    worker_.reset(QThread::create([this, targets, settings, run, runFit = fitter()]() mutable {
        settings.stop = &stop_;
        settings.progress = [this, run](const fit::FitProgress& progress) {
            QMetaObject::invokeMethod(
                this, [this, run, progress] { showProgress(run, progress); }, Qt::QueuedConnection);
        };
        // A fit that fails on this thread reports no linkage rather than ending the program.
        fit::FitResult result;
        try {
            result = runFit(targets, settings);
        } catch (...) {
            result = {};
        }
        QMetaObject::invokeMethod(
            this, [this, run, result] { finishFit(run, result); }, Qt::QueuedConnection);
    }));
    worker_->start();
}

void FitDialog::showProgress(int run, const fit::FitProgress& progress)
{
    if (!worker_ || run != run_)
        return;
    const double share = progress.timeLimit > 0 ? progress.seconds / progress.timeLimit : 1.0;
    progress_->setValue(static_cast<int>(std::clamp(share, 0.0, 1.0) * ProgressSteps));
    if (progress.bestError >= 0)
        status_->setText(QStringLiteral("Fitting... best error %1").arg(errorText(progress.bestError)));
}

void FitDialog::finishFit(int run, const fit::FitResult& result)
{
    if (!worker_ || run != run_)
        return;
    worker_->wait();
    worker_.reset();
    result_ = result;
    progress_->setValue(ProgressSteps);
    setRunning(false);
    if (!result.found) {
        status_->setText(QStringLiteral("No linkage found (%1).")
                             .arg(QString::fromStdString(fit::stopName(result.stopped))));
        return;
    }
    // A fit that names no answers of its own still found one: the linkage of its own fields,
    // measured against what this fit was asked.
    if (result_.answers.empty())
        result_.answers.push_back(fit::measureAnswer(targetPointsOf(plot_->points()), result.dimensions,
                                                     result.clicks, result.originX, result.originY,
                                                     askedOfRun_));
    use_->setEnabled(true);
    listAnswers();
    answers_->setFocus();
    answers_->selectRow(0);
}

void FitDialog::listAnswers()
{
    const double span = fit::pointSpan(targetPointsOf(plot_->points()));
    answers_->setRowCount(static_cast<int>(result_.answers.size()));
    for (int row = 0; row < answers_->rowCount(); ++row) {
        const fit::FitAnswer& answer = result_.answers[static_cast<std::size_t>(row)];
        const auto cells = answerCells(answer, span);
        const bool missed[AnswerColumns] = {false, misses(answer, "crank"), misses(answer, "transmission"),
                                            misses(answer, "size"), !answer.meets()};
        for (int column = 0; column < AnswerColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(column)]);
            if (missed[column])
                item->setForeground(MissedColor);
            answers_->setItem(row, column, item);
        }
    }
}

// The selected answer is the one previewed and the one "Use" hands over: it fills the result's
// own fields, which the input page reads.
void FitDialog::selectAnswer(int row)
{
    if (row < 0 || row >= static_cast<int>(result_.answers.size()))
        return;
    const fit::FitAnswer& answer = result_.answers[static_cast<std::size_t>(row)];
    result_.hold(answer);
    status_->setText(QStringLiteral("Largest error %1, rms %2 (%3, %4 s)")
                         .arg(errorText(answer.errorMax), errorText(answer.errorRms),
                              QString::fromStdString(fit::stopName(result_.stopped)),
                              QString::number(result_.seconds, 'f', 2)));
    plot_->setPreview(previewOf(answer));
}
