// The answers' texts; see fit_answers.h.
#include "input/fit_answers.h"

#include <QStringList>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Turns a fit's answers into the words the dialog shows. answerCells builds one row of text, with
// a dash where a figure is not finite, and fillAnswerTable writes those rows into the table and
// colours the cells of missed requirements. The remaining functions make the status line's
// sentences. Nothing here keeps state: each text is computed from the answer, result or progress
// passed in.
const QColor MissedColor(200, 0, 0);
const QChar Minus(0x2212);
const QChar Degree(0x00b0);

QString errorText(double error) { return QString::number(error, 'g', 3); }

QString degreesText(double degrees) { return QString::number(degrees, 'f', 0) + Degree; }

// A figure too small for whole degrees or tenths still shows that it is not nothing.
QString byText(double by, int decimals)
{
    // From 1 up the fixed decimals apply, so 12.3 with none gives "12"; below 1 two significant
    // digits are kept, so 0.04 stays "0.04" and not "0".
    return std::abs(by) >= 1 ? QString::number(by, 'f', decimals) : QString::number(by, 'g', 2);
}

QString missText(const fit::Miss& miss)
{
    const std::string_view named = fit::requirementName(miss.kind);
    // The length is passed along because a string_view need not end in a null character.
    const QString name = QString::fromUtf8(named.data(), static_cast<qsizetype>(named.size()));
    switch (miss.kind) {
    case fit::Requirement::Crank:
    // These two are shown as a shortfall in degrees, the other kinds as an excess: a miss by 12.3
    // ends in "−12°".
    case fit::Requirement::Transmission: return name + ' ' + Minus + byText(miss.by, 0) + Degree;
    case fit::Requirement::Order: return name + QStringLiteral(" +%1 rounds").arg(byText(miss.by, 1));
    // Size leaves the switch for the plain "+" text below, which carries no unit.
    case fit::Requirement::Size: break;
    }
    return name + QStringLiteral(" +%1").arg(byText(miss.by, 1));
}

bool misses(const fit::FitAnswer& answer, fit::Requirement requirement)
{
    return std::any_of(answer.misses.begin(), answer.misses.end(),
                       [&](const fit::Miss& miss) { return miss.kind == requirement; });
}

QString crankText(const fit::FitAnswer& answer)
{
    if (answer.crank == CrankMotion::FullTurn)
        return QStringLiteral("full turn");
    if (answer.crank == CrankMotion::Rocker)
        return QStringLiteral("rocker, %1")
            .arg(std::isfinite(answer.crankRangeDeg) ? degreesText(answer.crankRangeDeg)
                                                     : QStringLiteral("\u2014"));
    // Any state other than a full turn or a rocker ends up here.
    return QStringLiteral("not assembled");
}

}  // namespace

QStringList answerHeaders()
{
    return {QStringLiteral("Error (% of span)"), QStringLiteral("Crank"), QStringLiteral("Transmission"),
            QStringLiteral("Size"), QStringLiteral("Meets")};
}

std::array<QString, AnswerColumns> answerCells(const fit::FitAnswer& answer, double span)
{
    const auto finite = [](double value, const QString& text) {
        return std::isfinite(value) ? text : QStringLiteral("\u2014");
    };
    // A span of zero, infinity or NaN makes the share infinite, which the cell shows as a dash. An
    // error of 0.5 on a span of 200 gives 0.25 %.
    const double share = span > 0 && std::isfinite(span) ? answer.errorMax / span * 100 : HUGE_VAL;
    QStringList missed;
    for (const fit::Miss& miss : answer.misses)
        missed << missText(miss);
    // An error too small for two decimals is not shown as none: an exact fit and a close one differ.
    const QString error
        = share < 0.005 ? QStringLiteral("< 0.01 %") : QString::number(share, 'f', 2) + QStringLiteral(" %");
    // The cells follow the order of AnswerColumn, as the headers and the missed flags do.
    return {finite(share, error), crankText(answer),
            finite(answer.transmissionMinDeg, degreesText(answer.transmissionMinDeg)),
            finite(answer.size, QString::number(answer.size, 'f', 1)),
            answer.meets() ? QStringLiteral("yes") : missed.join(QStringLiteral(", "))};
}

void fillAnswerTable(QTableWidget& table, const std::vector<fit::FitAnswer>& answers, double span)
{
    // The rows must exist before the cells are filled, since setItem ignores a row outside the
    // table.
    table.setRowCount(static_cast<int>(answers.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const fit::FitAnswer& answer = answers[static_cast<std::size_t>(row)];
        const auto cells = answerCells(answer, span);
        // The error has no requirement to miss. A missed order has no column of its own, so it
        // reddens only the last cell, where its text stands.
        const bool missed[AnswerColumns]
            = {false, misses(answer, fit::Requirement::Crank), misses(answer, fit::Requirement::Transmission),
               misses(answer, fit::Requirement::Size), !answer.meets()};
        for (int column = 0; column < AnswerColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(column)]);
            if (missed[column])
                item->setForeground(MissedColor);
            // The table takes ownership of the item and deletes the one it replaces.
            table.setItem(row, column, item);
        }
    }
}

QString progressText(const fit::FitProgress& progress)
{
    // showProgress asks for this text only once bestError is zero or more.
    return QStringLiteral("Fitting... best error %1 units").arg(errorText(progress.bestError));
}

QString notFoundText(const fit::FitResult& result)
{
    return QStringLiteral("No linkage found (%1).")
        .arg(QString::fromStdString(fit::stopName(result.stopped)));
}

QString chosenText(const fit::FitAnswer& answer, const fit::FitResult& result)
{
    // In the points' own units, which the linkage takes when it is used, and as the share of
    // their span that the table lists.
    const double span = fit::pointSpan(result.targets.points);
    const double share = span > 0 ? answer.errorMax / span * 100 : HUGE_VAL;
    // Without a usable span the bracketed share is left out and the sentence still reads whole.
    const QString ofSpan = std::isfinite(share)
        ? QStringLiteral(" (%1 % of the points' span)").arg(QString::number(share, 'g', 3))
        : QString();
    return QStringLiteral("Largest error %1 units%2, rms %3 units (%4, %5 s)")
        .arg(errorText(answer.errorMax), ofSpan, errorText(answer.errorRms),
             QString::fromStdString(fit::stopName(result.stopped)), QString::number(result.seconds, 'f', 2));
}
