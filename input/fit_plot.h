// The fit dialog's square plot: the designer's points, clicked or traced on it, and the chosen
// answer's linkage turning over its coupler curve and the points.
#pragma once

#include "fit/path_fit.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <array>
#include <utility>
#include <vector>

// A fitted linkage as the preview draws it: every joint of every row the animation solves, in the
// points' frame, and the links between joints.
struct LinkagePreview {
    std::vector<std::array<QPointF, JointCount>> rows;  // indexed by joint slot
    std::vector<std::pair<int, int>> links;             // pairs of joint slots
    std::vector<int> groundSlots;                       // drawn as pivots, at their place in row 0
    std::vector<QPointF> curve;                         // the coupler curve the animation draws
};

// The plot's points as the fit takes them.
std::vector<fit::TargetPoint> targetPointsOf(const std::vector<QPointF>& points);

// The linkage of an answer as the fit swept it, the way the animation will sweep it, in the
// points' frame.
LinkagePreview previewOf(const fit::FitAnswer& answer);

// The square plot: a click adds a point, a press and drag traces a stroke that becomes points
// along it; the selected answer's linkage turns over its curve and the points. Shows the points'
// bounding box (y up) with a margin, or the plot's own pixels while there are fewer than two;
// with a linkage shown, everything it reaches over its whole motion.
class FitPlot : public QWidget {
    Q_OBJECT
public:
    explicit FitPlot(QWidget* parent = nullptr);
    const std::vector<QPointF>& points() const { return points_; }
    void setPoints(std::vector<QPointF> points);
    void setPreview(LinkagePreview preview);
    // Where a place of the points' frame is drawn, in the plot's pixels.
    QPointF toScreen(QPointF point) const;
    QSize sizeHint() const override { return {320, 320}; }

signals:
    void pointsChanged();
    // A click past MaxTargetPoints, which adds nothing.
    void clickRefused();
    // A trace that reached MaxTargetPoints: the rest of its stroke added nothing.
    void traceCut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void frameView();
    QPointF toPoints(QPointF screen) const;
    double markSpacing() const;
    bool addPoint(QPointF screen);
    void turnCrank();
    void paintLinks(QPainter& painter, const std::array<QPointF, JointCount>& row) const;
    void paintPoints(QPainter& painter) const;
    void paintCurveAndStroke(QPainter& painter) const;
    void paintJoints(QPainter& painter, const std::array<QPointF, JointCount>& row) const;

    std::vector<QPointF> points_;
    LinkagePreview preview_;
    std::size_t shownRow_ = 0;  // of preview_.rows
    QTimer motion_{this};       // turns the previewed crank while the plot is on screen
    // The stroke of a press and drag, in pixels, while the button is down.
    bool tracing_ = false;
    bool traceCut_ = false;
    std::vector<QPointF> stroke_;
    QPointF lastAdded_;  // pixels: where the stroke's last point was added
    QPointF centre_;     // of the view, in the points' frame
    double scale_ = 1;   // pixels per unit
};
