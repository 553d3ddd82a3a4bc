// "Fit to points": the designer's points, clicked on a square plot or loaded from a CSV file, and
// the fit of a Stephenson III through them on a worker thread, with its progress, a Stop, and a
// preview of the fitted coupler curve over the points. "Use" hands the fitted linkage to the
// input page.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointF>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "fit/path_fit.h"

class QProgressBar;
class QPushButton;

// The square plot: clicks add points, and the fitted curve is drawn over them. Shows the points'
// bounding box (y up) with a margin, or the plot's own pixels while there are fewer than two.
class FitPlot : public QWidget {
    Q_OBJECT
public:
    explicit FitPlot(QWidget* parent = nullptr);
    const std::vector<QPointF>& points() const { return points_; }
    void setPoints(std::vector<QPointF> points);
    void setCurve(std::vector<QPointF> curve);
    QSize sizeHint() const override { return {320, 320}; }

signals:
    void pointsChanged();
    // A click past MaxTargetPoints, which adds nothing.
    void clickRefused();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void frameView();
    QPointF toScreen(QPointF point) const;
    QPointF toPoints(QPointF screen) const;

    std::vector<QPointF> points_;
    std::vector<QPointF> curve_;  // the fitted coupler curve in the points' frame
    QPointF centre_;              // of the view, in the points' frame
    double scale_ = 1;            // pixels per unit
};

// The dialog's status line (progress, the answer, what was refused), whose text is also its
// accessible description: a screen reader finds it by its name and hears what it says.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    StatusLine(const QString& text, const QString& name, QWidget* parent);
    // Hides QLabel::setText, so that every text the dialog shows reaches the description.
    void setText(const QString& text);
};

class FitDialog : public QDialog {
    Q_OBJECT
public:
    explicit FitDialog(QWidget* parent = nullptr);
    ~FitDialog() override;

    // The fitted linkage, once a fit has found one ("Use" is enabled then).
    const fit::FitResult& result() const { return result_; }
    FitPlot& plot() { return *plot_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void loadPoints();
    void startOrStop();
    // Each takes the number of the fit it reports on: a report of a fit that was stopped and
    // left behind (Escape, a new fit) arrives after it and must change nothing.
    void showProgress(int run, const fit::FitProgress& progress);
    void finishFit(int run, const fit::FitResult& result);
    void stopAndWait();

    FitPlot* plot_;
    QPushButton* load_;
    QPushButton* clear_;
    QPushButton* fit_;
    QPushButton* use_;
    QProgressBar* progress_;
    StatusLine* status_;
    // The loaded points' crank angles (prescribed timing), one for each point of the plot; empty
    // once a click adds a point that has none.
    std::vector<double> crankDegrees_;
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> stop_{false};
    int run_ = 0;  // the fit under way or last finished
    fit::FitResult result_;
};
