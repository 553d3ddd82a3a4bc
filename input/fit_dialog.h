// "Fit to points": the designer's points, clicked, traced or loaded from a CSV file, what the
// designer asks of the linkage (a crank that turns fully, a least transmission angle, a largest
// size, the points in order), and the fit of a Stephenson III through them on a worker thread,
// with its progress and a Stop. Its answers are listed side by side; the selected one is previewed
// as its whole linkage turning over its coupler curve and the points, and "Use" hands it to the
// input page.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointF>
#include <QThread>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fit/path_fit.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// A fitted linkage as the preview draws it: every joint of every row the animation solves, in the
// points' frame, and the links between joints.
struct LinkagePreview {
    std::vector<std::array<QPointF, JointCount>> rows;  // indexed by joint slot
    std::vector<std::pair<int, int>> links;             // pairs of joint slots
    std::vector<int> groundSlots;                       // drawn as pivots, at their place in row 0
    std::vector<QPointF> curve;                         // the coupler curve the animation draws
};

// The linkage of an answer swept as the animation will sweep it, moved into the points' frame.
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

    // The fit's result, its own fields those of the selected answer ("Use" is enabled once a fit
    // has found one): what the input page takes.
    const fit::FitResult& result() const { return result_; }
    FitPlot& plot() { return *plot_; }

    // What runs a fit on the worker thread: fit::fitPoints, unless a test puts another in its
    // place for the life of a dialog it opens.
    using Fitter = std::function<fit::FitResult(const fit::TargetPoints&, const fit::FitSettings&)>;
    static Fitter& fitter();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void loadPoints();
    void startOrStop();
    fit::Requirements requirements() const;
    // Each takes the number of the fit it reports on: a report of a fit that was stopped and
    // left behind (Escape, a new fit) arrives after it and must change nothing.
    void showProgress(int run, const fit::FitProgress& progress);
    void finishFit(int run, const fit::FitResult& result);
    void stopAndWait();
    void setRunning(bool running);
    // "Points in order" as the points allow it, said on the status line when they do not.
    void showWhetherOrderCanBeAsked();
    void listAnswers();
    void selectAnswer(int row);

    FitPlot* plot_;
    QGroupBox* asked_;
    QCheckBox* fullTurn_;
    QSpinBox* leastTransmission_;
    QDoubleSpinBox* largestSize_;
    QCheckBox* inOrder_;
    QPushButton* load_;
    QPushButton* clear_;
    QPushButton* fit_;
    QPushButton* use_;
    QTableWidget* answers_;
    QProgressBar* progress_;
    StatusLine* status_;
    // The loaded points' crank angles (prescribed timing), one for each point of the plot; empty
    // once a click adds a point that has none.
    std::vector<double> crankDegrees_;
    // Set while those angles pass the points out of order, which "Points in order" cannot ask;
    // what the box held before, given back once the points can be asked it again.
    bool orderRefused_ = false;
    bool orderWanted_ = true;
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> stop_{false};
    int run_ = 0;                   // the fit under way or last finished
    fit::Requirements askedOfRun_;  // what that fit was asked
    fit::FitResult result_;
};
