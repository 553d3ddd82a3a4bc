// The fit's answers in the dialog's words: the table's cells, which of them a requirement
// missed, and the status line's texts for a fit under way, one that found nothing and the
// answer chosen.
#pragma once

#include "fit/path_fit.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QTableWidget;

enum AnswerColumn { ErrorColumn, CrankColumn, TransmissionColumn, SizeColumn, MeetsColumn, AnswerColumns };

// The table's header and its accessible name.
QStringList answerHeaders();

// A cell for each column, as the table shows the answer; `span` is the points' span, that its
// error is a share of.
std::array<QString, AnswerColumns> answerCells(const fit::FitAnswer& answer, double span);

// One row of the table for each answer, the cells of a missed requirement in red.
void fillAnswerTable(QTableWidget& table, const std::vector<fit::FitAnswer>& answers, double span);

QString progressText(const fit::FitProgress& progress);
QString notFoundText(const fit::FitResult& result);
// The chosen answer's errors and how its fit ended.
QString chosenText(const fit::FitAnswer& answer, const fit::FitResult& result);
