// The fit dialog's form: what is asked, the buttons, the answers' table, the progress and the
// status line, and how they follow the plot and the run; see fit_dialog.h.
#include "input/fit_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "input/fit_answers.h"
#include "input/fit_quick.h"
#include "input/fit_requirements.h"
#include "input/fit_run.h"
#include "platform/dialog_colors.h"
#include "platform/file_choice.h"
#include "platform/file_io.h"

namespace {

constexpr int ProgressSteps = 1000;

}  // namespace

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

FitDialog::FitDialog(QWidget* parent) : QDialog(parent), run_(new FitRun(this))
{
    setWindowTitle(QStringLiteral("Fit to points"));
    plot_ = new FitPlot(this);
    asked_ = new RequirementsBox(this);
    makeButtons();
    makeAnswerTable();
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("Fit progress"));
    progress_->setRange(0, ProgressSteps);
    progress_->setValue(0);
    status_ = new StatusLine(QStringLiteral("Click or trace points on the plot, or load them."),
                             QStringLiteral("Fit status"), this);
    quick_ = new QuickAnswers(this);
    quick_->watch(*plot_);
    layOut();
    connectControls();
}

FitDialog::~FitDialog() { run_->stopAndWait(); }

void FitDialog::useAtlas(fit::AtlasStore& store) { quick_->useStore(store); }

void FitDialog::makeButtons()
{
    load_ = new QPushButton(QStringLiteral("Load points..."), this);
    clear_ = new QPushButton(QStringLiteral("Clear points"), this);
    fit_ = new QPushButton(QStringLiteral("Fit"), this);
    use_ = new QPushButton(QStringLiteral("Use"), this);
    for (QPushButton* button : {load_, clear_, fit_, use_}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    use_->setEnabled(false);
}

void FitDialog::makeAnswerTable()
{
    answers_ = new QTableWidget(0, AnswerColumns, this);
    answers_->setAccessibleName(QStringLiteral("Answers"));
    answers_->setHorizontalHeaderLabels(answerHeaders());
    answers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    answers_->setSelectionMode(QAbstractItemView::SingleSelection);
    answers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    answers_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    answers_->horizontalHeader()->setStretchLastSection(true);
    answers_->setMinimumHeight(answers_->horizontalHeader()->sizeHint().height()
                               + fit::DefaultAnswers * answers_->verticalHeader()->defaultSectionSize() + 4);
}

void FitDialog::layOut()
{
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
    layout->addWidget(quick_);
    layout->addWidget(progress_);
    layout->addWidget(status_);
}

void FitDialog::connectControls()
{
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
    connect(plot_, &FitPlot::pointsChanged, this, &FitDialog::pointsChanged);
    connect(plot_, &FitPlot::clickRefused, this, [this] {
        status_->setText(QStringLiteral("A fit takes at most %1 points: the click is not added.")
                             .arg(fit::MaxTargetPoints));
    });
    connect(plot_, &FitPlot::traceCut, this, [this] {
        status_->setText(QStringLiteral("A fit takes at most %1 points: the rest of the trace is not added.")
                             .arg(fit::MaxTargetPoints));
    });
    connect(quick_, &QuickAnswers::strokeEnded, this, &FitDialog::showQuickAnswers);
    // Points given while the atlas was on its way are answered as soon as it is ready.
    connect(quick_, &QuickAnswers::atlasReady, this, [this] {
        if (result_.answers.empty())
            showQuickAnswers();
    });
    connect(quick_, &QuickAnswers::atlasNote, status_, &StatusLine::setText);
    connect(run_, &FitRun::progressed, this, &FitDialog::showProgress);
    connect(run_, &FitRun::finished, this, &FitDialog::finishFit);
}

void FitDialog::pointsChanged()
{
    // A fit of other points is no answer for these.
    result_ = {};
    quickShown_ = false;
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
}

void FitDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !run_->running() && !plot_->points().empty()) {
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
    run_->stopAndWait();
    QDialog::reject();
}

