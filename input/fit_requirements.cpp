// The fit dialog's requirements box; see fit_requirements.h.
#include "input/fit_requirements.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLocale>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// The largest size a user may ask for, in sizes of the points: any linkage larger is no design.
constexpr double LargestSizeAsked = 1000;

}  // namespace

RequirementsBox::RequirementsBox(QWidget* parent) : QGroupBox(QStringLiteral("Requirements"), parent)
{
    const fit::Requirements asked;
    fullTurn_ = new QCheckBox(QStringLiteral("Crank turns fully"), this);
    fullTurn_->setChecked(asked.crank == fit::CrankRequirement::FullTurn);
    leastTransmission_ = new QSpinBox(this);
    leastTransmission_->setRange(0, static_cast<int>(fit::Requirements::MaxTransmissionLimit));
    // Held to the field's range before it becomes whole degrees.
    leastTransmission_->setValue(static_cast<int>(
        std::lround(std::clamp(asked.minTransmissionDeg, 0.0, fit::Requirements::MaxTransmissionLimit))));
    leastTransmission_->setSuffix(QString(QChar(0x00b0)));
    largestSize_ = new QDoubleSpinBox(this);
    // Numbers read and shown as everywhere else in the program, a point before the decimals,
    // whatever the desktop's language.
    for (QAbstractSpinBox* box :
         {static_cast<QAbstractSpinBox*>(leastTransmission_), static_cast<QAbstractSpinBox*>(largestSize_)})
        box->setLocale(QLocale::c());
    largestSize_->setRange(fit::Requirements::MinSizeLimit, LargestSizeAsked);
    largestSize_->setDecimals(1);
    largestSize_->setValue(asked.maxSize);
    largestSize_->setSuffix(QStringLiteral(" \u00d7 points"));
    largestSize_->setToolTip(QStringLiteral("Every joint over the whole motion, ground pivots included, "
                                            "as many times the size of the points"));
    inOrder_ = new QCheckBox(QStringLiteral("Points in order"), this);
    inOrder_->setChecked(asked.order == fit::OrderRequirement::Given);
    fullTurn_->setAccessibleName(fullTurn_->text());
    leastTransmission_->setAccessibleName(QStringLiteral("Least transmission angle"));
    largestSize_->setAccessibleName(QStringLiteral("Largest size"));
    inOrder_->setAccessibleName(inOrder_->text());
    auto* form = new QFormLayout(this);
    form->addRow(fullTurn_);
    form->addRow(QStringLiteral("Least transmission angle"), leastTransmission_);
    form->addRow(QStringLiteral("Largest size"), largestSize_);
    form->addRow(inOrder_);
}

fit::Requirements RequirementsBox::requirements() const
{
    fit::Requirements asked;
    asked.crank = fullTurn_->isChecked() ? fit::CrankRequirement::FullTurn : fit::CrankRequirement::Any;
    asked.minTransmissionDeg = leastTransmission_->value();
    asked.maxSize = largestSize_->value();
    asked.order = inOrder_->isChecked() ? fit::OrderRequirement::Given : fit::OrderRequirement::Any;
    return asked;
}

void RequirementsBox::setRequirements(const fit::Requirements& asked)
{
    fullTurn_->setChecked(asked.crank == fit::CrankRequirement::FullTurn);
    if (std::isfinite(asked.minTransmissionDeg))
        leastTransmission_->setValue(static_cast<int>(
            std::lround(std::clamp(asked.minTransmissionDeg, 0.0, fit::Requirements::MaxTransmissionLimit))));
    largestSize_->setValue(asked.maxSize);
    orderWanted_ = asked.order == fit::OrderRequirement::Given;
    if (!orderRefused_)
        inOrder_->setChecked(orderWanted_);
}

QString RequirementsBox::orderRefusal()
{
    return QStringLiteral("The crank angles pass the points out of order, so Points in order "
                          "cannot be asked of them.");
}

bool RequirementsBox::allowOrder(bool askable)
{
    if (askable == !orderRefused_)
        return false;
    orderRefused_ = !askable;
    // A box left checked would say the fit keeps an order it cannot ask, and every answer's
    // "Meets" would then say yes to it; the command line refuses the same request outright.
    if (orderRefused_)
        orderWanted_ = inOrder_->isChecked();
    inOrder_->setChecked(orderRefused_ ? false : orderWanted_);
    inOrder_->setEnabled(!orderRefused_);
    inOrder_->setToolTip(orderRefused_ ? orderRefusal() : QString());
    return orderRefused_;
}
