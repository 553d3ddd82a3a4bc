// What the designer asks of a fitted linkage, as the fit dialog's "Requirements" box shows it:
// a crank that turns fully, a least transmission angle, a largest size and the points in order,
// the last refused while the points' crank angles cannot be asked it.
#pragma once

#include "fit/requirements.h"

#include <QGroupBox>
#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

class RequirementsBox : public QGroupBox {
    Q_OBJECT
public:
    // Opens as the fit asks by default.
    explicit RequirementsBox(QWidget* parent);

    fit::Requirements requirements() const;
    // Shows what was asked before, each field held to its range.
    void setRequirements(const fit::Requirements& asked);
    // "Points in order" as the points allow it: refused, unchecked and told in its tool tip while
    // they cannot be asked it, given back as the user left it once they can. True when it has
    // just been refused.
    bool allowOrder(bool askable);
    // Why the order is refused, as the status line and the tool tip say it.
    static QString orderRefusal();

private:
    QCheckBox* fullTurn_;
    QSpinBox* leastTransmission_;
    QDoubleSpinBox* largestSize_;
    QCheckBox* inOrder_;
    bool orderRefused_ = false;
    bool orderWanted_ = true;  // what the box held before it was refused
};
