// The page's force arrows. Their forces are computed again only when a sweep or the inputs change
// them, and their scale with them, so a frame with arrows costs only the arrows' drawing.
#include "animation/force_arrows.h"

#include "animation/crank_angle_plot.h"
#include "animation/forces_of_rows.h"
#include "animation/frame_renderer.h"
#include "platform/page.h"

#include <QAction>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor ArrowColour(150, 0, 170);
// The longest arrow on the page, in pixels, for a force at the top of the motion's robust range.
constexpr double ArrowPixels = 60;
// Forces beyond that range are drawn at most this long, in their own direction.
constexpr double LongestArrowPixels = ArrowPixels * 1.5;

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

// One scale for the whole motion, so that an arrow's length shows how the force changes; a few
// huge forces near a limit position do not shrink the rest.
double arrowScale(const std::vector<RowForces>& rows)
{
    std::vector<double> magnitudes;
    magnitudes.reserve(rows.size() * ForceJointCount);
    for (const RowForces& row : rows) {
        for (int joint = 1; joint <= ForceJointCount; ++joint)
            magnitudes.push_back(jointForce(row, joint));
    }
    return ArrowPixels / robustAxisTop(std::move(magnitudes)).top;
}

// An arrow from `from` along `along` pixels, with its head; none shorter than a pixel or without a
// value.
void drawArrow(QPainter& painter, QPointF from, QPointF along)
{
    const double length = std::hypot(along.x(), along.y());
    if (!std::isfinite(length) || length < 1)
        return;
    if (length > LongestArrowPixels)
        along *= LongestArrowPixels / length;
    const double shown = std::min(length, LongestArrowPixels);
    const QPointF to = from + along;
    painter.drawLine(from, to);
    const QPointF unit = along / shown;
    const QPointF across(-unit.y(), unit.x());
    const double head = std::min(8.0, shown / 2);
    const QPointF head1 = to - unit * head + across * (head / 2);
    const QPointF head2 = to - unit * head - across * (head / 2);
    painter.drawPolygon(QPolygonF{to, head1, head2});
}

}  // namespace

void addForceArrowsItem(platform::Page& page)
{
    QAction* arrows = platform::addMenuItem(page, QStringLiteral("Force arro&ws"), {}, [] {});
    if (arrows) {
        arrows->setCheckable(true);
        arrows->setStatusTip(QStringLiteral("Draw each joint's force at the shown crank angle as an arrow."));
        QObject::connect(arrows, &QAction::toggled, &page, [&page] { page.update(); });
    }
    new ForceArrows(page, arrows);
}

void paintForceArrows(QPainter& painter, platform::Page& page, const ProcessRecords& records)
{
    ForceArrows* arrows = arrowsOf(page);
    if (!arrows || !arrows->shown())
        return;
    const LinkageModel& model = records.model;
    const bool changed = arrows->rows.update(model, records.forceInputs);
    const std::vector<RowForces>& rows = arrows->rows.forces().rows;
    if (changed)
        arrows->scale = arrowScale(rows);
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
        drawArrow(painter, jointInFrame(model, records.view, joint),
                  QPointF(row.fx[k] * arrows->scale, -row.fy[k] * arrows->scale));
    }
    painter.restore();
}
