// The fit dialog's quick answers and the atlas's row; see fit_quick.h.
#include "input/fit_quick.h"

#include "fit/atlas_store.h"
#include "fit/quick_answers.h"
#include "input/fit_answers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableWidget>

#include <algorithm>

namespace {

// How often the row follows the store's thread: often enough for a progress bar, and the atlas
// is looked at within this long of being ready.
constexpr int PollMilliseconds = 100;
constexpr int BarSteps = 1000;

}  // namespace

void markQuickRows(QTableWidget& table)
{
    for (int row = 0; row < table.rowCount(); ++row)
        table.setVerticalHeaderItem(row, new QTableWidgetItem(QStringLiteral("Quick")));
}

QString quickText(const fit::FitAnswer& answer, double span)
{
    return QStringLiteral("Quick answer from the atlas, largest error %1: Fit polishes it.")
        .arg(answerCells(answer, span)[ErrorColumn]);
}

QuickAnswers::QuickAnswers(QWidget* parent) : QWidget(parent)
{
    label_ = new QLabel(this);
    label_->setAccessibleName(QStringLiteral("Atlas status"));
    bar_ = new QProgressBar(this);
    bar_->setAccessibleName(QStringLiteral("Atlas progress"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    layout->addWidget(bar_, 1);
    setVisible(false);
    poll_.setInterval(PollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &QuickAnswers::follow);
}

void QuickAnswers::useStore(fit::AtlasStore& store)
{
    store_ = &store;
    store.request();
    follow();
}

void QuickAnswers::watch(QWidget& plot) { plot.installEventFilter(this); }

const fit::Atlas* QuickAnswers::atlas() const { return store_ ? store_->atlas() : nullptr; }

std::vector<fit::FitAnswer> QuickAnswers::answer(const fit::TargetPoints& targets,
                                                 const fit::Requirements& asked) const
{
    const fit::Atlas* ready = atlas();
    if (!ready)
        return {};
    return fit::quickAnswers(targets, *ready, asked);
}

bool QuickAnswers::eventFilter(QObject* watched, QEvent* event)
{
    // Told after the plot has taken the release, so that the points are complete.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && static_cast<QWidget*>(watched)->isEnabled())
        QMetaObject::invokeMethod(
            this, [this] { emit strokeEnded(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// The row shows what the store's thread is doing; once it has settled, the row hides and the
// dialog hears of the atlas or of why there is none.
void QuickAnswers::follow()
{
    const fit::AtlasStore::Status status = store_->status();
    switch (status.phase) {
    case fit::AtlasStore::Phase::NotAsked:
    case fit::AtlasStore::Phase::Reading:
        label_->setText(QStringLiteral("Reading the atlas of linkages..."));
        bar_->setRange(0, 0);  // busy: a read does not say how far it is
        break;
    case fit::AtlasStore::Phase::Building: {
        const double share = status.wanted > 0
            ? std::clamp(static_cast<double>(status.kept) / static_cast<double>(status.wanted), 0.0, 1.0)
            : 0.0;
        label_->setText(QStringLiteral("Building the atlas of linkages (once); fits start from random "
                                       "linkages until it is ready:"));
        bar_->setRange(0, BarSteps);
        bar_->setValue(static_cast<int>(share * BarSteps));
        break;
    }
    case fit::AtlasStore::Phase::Ready:
    case fit::AtlasStore::Phase::Unavailable: {
        // Only an atlas that arrives while the dialog is open answers points already given: points
        // the dialog opens with wait for a click, a trace or Fit, as they always did.
        const bool arrived = poll_.isActive();
        poll_.stop();
        setVisible(false);
        if (const std::string note = store_->noteOnce(); !note.empty())
            emit atlasNote(status.phase == fit::AtlasStore::Phase::Ready
                               ? QStringLiteral("The atlas of linkages is not kept: %1.")
                                     .arg(QString::fromStdString(note))
                               : QStringLiteral("No atlas of linkages (%1): fits start from random linkages.")
                                     .arg(QString::fromStdString(note)));
        if (status.phase == fit::AtlasStore::Phase::Ready && arrived)
            emit atlasReady();
        return;
    }
    }
    setVisible(true);
    if (!poll_.isActive())
        poll_.start();
}
