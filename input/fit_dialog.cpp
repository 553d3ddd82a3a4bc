// The fit runs on its own thread so that the dialog and the page behind it stay responsive; its
// progress and its answer come back as queued calls on the dialog's thread, and closing the
// dialog stops it and waits, so no fit outlives the points it reads.
#include "input/fit_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/dialog_colors.h"
#include "platform/file_choice.h"
#include "platform/file_io.h"

namespace {

constexpr int ProgressSteps = 1000;
constexpr double PlotMargin = 24;  // pixels around the points' bounding box

QString errorText(double error) { return QString::number(error, 'g', 3); }

}  // namespace

FitPlot::FitPlot(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Points"));
    setMinimumSize(240, 240);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::ClickFocus);
    frameView();
}

void FitPlot::setPoints(std::vector<QPointF> points)
{
    points_ = std::move(points);
    curve_.clear();
    frameView();
    update();
    emit pointsChanged();
}

void FitPlot::setCurve(std::vector<QPointF> curve)
{
    curve_ = std::move(curve);
    update();
}

// Only loading and clearing reframe the view: a click adds a point where the user sees it.
void FitPlot::frameView()
{
    if (points_.size() < 2) {
        scale_ = 1;
        centre_ = points_.empty() ? QPointF(width() / 2.0, height() / 2.0) : centre_;
        return;
    }
    std::vector<fit::TargetPoint> points;
    for (const QPointF& p : points_)
        points.push_back({p.x(), p.y()});
    const fit::PointBox box = fit::pointBox(points);
    const double span = box.span();
    centre_ = {box.minX / 2 + box.maxX / 2, box.minY / 2 + box.maxY / 2};
    scale_ = span > 0 && std::isfinite(span) ? (width() - 2 * PlotMargin) / span : 1.0;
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
    if (curve_.size() > 1) {
        QPainterPath path(toScreen(curve_.front()));
        for (const QPointF& p : curve_)
            path.lineTo(toScreen(p));
        painter.setPen(QPen(QColor(0, 0, 255), 1.5));
        painter.drawPath(path);
    }
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    for (const QPointF& p : points_) {
        const QPointF at = toScreen(p);
        painter.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
        painter.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
    }
}

void FitPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    if (static_cast<int>(points_.size()) >= fit::MaxTargetPoints) {
        emit clickRefused();
        return;
    }
    const QPointF at = toPoints(event->position());
    // The same place twice in a row is not a second point.
    if (!points_.empty() && points_.back() == at)
        return;
    points_.push_back(at);
    curve_.clear();
    update();
    emit pointsChanged();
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

FitDialog::FitDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Fit to points"));
    plot_ = new FitPlot(this);
    load_ = new QPushButton(QStringLiteral("Load points..."), this);
    clear_ = new QPushButton(QStringLiteral("Clear points"), this);
    fit_ = new QPushButton(QStringLiteral("Fit"), this);
    use_ = new QPushButton(QStringLiteral("Use"), this);
    for (QPushButton* button : {load_, clear_, fit_, use_}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    use_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("Fit progress"));
    progress_->setRange(0, ProgressSteps);
    progress_->setValue(0);
    status_ = new StatusLine(QStringLiteral("Click points on the plot or load them."),
                             QStringLiteral("Fit status"), this);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {load_, clear_, fit_, use_})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(plot_);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(progress_);
    layout->addWidget(status_);

    connect(load_, &QPushButton::clicked, this, &FitDialog::loadPoints);
    connect(clear_, &QPushButton::clicked, this, [this] { plot_->setPoints({}); });
    connect(fit_, &QPushButton::clicked, this, &FitDialog::startOrStop);
    connect(use_, &QPushButton::clicked, this, &QDialog::accept);
    connect(plot_, &FitPlot::pointsChanged, this, [this] {
        // A fit of other points is no answer for these.
        result_ = {};
        use_->setEnabled(false);
        progress_->setValue(0);
        // A clicked point has no crank angle, so the timing no longer holds for all of them.
        if (crankDegrees_.size() != plot_->points().size())
            crankDegrees_.clear();
        status_->setText(crankDegrees_.empty()
                             ? QStringLiteral("%1 points").arg(plot_->points().size())
                             : QStringLiteral("%1 points with crank angles").arg(plot_->points().size()));
    });
    connect(plot_, &FitPlot::clickRefused, this, [this] {
        status_->setText(QStringLiteral("A fit takes at most %1 points: the click is not added.")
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

void FitDialog::startOrStop()
{
    if (worker_) {
        stop_.store(true, std::memory_order_release);
        fit_->setEnabled(false);  // until the search under way has ended
        return;
    }
    fit::TargetPoints targets;
    for (const QPointF& p : plot_->points())
        targets.points.push_back({p.x(), p.y()});
    targets.crankDegrees = crankDegrees_;
    if (const std::string problem = fit::checkTargetPoints(targets); !problem.empty()) {
        status_->setText(QString::fromStdString(problem));
        return;
    }
    stop_.store(false, std::memory_order_release);
    const int run = ++run_;
    result_ = {};
    use_->setEnabled(false);
    progress_->setValue(0);
    status_->setText(QStringLiteral("Fitting..."));
    for (QPushButton* button : {load_, clear_})
        button->setEnabled(false);
    plot_->setEnabled(false);
    fit_->setText(QStringLiteral("Stop"));
    fit_->setAccessibleName(fit_->text());
    worker_.reset(QThread::create([this, targets, run] {
        fit::FitSettings settings;
        settings.stop = &stop_;
        settings.progress = [this, run](const fit::FitProgress& progress) {
            QMetaObject::invokeMethod(
                this, [this, run, progress] { showProgress(run, progress); }, Qt::QueuedConnection);
        };
        // A fit that fails on this thread reports no linkage rather than ending the program.
        fit::FitResult result;
        try {
            result = fit::fitPoints(targets, settings);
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
    fit_->setText(QStringLiteral("Fit"));
    fit_->setAccessibleName(fit_->text());
    for (QPushButton* button : {load_, clear_, fit_})
        button->setEnabled(true);
    plot_->setEnabled(true);
    if (!result.found) {
        status_->setText(QStringLiteral("No linkage found (%1).")
                             .arg(QString::fromStdString(fit::stopName(result.stopped))));
        return;
    }
    use_->setEnabled(true);
    status_->setText(QStringLiteral("Largest error %1, rms %2 (%3, %4 s)")
                         .arg(errorText(result.errorMax), errorText(result.errorRms),
                              QString::fromStdString(fit::stopName(result.stopped)),
                              QString::number(result.seconds, 'f', 2)));
    // The preview is the curve the animation will draw, moved into the points' frame.
    std::vector<QPointF> curve;
    for (const fit::TargetPoint& p :
         fit::drawnCurve(result.dimensions, result.clicks, result.originX, result.originY))
        curve.emplace_back(p.x, p.y);
    plot_->setCurve(std::move(curve));
}
