// A fit on its own thread, so that the dialog and the page behind it stay responsive: the worker,
// its stop flag, the number of the run under way, and the seam where a test puts another fit in
// place of fit::fitPoints. Its reports come back as queued calls on the owner's thread, and only
// those of the run under way are passed on.
#pragma once

#include "fit/path_fit.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class FitRun : public QObject {
    Q_OBJECT
public:
    explicit FitRun(QObject* parent = nullptr);
    // Stops the run under way and waits for it, so no fit outlives the points it reads.
    ~FitRun() override;

    // What runs a fit on the worker thread: fit::fitPoints, unless a test puts another in its
    // place for the life of a dialog it opens.
    using Fitter = std::function<fit::FitResult(const fit::TargetPoints&, const fit::FitSettings&)>;
    static Fitter& fitter();

    bool running() const { return worker_ != nullptr; }
    // A new run; whatever report of an earlier one still arrives is left behind.
    void start(const fit::TargetPoints& targets, fit::FitSettings settings);
    // Asks the run to stop: it ends its search and reports what it found.
    void requestStop();
    // Stops the run and waits for it: nothing of it is reported.
    void stopAndWait();

signals:
    void progressed(const fit::FitProgress& progress);
    // The run's result, the points it was run on among its fields; the run has ended.
    void finished(const fit::FitResult& result);

private:
    void report(int run, const fit::FitProgress& progress);
    void finish(int run, const fit::FitResult& result);

    std::unique_ptr<QThread> worker_;
    std::atomic<bool> stop_{false};
    int run_ = 0;  // the run under way or last finished
};
