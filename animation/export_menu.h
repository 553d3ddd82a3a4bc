// The animation page's export items in its system menu: Export coupler curve... (CSV, or SVG by
// the file's extension), Save frame as image... (PNG, or SVG drawn by the frame renderer) and
// Copy frame (Ctrl+C).
#pragma once

#include <QByteArray>
#include <QString>

#include "records/process_records.h"

namespace platform {
class Page;
}

// Appends the three items after a separator and makes their shortcuts work on the page.
void addExportMenu(platform::Page& page, ProcessRecords& records);

// The bytes the items write for a chosen path: the curve as SVG when the path ends in .svg, else
// as CSV; the frame as SVG when it ends in .svg, else as PNG. Empty when there is no frame yet.
QByteArray couplerCurveBytes(const LinkageModel& model, const QString& path);
QByteArray frameImageBytes(const ProcessRecords& records, const QString& path);

// Puts the view square, as shown, on the clipboard.
void copyFrame(const ProcessRecords& records);
