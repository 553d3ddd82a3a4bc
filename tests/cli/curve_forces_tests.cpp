// `quorvel curve --forces` run as a script runs it: the force columns after the kinematics' hold
// the model's forces of the page's rows for the options given, the JSON and the batch carry the
// same rows and summary, a limit position writes nan (null), and every bad value is one line and
// exit code 2.
#include "model/forces.h"
#include "model/kinematics.h"
#include "model/motion.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <memory>

namespace {

// The two streams are kept apart so that a test can ask for one to be empty while it reads the
// other.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the executable once with `input` as its whole standard input and waits up to two minutes
// for it to end. The checks inside are EXPECTs, so a start that fails marks the test failed but
// still hands back a result for the caller to compare.
Finished quorvel(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Ends the child's standard input. A run that reads it to the end, as the batch does, would
    // otherwise wait for more until the two minutes are over.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Reads a CSV cell back to the double it was written from. The whole cell has to be used up: from
// "1.5x" the parse takes 1.5 and stops at the x, which fails the check on `end`.
double number(const QByteArray& cell)
{
    if (cell == "nan")
        return std::nan("");
    double value = 0;
    const auto [end, error] = std::from_chars(cell.constData(), cell.constData() + cell.size(), value);
    EXPECT_TRUE(error == std::errc() && end == cell.constData() + cell.size()) << cell.constData();
    return value;
}

// The coupler curve's 18 columns, the kinematics' 34, then torque and the seven joints' forces.
constexpr int ForceStart = 52;

// Fifteen names, one for the torque and two for each of seven joints, so a row with forces has 52
// + 15 = 67 cells, numbered 0 to 66.
const char* const ForceHeader = "torque,fx1,fy1,fx2,fy2,fx3,fy3,fx4,fy4,fx5,fy5,fx6,fy6,fx7,fy7";

// Has to describe the same linkage as DefaultDimensions, because pageRows answers this text with
// that set.
const QString DefaultLinkage = QStringLiteral("a=2,Bx=5,By=0,c=3,b=3,d=3,e=1,Gx=7,Gy=2,f=2,g=3,h=3,i=3");
const QString FullTurn = QStringLiteral("a=1,Bx=4,By=0,c=4,b=3,d=2,e=3,Gx=6,Gy=2,f=4,g=4,h=3,i=3");

// Sweeps the linkage in this process, to give the rows the executable's output is held against. It
// doesn't parse `dimensions`: text other than FullTurn gets the default set, so a new linkage in
// Runs needs its own branch here.
std::unique_ptr<LinkageModel> pageRows(const QString& dimensions)
{
    DimensionSet set = DefaultDimensions;
    // The braces fill the set in the order its members are declared, which is not the order of the
    // text: By's 0 stands seventh here and third in FullTurn. A change to either one has to be
    // carried over to the other by hand.
    if (dimensions == FullTurn)
        set = {1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
    auto model = std::make_unique<LinkageModel>();
    // The sketch is left at its initial values, as the runs compared with these rows name no
    // linkage file or sketch either.
    sweepLinkage(*model, set, InputSketch{});
    return model;
}

// One request written twice: `options` is what the command line says and `inputs` is what the
// model is told. Where an option is left out, the member keeps its initial value, so the
// comparison also holds the command's defaults to those of ForceInputs.
struct ForcesRun {
    const char* name;
    QString dimensions;
    QStringList options;
    ForceInputs inputs;
};

// The order matters, since JsonAndBatchSummary takes the second entry by its index and relies on
// that entry's 300 rpm. The third entry leaves density and length unit at their defaults while
// speed and gravity are 0, so a 0 that was given must not be taken for an option left out.
const ForcesRun Runs[] = {
    {"defaults", DefaultLinkage, {}, {}},
    {"every option",
     FullTurn,
     {"--density", "2.5", "--length-unit", "0.01", "--rpm", "300", "--gravity", "1.62", "--load", "-3,12.5"},
     {.density = 2.5, .lengthUnit = 0.01, .rpm = 300, .gravity = 1.62, .loadX = -3, .loadY = 12.5}},
    {"static, no gravity",
     FullTurn,
     {"--rpm", "0", "--gravity", "0", "--load", "0,-1"},
     {.rpm = 0, .gravity = 0, .loadY = -1}},
};

// The CSV is the kinematics' CSV, each row followed by the forces the model gives its rows for the
// options given, cell for cell.
TEST(CurveForces, CsvColumnsAfterTheKinematics)
{
    for (const ForcesRun& r : Runs) {
        SCOPED_TRACE(r.name);
        const Finished kinematics = quorvel({"curve", "--kinematics", "--dimensions", r.dimensions});
        const Finished run
            = quorvel(QStringList{"curve", "--forces", "--dimensions", r.dimensions} + r.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto model = pageRows(r.dimensions);
        // The expected forces come from the model's own functions, so this test holds what the
        // command passes in and prints, not whether the mechanics are right.
        const Forces forces = analyseForces(*model, analyseKinematics(*model), r.inputs);
        const QList<QByteArray> lines = run.out.split('\n');
        const QList<QByteArray> kinematicsLines = kinematics.out.split('\n');
        // The two extra pieces are the header and the empty text after the last newline: three
        // rows split into five pieces.
        ASSERT_EQ(lines.size(), model->stepCount + 2);
        EXPECT_EQ(lines[0], kinematicsLines[0] + ',' + ForceHeader);
        for (int step = 0; step < model->stepCount; ++step) {
            // The comma belongs to the prefix. Without it a last kinematics cell of 1.2 would also
            // match a row that goes on with 1.25.
            ASSERT_TRUE(lines[step + 1].startsWith(kinematicsLines[step + 1] + ',')) << "step " << step;
            const QList<QByteArray> cells = lines[step + 1].split(',');
            ASSERT_EQ(cells.size(), ForceStart + 15) << "step " << step;
            const RowForces& f = forces.rows[static_cast<std::size_t>(step)];
            // Compared without a tolerance, so the CSV has to print enough digits to read back to
            // the same double. As nan equals nothing, not even itself, the linkages in Runs must
            // have no row at a limit position.
            ASSERT_EQ(number(cells[ForceStart]), f.torque) << "step " << step;
            for (std::size_t k = 0; k < ForceJointCount; ++k) {
                // Here k counts from 0, so the pair for k = 0 is in cells 53 and 54 and the pair
                // for k = 6 in cells 65 and 66, the last of the row.
                ASSERT_EQ(number(cells[ForceStart + 1 + 2 * static_cast<int>(k)]), f.fx[k]) << step;
                ASSERT_EQ(number(cells[ForceStart + 2 + 2 * static_cast<int>(k)]), f.fy[k]) << step;
            }
        }
    }
}

// The JSON rows hold the CSV's cells; the document names the model's inputs, and its summary adds
// the forces' peaks to the kinematics', where the rows show them. A batch answer carries the same
// summary for the same linkage and options.
TEST(CurveForces, JsonAndBatchSummary)
{
    // This entry gives every force option a value, so one that is dropped or swapped with another
    // shows up in the document's force_inputs.
    const ForcesRun& r = Runs[1];
    const QStringList arguments = QStringList{"curve", "--forces", "--dimensions", r.dimensions} + r.options;
    const Finished csv = quorvel(arguments);
    const Finished json = quorvel(arguments + QStringList{"--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject document = QJsonDocument::fromJson(json.out).object();
    // Trimming takes off the final newline, which leaves the header and the rows: one line more
    // than the JSON has rows.
    const QList<QByteArray> lines = csv.out.trimmed().split('\n');
    EXPECT_EQ(document["columns"].toVariant().toStringList().join(','), QString::fromLatin1(lines[0]));
    EXPECT_EQ(
        document["force_inputs"].toObject(),
        QJsonDocument::fromJson(
            R"({"density_kg_m": 2.5, "length_unit_m": 0.01, "rpm": 300, "gravity_m_s2": 1.62, "load_n": [-3, 12.5]})")
            .object());

    const QJsonArray rows = document["rows"].toArray();
    ASSERT_EQ(rows.size() + 1, lines.size());
    // The summary is worked out again from the printed cells alone. The peaks start at 0 and move
    // only on a strictly larger value, so of several equal peaks the first row counts, and within
    // a row the lowest joint. The command has to settle ties the same way for the angles and the
    // joint to agree.
    double torquePeak = 0, torqueSquares = 0, forcePeak = 0;
    int forceJoint = 0;
    double torqueAngle = 0, forceAngle = 0;
    for (qsizetype step = 0; step < rows.size(); ++step) {
        const QList<QByteArray> cells = lines[step + 1].split(',');
        const QJsonArray row = rows[step].toArray();
        ASSERT_EQ(row.size(), cells.size());
        // Only the force columns are compared cell by cell; the row's length was checked above. A
        // null would read as 0 here and fail against a nan cell.
        for (qsizetype column = ForceStart; column < row.size(); ++column)
            ASSERT_EQ(row[column].toDouble(), number(cells[column]))
                << "step " << step << " column " << column;
        const double torque = number(cells[ForceStart]);
        torqueSquares += torque * torque;
        if (std::abs(torque) > torquePeak) {
            torquePeak = std::abs(torque);
            torqueAngle = number(cells[1]);
        }
        for (int joint = 1; joint <= ForceJointCount; ++joint) {
            // Joints count from 1 here, as in the column names: joint 1 reads cells 53 and 54,
            // joint 7 cells 65 and 66.
            const double force = std::hypot(number(cells[ForceStart + 2 * joint - 1]),
                                            number(cells[ForceStart + 2 * joint]));
            if (force > forcePeak) {
                forcePeak = force;
                forceJoint = joint;
                forceAngle = number(cells[1]);
            }
        }
    }
    const QJsonObject summary = document["summary"].toObject();
    EXPECT_EQ(summary["crank"], "full turn");
    // A peak is one row's own value, so it has to match exactly, unlike the root mean square
    // below, whose sum may round differently when it is added up in another way.
    EXPECT_EQ(summary["torque_peak_nm"].toDouble(), torquePeak);
    EXPECT_EQ(summary["torque_peak_crank_deg"].toDouble(), torqueAngle);
    EXPECT_NEAR(summary["torque_rms_nm"].toDouble(),
                std::sqrt(torqueSquares / static_cast<double>(rows.size())), 1e-12 * torquePeak);
    // The crank turns at a constant speed, so the power peaks where the torque does. 300 rpm is
    // 300 * 2 * pi / 60, about 31.4 radians per second, and the 40 in the tolerance is a round
    // number above that.
    EXPECT_NEAR(summary["power_peak_w"].toDouble(), torquePeak * 300 * 2 * M_PI / 60,
                1e-12 * torquePeak * 40);
    EXPECT_EQ(summary["joint_force_peak_n"].toDouble(), forcePeak);
    EXPECT_EQ(summary["joint_force_peak_joint"].toInt(), forceJoint);
    EXPECT_EQ(summary["joint_force_peak_crank_deg"].toDouble(), forceAngle);

    // FullTurn once more, as a batch line. The values must stay the same as that text's, or the
    // two summaries would belong to different linkages.
    const QByteArray line
        = R"({"dimensions": {"a": 1, "Bx": 4, "By": 0, "c": 4, "b": 3, "d": 2, "e": 3, "Gx": 6, "Gy": 2, "f": 4, "g": 4, "h": 3, "i": 3}})";
    // One line in gives one JSON object out, which is why the whole output can be parsed as a
    // single document.
    const Finished batch = quorvel(QStringList{"curve", "--batch", "--forces"} + r.options, line + "\n");
    ASSERT_EQ(batch.exitCode, 0) << batch.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(batch.out).object()["summary"], summary);
}

// Dyad 1 stretched straight to within rounding at crank angle 0, the only angle where it closes:
// every force of every row is nan in the CSV, null in the JSON, and the summary has no peak.
TEST(CurveForces, AtALimitPositionNanInCsvNullInJson)
{
    // At crank angle 0 the crank reaches 2 of the 5 to B, which leaves 3 to span. The sum
    // 1.5000000000000004 + 1.5 is the next double above 3, so the linkage just closes there, and
    // at any other angle the gap is wider than the two bars together.
    const QString stretched
        = QStringLiteral("a=2,Bx=5,By=0,c=1.5000000000000004,b=1.5,d=1.5,e=1,Gx=7,Gy=2,f=2,g=3,h=3,i=3");
    const Finished csv = quorvel({"curve", "--forces", "--dimensions", stretched});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    // value(1) gives an empty array when there is no second line, so a run without rows fails on
    // the cell count rather than reading past the list's end.
    const QList<QByteArray> cells = csv.out.split('\n').value(1).split(',');
    ASSERT_EQ(cells.size(), ForceStart + 15);
    EXPECT_EQ(cells.mid(ForceStart).join(','), "nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan");
    const QJsonObject document
        = QJsonDocument::fromJson(
              quorvel({"curve", "--forces", "--format", "json", "--dimensions", stretched}).out)
              .object();
    const QJsonArray row = document["rows"][0].toArray();
    for (qsizetype column = ForceStart; column < row.size(); ++column)
        EXPECT_TRUE(row[column].isNull()) << column;
    const QJsonObject summary = document["summary"].toObject();
    // The keys stay in the summary with null as their value, so a script can look them up whether
    // or not there is a peak.
    for (const char* key : {"torque_peak_nm", "torque_peak_crank_deg", "torque_rms_nm", "power_peak_w",
                            "joint_force_peak_n", "joint_force_peak_joint", "joint_force_peak_crank_deg"})
        EXPECT_TRUE(summary.contains(key) && summary[key].isNull()) << key;
}

// `arguments` follow the word curve, and `line` is the message without the "quorvel curve: " in
// front and the newline behind, which the test adds.
struct Refusal {
    QStringList arguments;
    const char* line;
};

// Each wrong value is named on one line of standard error, with nothing on standard output and
// exit code 2, before any linkage is read or swept.
TEST(CurveForces, BadValuesAreOneLineAndExitTwo)
{
    // The cases sit at the edges of the rules. nan is neither below nor above a limit, so it has
    // to be refused in its own right; 0 is too small for a length unit although the density's
    // range includes it; and "9,81" begins with a valid 9, so reading only the start of a value
    // isn't enough.
    const Refusal refusals[] = {
        {{"--forces", "--density", "-1"},
         "--density \"-1\" is not a number of kilograms per metre from 0 to 1e+06"},
        {{"--forces", "--density", "nan"},
         "--density \"nan\" is not a number of kilograms per metre from 0 to 1e+06"},
        {{"--forces", "--length-unit", "0"},
         "--length-unit \"0\" is not a number of metres above 0 and at most 1000"},
        {{"--forces", "--rpm", "inf"},
         "--rpm \"inf\" is not a number of revolutions per minute from 0 to 1e+05"},
        {{"--forces", "--gravity", "9,81"},
         "--gravity \"9,81\" is not a number of metres per second squared from "
         "-1000 to 1000"},
        {{"--forces", "--load", "5"},
         "--load \"5\" is not two numbers FX,FY of newtons, each from -1e+12 to 1e+12"},
        {{"--forces", "--load", "1,2,3"},
         "--load \"1,2,3\" is not two numbers FX,FY of newtons, each from -1e+12 to "
         "1e+12"},
        {{"--forces", "--load", "1,nan"},
         "--load \"1,nan\" is not two numbers FX,FY of newtons, each from -1e+12 to "
         "1e+12"},
        {{"--rpm", "30"}, "--density, --length-unit, --rpm, --gravity and --load are for --forces"},
        {{"--forces", "--format", "svg"}, "--forces writes csv or json, not svg"},
        {{"--batch", "--forces", "--load", "x,1"},
         "--load \"x,1\" is not two numbers FX,FY of newtons, each from "
         "-1e+12 to 1e+12"},
    };
    for (const Refusal& r : refusals) {
        // No input is passed, so the batch case meets an empty standard input and has to fail on
        // its option alone.
        const Finished run = quorvel(QStringList{"curve"} + r.arguments);
        EXPECT_EQ(run.exitCode, 2) << r.line;
        EXPECT_EQ(run.out, "") << r.line;
        // The whole stream is compared, so a second line, a usage text or a missing newline fails
        // as well as wrong wording.
        EXPECT_EQ(run.err, QByteArray("quorvel curve: ") + r.line + "\n");
    }
}

}  // namespace
