// The fit dialog's quick answers: the atlas of linkages asked for when the dialog opens, its
// reading or building shown on a row of its own with a progress bar while the designer goes on
// clicking and tracing, and the atlas's nearest linkages answered the moment a click or a trace
// on the plot ends.
#pragma once

#include "fit/path_fit.h"

#include <QTimer>
#include <QWidget>

#include <vector>

namespace fit {
class Atlas;
class AtlasStore;
}  // namespace fit
class QLabel;
class QProgressBar;
class QTableWidget;

// Each row of the answers' table marked "Quick" in its header: an answer of the atlas that no fit
// has polished yet.
void markQuickRows(QTableWidget& table);
// The status line's text for a quick answer chosen; `span` is the points' span.
QString quickText(const fit::FitAnswer& answer, double span);

// Shown only while the atlas is being read or built; hidden otherwise, so a dialog whose atlas is
// ready looks as it always did.
class QuickAnswers : public QWidget {
    Q_OBJECT
public:
    explicit QuickAnswers(QWidget* parent = nullptr);

    // Asks the store for its atlas (read or built on the store's thread) and follows it until it
    // is ready or known to be missing.
    void useStore(fit::AtlasStore& store);
    // Tells when a press on `plot` ends: a click or a trace is complete.
    void watch(QWidget& plot);
    // The atlas once ready, else null: a fit started now starts from random linkages.
    const fit::Atlas* atlas() const;
    // The atlas's answers for the points, measured against what is asked; empty without an atlas.
    std::vector<fit::FitAnswer> answer(const fit::TargetPoints& targets,
                                       const fit::Requirements& asked) const;

signals:
    void strokeEnded();
    // The atlas arrived while the dialog was open.
    void atlasReady();
    // Why there is no atlas, or why it is not kept; told once in the process's life.
    void atlasNote(const QString& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    fit::AtlasStore* store_ = nullptr;
    QLabel* label_;
    QProgressBar* bar_;
    QTimer poll_{this};
};
