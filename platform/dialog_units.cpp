// Dialog units to pixels and the template fonts' base units and substitutes.
#include "platform/dialog_units.h"

#include <QFontMetricsF>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace platform {

int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // 64-bit intermediate so that a * b cannot overflow; the result is clamped to int.
    const std::int64_t num = static_cast<std::int64_t>(a) * b;
    const std::int64_t den = c;
    const bool negative = (num < 0) != (den < 0);
    const std::int64_t an = num < 0 ? -num : num;
    const std::int64_t ad = den < 0 ? -den : den;
    // Half the divisor is added to the magnitude before the truncating division, and the sign goes
    // back on afterwards: 7 * 6 / 4 is (42 + 2) / 4 = 11, and -7 gives -11.
    std::int64_t q = (an + ad / 2) / ad;
    if (negative)
        q = -q;
    // A quotient that does not fit an int gives -1, as a zero divisor does.
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}

namespace {

struct BaseUnitEntry {
    const char* face;
    int pointSize;
    int width;
    int height;
};

// At 96 dpi; see the header for where each figure comes from.
constexpr std::array<BaseUnitEntry, 4> BaseUnits{{
    {"MS Sans Serif", 8, 6, 13},
    {"Tahoma", 8, 6, 13},
    {"Times New Roman", 12, 9, 18},
    {"Times New Roman MT Extra Bold", 10, 8, 16},
}};

// Fallback of baseUnits for faces and sizes outside the table; 8 points at 96 dpi are measured at
// 11 pixels.
QSize measured(const QString& fontName, int pointSize, int logicalDpi)
{
    QFont font(substituteFamily(fontName));
    // Pixel size from the points at the given dpi, so the answer does not depend on the screen.
    const int px = std::max(1, mulDiv(std::clamp(pointSize, 1, 1000), logicalDpi, 72));
    font.setPixelSize(px);
    const QFontMetricsF metrics(font);
    const double advance
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // An advance that is not finite or is out of range counts as 0, which keeps the cast to int
    // defined; the minimum of 1 below then applies.
    const int total = std::isfinite(advance) && advance >= 0 && advance < 1e6
        ? static_cast<int>(std::lround(advance))
        : 0;
    const double height = metrics.height();
    const int h
        = std::isfinite(height) && height >= 0 && height < 1e6 ? static_cast<int>(std::ceil(height)) : 0;
    // The 52 letters divided by 26 give twice the average width, and (n + 1) / 2 halves it
    // rounding up: a total of 338 gives 13, then 7. A base unit of 0 would collapse every
    // converted size to nothing.
    return {std::max(1, (total / 26 + 1) / 2), std::max(1, h)};
}

}  // namespace

QSize baseUnits(const QString& fontName, int pointSize, int logicalDpi)
{
    if (logicalDpi <= 0 || logicalDpi > 10000)
        logicalDpi = 96;
    // Face and size must both match, so "Tahoma" at 10 points is measured. At 120 dpi the 6 x 13
    // entry becomes 8 x 16.
    for (const auto& entry : BaseUnits) {
        if (fontName.compare(QLatin1String(entry.face), Qt::CaseInsensitive) == 0
            && pointSize == entry.pointSize)
            return {mulDiv(entry.width, logicalDpi, 96), mulDiv(entry.height, logicalDpi, 96)};
    }
    return measured(fontName, pointSize, logicalDpi);
}

QRect dialogUnitsToPixels(const QRect& units, QSize base)
{
    // Each value is rounded on its own, so edges can shift by a pixel: with base width 6, x = 1
    // and width = 1 both become 2, ending at 4, though 2 units convert to 3.
    return {mulDiv(units.x(), base.width(), 4), mulDiv(units.y(), base.height(), 8),
            mulDiv(units.width(), base.width(), 4), mulDiv(units.height(), base.height(), 8)};
}

QSize dialogUnitsToPixels(const QSize& units, QSize base)
{
    return {mulDiv(units.width(), base.width(), 4), mulDiv(units.height(), base.height(), 8)};
}

QString substituteFamily(const QString& templateFontName)
{
    // "MS Sans Serif" contains "Serif" too, so "Sans" has to rule out the serif face.
    const bool sans = templateFontName.contains(QLatin1String("Sans"), Qt::CaseInsensitive);
    if (templateFontName.startsWith(QLatin1String("Times"), Qt::CaseInsensitive)
        || (templateFontName.contains(QLatin1String("Serif"), Qt::CaseInsensitive) && !sans))
        return QStringLiteral("Liberation Serif");
    return QStringLiteral("Liberation Sans");
}

QFont templateFont(const QString& templateFontName, int pointSize)
{
    QFont font(substituteFamily(templateFontName));
    font.setPointSize(std::clamp(pointSize, 1, 1000));
    return font;
}

}  // namespace platform
