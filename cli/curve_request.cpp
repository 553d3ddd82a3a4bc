// The command line's texts of a linkage, read strictly in the C locale.
#include "cli/curve_request.h"

#include "files/linkage_file.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>

namespace cli {

namespace {

// The whole text must be the number: "2x" or "2 " is not one. from_chars knows no locale.
template <typename Number> bool readWhole(const QString& text, Number& value)
{
    const std::string bytes = text.toStdString();
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && !bytes.empty();
}

}  // namespace

QString readDimensionList(const QString& text, DimensionSet& dimensions)
{
    DimensionSet read = dimensions;
    bool given[DimensionCount] = {};
    for (const QString& rawItem : text.split(QLatin1Char(','))) {
        const QString item = rawItem.trimmed();
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            return QStringLiteral("--dimensions: \"%1\" is not name=value").arg(item);
        const QString name = item.left(equals).trimmed();
        const QString valueText = item.mid(equals + 1).trimmed();
        int index = 0;
        while (index < DimensionCount && name != QLatin1String(DimensionNames[index].name))
            ++index;
        if (index == DimensionCount)
            return QStringLiteral("--dimensions: unknown dimension \"%1\" (the thirteen are "
                                  "a, Bx, By, c, b, d, e, Gx, Gy, f, g, h, i)")
                .arg(name);
        if (given[index])
            return QStringLiteral("--dimensions: %1 is given twice").arg(name);
        double value = 0;
        if (!readWhole(valueText, value))
            return QStringLiteral("--dimensions: %1=%2 is not a number").arg(name, valueText);
        // The page draws and sweeps any finite value; a linkage file cannot hold the others.
        if (!std::isfinite(value))
            return QStringLiteral("--dimensions: %1=%2 is not a finite number").arg(name, valueText);
        given[index] = true;
        read.*DimensionNames[index].value = value;
    }
    for (int index = 0; index < DimensionCount; ++index) {
        if (!given[index])
            return QStringLiteral("--dimensions: %1 is missing (all thirteen are needed)")
                .arg(QLatin1String(DimensionNames[index].name));
    }
    dimensions = read;
    return {};
}

QString readClickList(const QString& text, InputSketch& sketch)
{
    const QStringList items = text.split(QLatin1Char(','));
    if (items.size() != 2 * JointCount)
        return QStringLiteral("--clicks: %1 numbers, not the eight pairs x1,y1,...,x8,y8").arg(items.size());
    InputSketch read = sketch;
    for (int k = 0; k < 2 * JointCount; ++k) {
        // The bounds a linkage file holds clicks to, so that every clicked linkage can be saved.
        int value = 0;
        if (!readWhole(items[k].trimmed(), value) || value < 0 || value > MaxClickCoordinate)
            return QStringLiteral("--clicks: \"%1\" is not a whole number of pixels from 0 to %2")
                .arg(items[k].trimmed())
                .arg(MaxClickCoordinate);
        const int joint = k / 2 + 1;
        (k % 2 == 0 ? read.clickX : read.clickY)[joint] = value;
    }
    read.clickCount = JointCount;
    sketch = read;
    return {};
}

QString readStepPosition(const QString& text, int& stepPosition)
{
    int value = 0;
    if (!readWhole(text.trimmed(), value) || value < 0 || value > 100)
        return QStringLiteral("--step-position: \"%1\" is not a whole number from 0 to 100").arg(text);
    stepPosition = value;
    return {};
}

}  // namespace cli
