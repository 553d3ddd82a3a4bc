// The command line's texts of a linkage, read strictly in the C locale.
#include "cli/curve_request.h"

#include "cli/messages.h"
#include "files/linkage_file.h"

#include <QStringList>

#include <cmath>
#include <string>

namespace cli {

namespace {

// The bounds a linkage file holds clicks to, so that every clicked linkage can be saved.
constexpr NumberLimits<int> ClickLimits{0, MaxClickCoordinate, false, "pixels"};

// Joins the names in table order, for the error that answers an unknown name.
QString dimensionNamesText()
{
    QStringList names;
    for (const DimensionName& dimension : DimensionNames)
        names << QLatin1String(dimension.name);
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString readDimensionList(const QString& text, DimensionSet& dimensions)
{
    // Filled as a copy and assigned only at the end, so a refusal halfway through the list leaves
    // the caller's set as it was.
    DimensionSet read = dimensions;
    bool given[DimensionCount] = {};
    for (const QString& rawItem : text.split(QLatin1Char(','))) {
        const QString item = rawItem.trimmed();
        // Only the first equals sign splits the item: a=2=3 gives the name a and the value text
        // 2=3.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        // An empty item lands here too, so an empty list or a trailing comma is refused.
        if (equals < 0)
            return QStringLiteral("--dimensions: %1 is not name=value").arg(quoted(item));
        const QString name = item.left(equals).trimmed();
        const QString valueText = item.mid(equals + 1).trimmed();
        int index = 0;
        // The index found here serves both the table and the given flags; DimensionCount means no
        // name matched.
        while (index < DimensionCount && name != QLatin1String(DimensionNames[index].name))
            ++index;
        if (index == DimensionCount)
            return QStringLiteral("--dimensions: unknown dimension %1 (the thirteen are %2)")
                .arg(quoted(name), dimensionNamesText());
        if (given[index])
            return QStringLiteral("--dimensions: %1 is given twice").arg(name);
        double value = 0;
        if (!readWholeText(valueText, value))
            return QStringLiteral("--dimensions: %1=%2 is not a number").arg(name, shown(valueText));
        // The page draws and sweeps any finite value; a linkage file cannot hold the others.
        if (!std::isfinite(value))
            return QStringLiteral("--dimensions: %1=%2 is not a finite number").arg(name, shown(valueText));
        given[index] = true;
        read.*DimensionNames[index].value = value;
    }
    // Duplicates were refused above, so passing this loop means each dimension came exactly once,
    // in whatever order.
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
    // Splitting keeps empty items, so a trailing comma after sixteen numbers counts as a
    // seventeenth and is refused.
    if (items.size() != 2 * JointCount)
        return QStringLiteral("--clicks: %1 numbers, not the eight pairs x1,y1,...,x8,y8").arg(items.size());
    InputSketch read = sketch;
    for (int k = 0; k < 2 * JointCount; ++k) {
        int value = 0;
        if (!readWholeText(items[k].trimmed(), value) || value < ClickLimits.lowest
            || value > ClickLimits.highest)
            return QStringLiteral("--clicks: %1 is not %2")
                .arg(quoted(items[k].trimmed()), limitsText(ClickLimits));
        // Joints are numbered from 1: items 0 and 1 are x and y of joint 1, items 14 and 15 those
        // of joint 8.
        const int joint = k / 2 + 1;
        (k % 2 == 0 ? read.clickX : read.clickY)[joint] = value;
    }
    // Marks all joints as clicked; fields not set here, such as inputAreaSize, keep the caller's
    // values.
    read.clickCount = JointCount;
    sketch = read;
    return {};
}

}  // namespace cli
