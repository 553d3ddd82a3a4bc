// Dialog units to pixels, the base units of the template fonts, and the Debian fonts that stand in
// for the template fonts when text is drawn.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace platform {

// a * b / c rounded half away from zero, as the window system scales dialog units.
// c == 0 gives -1, the window system's answer to a division by zero.
int mulDiv(int a, int b, int c);

// Base units (width, height) in pixels of a template font at the given logical dpi.
// The table is at 96 dpi and scales by dpi / 96:
//   "MS Sans Serif" 8, "Tahoma" 8                      -> 6 x 13 (the figures the templates were made for)
//   "Times New Roman" 12                               -> 9 x 18 (measured: Liberation Serif 16 px)
//   "Times New Roman MT Extra Bold" 10                 -> 8 x 16 (fixed: the system font's figures)
// No Debian font measures 6 x 13 at 8 points (Liberation Sans 6 x 12, DejaVu Sans 7 x 13), so the
// sans entry is fixed at the templates' own figures; the Times New Roman entry is Liberation Serif's,
// which has the metrics of the Times face. The "MT Extra Bold" face is a symbol font that desktops
// rarely have, so its dialog falls back to the system font's 8 x 16 units: with anything narrower
// the title page (314 units wide) would cut off its 600-pixel banner, which starts 7 units in.
// Any other face or size is measured from its substitute font: width = (advance of A-Z a-z / 26 + 1) / 2,
// height = the font's line height, both in whole pixels.
QSize baseUnits(const QString& fontName, int pointSize, int logicalDpi);

// Dialog-unit rectangle to pixels with the given base units: x * base width / 4, y * base height / 8.
QRect dialogUnitsToPixels(const QRect& units, QSize base);
QSize dialogUnitsToPixels(const QSize& units, QSize base);

// The Debian face drawn in place of a template face: "Liberation Sans" for the sans faces
// ("MS Sans Serif", "Tahoma"), "Liberation Serif" for the Times faces (fonts-liberation2).
QString substituteFamily(const QString& templateFontName);

// The substitute font at the template's point size.
QFont templateFont(const QString& templateFontName, int pointSize);

}  // namespace platform
