// The fit's worker thread; see fit_run.h.
#include "input/fit_run.h"

// Runs one fit at a time on a worker thread and brings its reports back to the owner's thread. The
// worker's queued calls carry their run's number, and report and finish drop a call whose number
// is no longer current: after run 2 starts, a late result of run 1 goes nowhere.
FitRun::FitRun(QObject* parent) : QObject(parent) { }

FitRun::~FitRun() { stopAndWait(); }

FitRun::Fitter& FitRun::fitter()
{
    static Fitter fitter = fit::fitPoints;
    return fitter;
}

void FitRun::start(const fit::TargetPoints& targets, fit::FitSettings settings)
{
    stopAndWait();
    // Cleared only once the old worker has ended, or that worker could miss its stop.
    stop_.store(false, std::memory_order_release);
    const int run = ++run_;
    worker_.reset(QThread::create([this, targets, settings, run, runFit = fitter()]() mutable {
        settings.stop = &stop_;
        settings.progress = [this, run](const fit::FitProgress& progress) {
            QMetaObject::invokeMethod(
                this, [this, run, progress] { report(run, progress); }, Qt::QueuedConnection);
        };
        // A fit that fails on this thread reports no linkage rather than ending the program.
        fit::FitResult result;
        try {
            result = runFit(targets, settings);
        } catch (...) {
            result = {};
        }
        QMetaObject::invokeMethod(
            this, [this, run, result] { finish(run, result); }, Qt::QueuedConnection);
    }));
    worker_->start();
}

void FitRun::requestStop() { stop_.store(true, std::memory_order_release); }

void FitRun::stopAndWait()
{
    if (!worker_)
        return;
    requestStop();
    worker_->wait();
    worker_.reset();
}

void FitRun::report(int run, const fit::FitProgress& progress)
{
    if (worker_ && run == run_)
        emit progressed(progress);
}

void FitRun::finish(int run, const fit::FitResult& result)
{
    if (!worker_ || run != run_)
        return;
    // This call was queued from inside the worker, which may still be returning; a QThread must
    // not be destroyed while running.
    worker_->wait();
    worker_.reset();
    emit finished(result);
}
