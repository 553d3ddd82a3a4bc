// The Kinematics and Forces windows' shared frame: markers that move only when the shown row's
// angle does, so that the animation's frames cost the same with a window open.
#include "animation/crank_angle_window.h"

#include "model/crank_angle.h"
#include "model/motion.h"
#include "platform/file_choice.h"
#include "platform/page.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

CrankAngleWindow::CrankAngleWindow(const char* title, QWidget* page)
    : QWidget(page, Qt::Window), markerAngle_(std::numeric_limits<double>::quiet_NaN())
{
    setWindowTitle(QString::fromLatin1(title));
    setAttribute(Qt::WA_DeleteOnClose);
}

void CrankAngleWindow::readRowAngles(const LinkageModel& model, std::size_t rowCount)
{
    angles_.resize(rowCount);
    lowestAngle_ = 0;
    highestAngle_ = 0;
    for (std::size_t row = 0; row < angles_.size(); ++row) {
        const double angle = angles_[row] = sweptCrankDegrees(model, static_cast<int>(row));
        lowestAngle_ = row == 0 ? angle : std::min(lowestAngle_, angle);
        highestAngle_ = row == 0 ? angle : std::max(highestAngle_, angle);
    }
    if (highestAngle_ <= lowestAngle_)
        highestAngle_ = lowestAngle_ + 1;
    markerAngle_ = std::numeric_limits<double>::quiet_NaN();
}

void CrankAngleWindow::moveMarkers(const LinkageModel& model)
{
    const int row = shownStep(model);
    const double angle = row >= 0 && static_cast<std::size_t>(row) < angles_.size()
        ? angles_[static_cast<std::size_t>(row)]
        : std::numeric_limits<double>::quiet_NaN();
    if (angle == markerAngle_ || (std::isnan(angle) && std::isnan(markerAngle_)))
        return;
    markerAngle_ = angle;
    placeMarkers();
}

void CrankAngleWindow::placeMarkers()
{
    for (CrankAnglePlot* plot : plots_)
        placeMarker(*plot, markerAngle_);
}

void CrankAngleWindow::exportCsv(const QString& title, const std::function<std::string()>& csv)
{
    const QString path = platform::saveFileChooser()(
        {this, title, QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    if (const auto reason = platform::writeFileAtomically(path, QByteArray::fromStdString(csv())))
        platform::messageBox(QStringLiteral("Cannot save %1: %2.").arg(QFileInfo(path).fileName(), *reason));
}

void CrankAngleWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The plots are laid out once the window is shown; the markers follow their final place.
    QTimer::singleShot(0, this, [this] { placeMarkers(); });
}

void CrankAngleWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// Runs its actions once the page is shown, in the order they were asked for: a Forces window
// reopened after the Kinematics window finds it open and stands beside it.
class OpenWhenShown : public QObject {
public:
    explicit OpenWhenShown(platform::Page& page) : QObject(&page), page_(page)
    {
        setObjectName(Name);
        page.installEventFilter(this);
    }
    // Found by name: without a meta-object of its own, a search by type would find any child.
    static constexpr char Name[] = "openWhenShown";
    std::vector<std::function<void()>> actions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &page_ && event->type() == QEvent::Show) {
            page_.removeEventFilter(this);
            setObjectName(QString());
            // After the show has been handled, so that the page has its place and first frame.
            QTimer::singleShot(0, &page_,
                               [page = QPointer<platform::Page>(&page_), run = std::move(actions)] {
                                   for (const std::function<void()>& open : run) {
                                       if (page && page->isVisible())
                                           open();
                                   }
                               });
            deleteLater();
        }
        return false;
    }

private:
    platform::Page& page_;
};

}  // namespace

void addWindowItem(platform::Page& page, const QString& text, bool wasOpen, const std::function<void()>& open)
{
    platform::addMenuItem(page, text, {}, open);
    if (!wasOpen)
        return;
    auto* waiting = dynamic_cast<OpenWhenShown*>(
        page.findChild<QObject*>(QLatin1String(OpenWhenShown::Name), Qt::FindDirectChildrenOnly));
    if (!waiting)
        waiting = new OpenWhenShown(page);
    waiting->actions.push_back(open);
}
