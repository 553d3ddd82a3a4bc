// The forces' options: each a number within limits that keep every product of the model finite,
// and the load as a pair.
#include "cli/force_options.h"

#include "cli/messages.h"
#include "files/number_format.h"

#include <QStringList>

#include <cmath>

namespace cli {

namespace {

// Formats a default for the help texts below with the files' own number format. Each caller passes
// a field of a fresh ForceInputs{}, so the help follows the struct when a default there changes.
QString defaultText(double value) { return QString::fromStdString(formatNumber(value)); }

// Wide enough for any machine a designer draws, narrow enough that squares of speeds, masses and
// lengths stay far from overflow.
constexpr double MaxLoad = 1e12;

// Zero is accepted, because lowestExcluded is false, and gives bars without mass; a negative
// density is refused.
const NumberOption<double> Density{
    {{QStringLiteral("density")},
     QStringLiteral("KG/M"),
     QStringLiteral("mass per metre of every bar (default %1)").arg(defaultText(ForceInputs{}.density))},
    {0, 1e6, false, "kilograms per metre"}};
// The one option here whose lower limit is excluded: 0 is refused, and the refusal reads "above 0
// and at most 1000" rather than "from 0 to 1000".
const NumberOption<double> LengthUnit{{{QStringLiteral("length-unit")},
                                       QStringLiteral("M"),
                                       QStringLiteral("metres in one unit of the linkage (default %1:\n"
                                                      "clicked pixels read as millimetres)")
                                           .arg(defaultText(ForceInputs{}.lengthUnit))},
                                      {0, 1e3, true, "metres"}};
// The range starts at 0, so a clockwise speed cannot be given as a negative number.
const NumberOption<double> Rpm{{{QStringLiteral("rpm")},
                                QStringLiteral("RPM"),
                                QStringLiteral("the crank's steady speed, counter-clockwise (default %1;\n"
                                               "0: static, no inertia)")
                                    .arg(defaultText(ForceInputs{}.rpm))},
                               {0, 1e5, false, "revolutions per minute"}};
// The range lies on both sides of zero, so a negative value is accepted and turns gravity towards
// +y.
const NumberOption<double> Gravity{
    {{QStringLiteral("gravity")},
     QStringLiteral("G"),
     QStringLiteral("gravity along -y (default %1; 0: none)").arg(defaultText(ForceInputs{}.gravity))},
    {-1e3, 1e3, false, "metres per second squared"}};
// A plain Option rather than a NumberOption, since its value is a pair: CommandLine::readNumber
// cannot take it, and readForceInputs hands its text to readLoad instead.
const Option Load{{QStringLiteral("load")},
                  QStringLiteral("FX,FY"),
                  QStringLiteral("a load in newtons at joint 8, fixed in direction (default 0,0)")};

}  // namespace

const Option ForcesOption{{QStringLiteral("forces")},
                          {},
                          QStringLiteral("csv, json: --kinematics and after it the motor's torque on the\n"
                                         "crank (N m, counter-clockwise positive) and each joint's force\n"
                                         "(N), torque,fx1,fy1,...,fx7,fy7: joint 1 ground on crank, 2 crank\n"
                                         "on 2-3-5, 3 2-3-5 on b, 4 ground on b, 5 2-3-5 on 5-6-8,\n"
                                         "6 5-6-8 on g, 7 ground on g (nan, in JSON null, at a limit\n"
                                         "position); the summary adds torque_peak_nm, torque_rms_nm,\n"
                                         "power_peak_w, joint_force_peak_n and where they occur.\n"
                                         "The links are uniform slender bars along their sides.\n"
                                         "e.g. quorvel curve --forces --load 0,-20 --rpm 120")};

// The list holds addresses, not copies, because CommandLine finds an option by comparing pointers.
// A command that calls forceInputGiven or readForceInputs must have declared these same objects to
// its parser; asking for an undeclared option aborts the program.
const std::vector<const Option*>& forceOptions()
{
    static const std::vector<const Option*> options{&ForcesOption, &Density, &LengthUnit,
                                                    &Rpm,          &Gravity, &Load};
    return options;
}

bool forceInputGiven(const CommandLine& parser)
{
    for (const Option* option : forceOptions()) {
        // ForcesOption is in the list for the help's sake and is passed over here, so --forces
        // alone gives false while --rpm 120 alone gives true, even when the value given equals the
        // default.
        if (option != &ForcesOption && parser.isSet(*option))
            return true;
    }
    return false;
}

QString readLoad(const QString& text, double& x, double& y)
{
    // Splitting keeps empty parts: "5," gives two items and fails on the empty second one, while
    // "1,2,3" gives three and fails on the count.
    const QStringList items = text.split(QLatin1Char(','));
    double read[2] = {};
    bool ok = items.size() == 2;
    // The count is tested first, so items[k] is never read out of bounds, and the loop stops at
    // the first bad number. Blanks around each item are trimmed, so "0, -20" is accepted although
    // readWholeText itself refuses blanks. The comparison with MaxLoad also turns away nan and
    // inf, which readWholeText can read.
    for (qsizetype k = 0; ok && k < 2; ++k)
        ok = readWholeText(items[k].trimmed(), read[k]) && std::abs(read[k]) <= MaxLoad;
    if (!ok)
        return QStringLiteral("--load %1 is not two numbers FX,FY of newtons, each from %2 to %3")
            .arg(quoted(text), defaultText(-MaxLoad), defaultText(MaxLoad));
    // Reached only when both numbers have passed, so a refused pair changes neither x nor y.
    x = read[0];
    y = read[1];
    return {};
}

QString readForceInputs(const CommandLine& parser, ForceInputs& inputs)
{
    // All values are read into this copy. With --rpm 120 --load 5 the speed is stored here before
    // the load is refused, and the caller's inputs still keep their old speed.
    ForceInputs read = inputs;
    for (const auto& [option, value] :
         {std::pair{&Density, &read.density}, std::pair{&LengthUnit, &read.lengthUnit},
          std::pair{&Rpm, &read.rpm}, std::pair{&Gravity, &read.gravity}}) {
        // An option that is not given returns an empty message and leaves its field as it was in
        // the caller's inputs, so the loop needs no isSet test.
        if (QString error = parser.readNumber(*option, *value); !error.isEmpty())
            return error;
    }
    if (parser.isSet(Load)) {
        if (QString error = readLoad(parser.value(Load), read.loadX, read.loadY); !error.isEmpty())
            return error;
    }
    inputs = read;
    return {};
}

}  // namespace cli