void FitDialog::loadPoints()
{
    const QString path = platform::openFileChooser()(
        {this, QStringLiteral("Load points"), QStringLiteral("Points (*.csv)"), QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (const auto reason = platform::readCappedFile(path, fit::MaxPointsFileBytes, bytes)) {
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
    showQuickAnswers();
}

FitDialogMemory FitDialog::memory() const
{
    FitDialogMemory memory;
    memory.points = plot_->points();
    memory.crankDegrees = crankDegrees_;
    memory.asked = asked_->requirements();
    // Use is enabled exactly while the answers listed are those of the points shown.
    if (use_->isEnabled()) {
        memory.quick = quickShown_;
        memory.answered = true;
        memory.askedOfRun = askedOfRun_;
        memory.result = result_;
        memory.chosenRow = answers_->currentRow();
    }
    return memory;
}

void FitDialog::restore(const FitDialogMemory& memory)
{
    // What is asked first: the points then refuse an order they cannot be asked, as when loaded.
    asked_->setRequirements(memory.asked);
    if (memory.points.empty())
        return;
    crankDegrees_ = memory.crankDegrees;
    plot_->setPoints(memory.points);
    if (!memory.answered)
        return;
    // The answers come back as the fit gave them and as they were shown: the same table, the same
    // preview of the answer chosen.
    askedOfRun_ = memory.askedOfRun;
    finishFit(memory.result);
    if (memory.quick) {
        quickShown_ = true;
        markQuickRows(*answers_);
        selectAnswer(0);
    }
    if (memory.chosenRow > 0 && memory.chosenRow < answers_->rowCount())
        answers_->selectRow(memory.chosenRow);
}

// "Points in order" as the points allow it, said on the status line when they do not.
void FitDialog::showWhetherOrderCanBeAsked()
{
    if (asked_->allowOrder(fit::orderCanBeAsked({targetPointsOf(plot_->points()), crankDegrees_})))
        status_->setText(QStringLiteral("%1 points with crank angles. %2")
                             .arg(plot_->points().size())
                             .arg(RequirementsBox::orderRefusal()));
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
    if (run_->running()) {
        run_->requestStop();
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
    settings.requirements = asked_->requirements();
    // The atlas's nearest linkages, the quick answers among them, are the fit's first starts.
    settings.atlas = quick_->atlas();
    // What the fit measures its answers against: prescribed crank angles out of order ask no
    // order of their own.
    askedOfRun_ = fit::requirementsFor(targets, settings.requirements);
    result_ = {};
    quickShown_ = false;
    answers_->setRowCount(0);
    plot_->setPreview({});
    use_->setEnabled(false);
    progress_->setValue(0);
    status_->setText(QStringLiteral("Fitting..."));
    setRunning(true);
    run_->start(targets, settings);
}

void FitDialog::showProgress(const fit::FitProgress& progress)
{
    const double share = progress.timeLimit > 0 ? progress.seconds / progress.timeLimit : 1.0;
    progress_->setValue(static_cast<int>(std::clamp(share, 0.0, 1.0) * ProgressSteps));
    if (progress.bestError >= 0)
        status_->setText(progressText(progress));
}

void FitDialog::finishFit(const fit::FitResult& result)
{
    result_ = result;
    quickShown_ = false;
    progress_->setValue(ProgressSteps);
    setRunning(false);
    if (!result.found) {
        status_->setText(notFoundText(result));
        return;
    }
    // A fit that names no answers of its own still found one: the linkage of its own fields,
    // measured against what this fit was asked.
    if (result_.answers.empty())
        result_.answers.push_back(fit::measureAnswer(result.targets.points, result.dimensions, result.clicks,
                                                     result.originX, result.originY, askedOfRun_));
    use_->setEnabled(true);
    fillAnswerTable(*answers_, result_.answers, fit::pointSpan(result_.targets.points));
    answers_->setFocus();
    answers_->selectRow(0);
}

// The selected answer is the one previewed and the one "Use" hands over: it fills the result's
// own fields, which the input page reads.
void FitDialog::selectAnswer(int row)
{
    if (row < 0 || row >= static_cast<int>(result_.answers.size()))
        return;
    const fit::FitAnswer& answer = result_.answers[static_cast<std::size_t>(row)];
    result_.hold(answer);
    status_->setText(quickShown_ ? quickText(answer, fit::pointSpan(result_.targets.points))
                                 : chosenText(answer, result_));
    plot_->setPreview(previewOf(answer));
}

// The atlas's answers for the points as they are, listed and marked as quick until a fit
// polishes them; nothing while a fit runs or before the atlas is ready.
void FitDialog::showQuickAnswers()
{
    if (run_->running() || !quick_->atlas())
        return;
    fit::TargetPoints targets;
    targets.points = targetPointsOf(plot_->points());
    targets.crankDegrees = crankDegrees_;
    std::vector<fit::FitAnswer> answers = quick_->answer(targets, asked_->requirements());
    if (answers.empty())
        return;
    result_ = {};
    result_.found = true;
    result_.targets = std::move(targets);
    result_.answers = std::move(answers);
    result_.hold(result_.answers.front());
    quickShown_ = true;
    use_->setEnabled(true);
    fillAnswerTable(*answers_, result_.answers, fit::pointSpan(result_.targets.points));
    markQuickRows(*answers_);
    answers_->selectRow(0);
    selectAnswer(0);
}
