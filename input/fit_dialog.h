// "Fit to points": the designer's points, clicked, traced or loaded from a CSV file, what the
// designer asks of the linkage (a crank that turns fully, a least transmission angle, a largest
// size, the points in order), and the fit of a Stephenson III through them on a worker thread,
// with its progress and a Stop. Its answers are listed side by side; the selected one is previewed
// as its whole linkage turning over its coupler curve and the points, and "Use" hands it to the
// input page. The plot is fit_plot.h, the requirements fit_requirements.h, the answers' texts
// fit_answers.h, the run fit_run.h.
#pragma once

#include "fit/atlas_store.h"
#include "fit/path_fit.h"
#include "input/fit_plot.h"

#include <QDialog>
#include <QLabel>

#include <vector>

class FitRun;
class QuickAnswers;
class QProgressBar;
class QPushButton;
class QTableWidget;
class RequirementsBox;

// The dialog's status line (progress, the answer, what was refused), whose text is also its
// accessible description: a screen reader finds it by its name and hears what it says.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    StatusLine(const QString& text, const QString& name, QWidget* parent);
    // Hides QLabel::setText, so that every text the dialog shows reaches the description.
    void setText(const QString& text);
};

// What the dialog shows, kept when it closes so that it opens again as the designer left it: the
// points with their crank angles, what is asked, and the answers of the last fit of these points.
struct FitDialogMemory {
    std::vector<QPointF> points;
    std::vector<double> crankDegrees;
    fit::Requirements asked;
    // A fit of these points found answers: what it was asked, its result and the answer chosen.
    bool answered = false;
    fit::Requirements askedOfRun;
    fit::FitResult result;
    int chosenRow = 0;
    bool quick = false;  // the answers are the atlas's quick answers, not yet polished by a fit
};

class FitDialog : public QDialog {
    Q_OBJECT
public:
    explicit FitDialog(QWidget* parent = nullptr);
    ~FitDialog() override;

    // The fit's result, its own fields those of the selected answer and its targets the points
    // it was run on ("Use" is enabled once a fit has found one): what the input page takes.
    const fit::FitResult& result() const { return result_; }
    FitPlot& plot() { return *plot_; }
    // Answers quickly from the store's atlas when a click or a trace ends, and starts fits from
    // it; asks the store for it now. Without a store, fits start from random linkages.
    void useAtlas(fit::AtlasStore& store);

    // What the dialog shows now, and the same put back into a dialog just made.
    FitDialogMemory memory() const;
    void restore(const FitDialogMemory& memory);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void makeButtons();
    void makeAnswerTable();
    void layOut();
    void connectControls();
    void pointsChanged();

    void loadPoints();
    void startOrStop();
    void showProgress(const fit::FitProgress& progress);
    void finishFit(const fit::FitResult& result);
    void setRunning(bool running);
    void showWhetherOrderCanBeAsked();
    void selectAnswer(int row);
    void showQuickAnswers();

    FitPlot* plot_;
    RequirementsBox* asked_;
    QPushButton* load_;
    QPushButton* clear_;
    QPushButton* fit_;
    QPushButton* use_;
    QTableWidget* answers_;
    QProgressBar* progress_;
    StatusLine* status_;
    FitRun* run_;
    QuickAnswers* quick_;
    bool quickShown_ = false;  // the answers listed are the atlas's, not yet polished by a fit
    // The loaded points' crank angles (prescribed timing), one for each point of the plot; empty
    // once a click adds a point that has none.
    std::vector<double> crankDegrees_;
    fit::Requirements askedOfRun_;  // what the fit under way or last finished was asked
    fit::FitResult result_;
};
