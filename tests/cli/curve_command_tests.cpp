// The real quorvel executable on the command line, as a script runs it: help and version without a
// display, the curve's rows against the model's own rows, each usage and input error's code and
// line, the batch's order, numbers that ignore the user's locale, and output that a full or
// failing disk refuses (the failing-writes library preloaded into the program).
#include "animation/fit_points.h"
#include "cli/command_line.h"
#include "cli/curve_request.h"
#include "cli/json_number.h"
#include "files/linkage_file.h"
#include "model/kinematics.h"
#include "model/linkage.h"
#include "model/motion.h"
#include "records/linkage_history.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// What one run of the program leaves behind, with the two output streams kept apart so that a test
// can demand that one of them stays empty. The exit code starts at -1, which none of the tests
// here expects, so a value never filled in would not pass for success.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one program to its end and returns its exit code and both streams. The checks are EXPECT
// and not ASSERT because an ASSERT returns without a value, which a function with a result cannot
// do; after a failed check the caller still gets whatever was collected. The last parameter lets a
// test put a shell in the program's place, to start it with a stream closed.
Finished quorvel(const QStringList& arguments, const QByteArray& input = {},
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                 const QString& program = QStringLiteral(QUORVEL_EXECUTABLE))
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // This gives the program the end of its standard input. A batch reads lines until then, so
    // without it the run would last until the wait below gives up.
    process.closeWriteChannel();
    // The wait is at most 120000 ms, two minutes. While waiting, QProcess goes on emptying both
    // pipes into its own buffers, so a long curve does not block the program on a full pipe.
    EXPECT_TRUE(process.waitForFinished(120000));
    // The exit code means something only after a normal exit, so a crash is reported here in its
    // own right.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The environment in which the program's writes to files under `folder` fail as asked (see
// tests/support/failing_writes.cpp).
QProcessEnvironment failingWrites(const QString& folder, const char* call, long long after, const char* error)
{
    // It starts from the whole system environment and not an empty one, since the program still
    // needs its usual variables. LD_PRELOAD is replaced, not extended: a library preloaded into
    // the tests themselves is not handed on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUORVEL_FAILING_WRITES));
    // A sanitized program wants its runtime first; the library only passes calls on.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS"))
                           + QStringLiteral(":verify_asan_link_order=0"));
    // These four variables are how the request reaches the preloaded library: the folder it
    // applies to, the name of the call, the number after which it fails, and the error by its
    // symbolic name, such as ENOSPC. The test that fails standard output adds a fifth,
    // QUORVEL_FAIL_FD.
    environment.insert(QStringLiteral("QUORVEL_FAIL_UNDER"), folder);
    environment.insert(QStringLiteral("QUORVEL_FAIL_CALL"), QString::fromLatin1(call));
    environment.insert(QStringLiteral("QUORVEL_FAIL_AFTER"), QString::number(after));
    environment.insert(QStringLiteral("QUORVEL_FAIL_ERRNO"), QString::fromLatin1(error));
    return environment;
}

// A file that cannot be opened gives a text of its own instead of empty bytes, so a comparison
// that fails shows whether the file was emptied or is gone.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The whole of standard error must equal the line and its newline, so a second line, a missing
// newline or a prefix too many fails as well. The line is passed without its newline.
void expectOneLine(const Finished& run, int exitCode, const QByteArray& line)
{
    EXPECT_EQ(run.exitCode, exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line + "\n");
}

// Reads one CSV cell. std::from_chars knows no locale and skips no leading space, and the end
// pointer must reach the end of the text, so "0,5", " 2" or "2x" is a failure and not a shortened
// number. After a failure the value returned is just what was read so far, 0 if nothing was.
double number(const QByteArray& text)
{
    double value = 0;
    const auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.constData() + text.size()) << text.constData();
    return value;
}

// What the animation page holds after its first frame for this linkage, computed here step by
// step so that a wrong wiring in the command (another step size, the branches lost) shows.
std::unique_ptr<LinkageModel> pageRows(const DimensionSet& dimensions, const InputSketch& sketch,
                                       int stepPosition)
{
    // The order matters, as each call works on what the one before left in the model: the
    // dimensions and the sketch are assembled first, then the motion is opened at the step
    // position, and only then does the sweep fill the rows that the tests read.
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, dimensions, sketch);
    openMotion(*model, stepPosition);
    runSweep(*model);
    return model;
}

// Every CSV row holds the model's row bit for bit: shortest round-trip numbers read back exactly.
void expectCsvRows(const QByteArray& csv, const LinkageModel& model)
{
    // An ASSERT in here leaves this helper alone, not the test that called it. A model without
    // rows is accepted if the CSV has just its header, so a caller that wants rows must check
    // stepCount itself.
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_EQ(lines.size(), model.stepCount + 2);  // header, rows, and the empty text after the last newline
    EXPECT_EQ(lines[0], "step,crank_deg,x1,y1,x2,y2,x3,y3,x4,y4,x5,y5,x6,y6,x7,y7,x8,y8");
    EXPECT_TRUE(lines.last().isEmpty());
    for (int step = 0; step < model.stepCount; ++step) {
        const QList<QByteArray> cells = lines[step + 1].split(',');
        ASSERT_EQ(cells.size(), 2 + 2 * JointCount) << "step " << step;
        EXPECT_EQ(number(cells[0]), step);
        // The crank angle is taken from the crank tip as seen from the origin, which is where the
        // crank turns. A tip at (0, 2) gives 90 degrees and one at (0, -2) gives -90, since atan2
        // answers from -180 to 180.
        const double crank = std::atan2(model.pointY[step][CrankTipSlot], model.pointX[step][CrankTipSlot]);
        // atan(1) is a quarter of pi, so 45 / atan(1) is 180 / pi, the factor from radians to
        // degrees. The angle is computed anew here and may differ in its last bits, hence a
        // tolerance, while the coordinates below are compared exactly.
        EXPECT_NEAR(number(cells[1]), crank * 45 / std::atan(1.0), 1e-9);
        for (int joint = 1; joint <= JointCount; ++joint) {
            // Two cells, the step and the angle, come before the joints, so joint j has its x in
            // cell 2j and its y in cell 2j + 1: joint 1 in 2 and 3, joint 8 in 16 and 17. The
            // model's arrays are not in joint order, so the column there has to come from
            // SlotOfJoint.
            ASSERT_EQ(number(cells[2 * joint]), model.pointX[step][SlotOfJoint[joint]])
                << "step " << step << " joint " << joint;
            ASSERT_EQ(number(cells[2 * joint + 1]), model.pointY[step][SlotOfJoint[joint]])
                << "step " << step << " joint " << joint;
        }
    }
}

// A linkage whose crank turns fully, typed.
const QString FullTurnText = QStringLiteral("a=1,Bx=4,By=0,c=4,b=3,d=2,e=3,Gx=6,Gy=2,f=4,g=4,h=3,i=3");

// The linkage file written into the folder; its path.
QString writtenLinkage(const QTemporaryDir& folder, const char* name, const LinkageFile& linkage)
{
    // The QFile is flushed and closed as it goes out of scope at the return, so the program finds
    // the whole file. The path is valid only as long as the caller's temporary folder lives.
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(writeLinkageFile(linkage).bytes));
    return path;
}

// The input page's figure clicked upside down: every dyad closes on the other side from typed
// dimensions.
const InputSketch Clicked{8,
                          {0, 50, 80, 180, 200, 120, 230, 300, 170},
                          {0, 100, 150, 180, 100, 250, 260, 100, 340},
                          372};
// The same eight points as in Clicked, as x,y pairs in joint order. The arrays there count from 1
// and have an unused 0 in front, so the first pair, 50,100, is element 1 of each. A change to one
// of the two must be made in the other.
const QString ClickedText = QStringLiteral("50,100,80,150,180,180,200,100,120,250,230,260,300,100,170,340");
// This has to spell out DefaultDimensions exactly: the case that types it is compared with rows
// computed from that constant.
const QString DefaultDimensionText
    = QStringLiteral("a=2,Bx=5,By=0,c=3,b=3,d=3,e=1,Gx=7,Gy=2,f=2,g=3,h=3,i=3");
// The default linkage upside down, which assembles on the upside-down figure's branches.
constexpr DimensionSet Mirrored = [] {
    // Mirroring in the x axis turns the sign of each y, and By is 0 in the defaults, so Gy is the
    // one value that changes, from 2 to -2.
    DimensionSet d = DefaultDimensions;
    d.Gy = -d.Gy;
    return d;
}();
// Mirrored as text: the default list with Gy=-2. The two must stay alike, as one goes to the
// program and the other to the expected rows.
const QString MirroredText = QStringLiteral("a=2,Bx=5,By=0,c=3,b=3,d=3,e=1,Gx=7,Gy=-2,f=2,g=3,h=3,i=3");

// Each case pairs a command line with the dimensions, sketch and step position it should amount
// to. The rows are then computed in this process by pageRows and compared with what the program
// printed, so the command's own reading of its options is what is tested.
TEST(CurveCsv, RowsOfTheAnimationPage)
{
    // With clicks alone the dimensions are measured from the sketch; with clicks and dimensions
    // the typed values win and the clicks still choose the branches. One case writes the step
    // position with an equals sign, so both spellings are covered.
    const struct {
        const char* what;
        QStringList arguments;
        DimensionSet dimensions;
        InputSketch sketch;
        int stepPosition;
    } cases[] = {
        {"defaults", {}, DefaultDimensions, InputSketch{}, OpeningStepPosition},
        {"defaults typed",
         {"--dimensions", DefaultDimensionText},
         DefaultDimensions,
         InputSketch{},
         OpeningStepPosition},
        {"finest step", {"--step-position", "100"}, DefaultDimensions, InputSketch{}, 100},
        {"coarsest step", {"--step-position=0"}, DefaultDimensions, InputSketch{}, 0},
        {"clicked", {"--clicks", ClickedText}, dimensionsFromSketch(Clicked), Clicked, OpeningStepPosition},
        {"clicked, then typed",
         {"--clicks", ClickedText, "--dimensions", MirroredText},
         Mirrored,
         Clicked,
         OpeningStepPosition},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Finished run = quorvel(QStringList{"curve"} + c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        const auto model = pageRows(c.dimensions, c.sketch, c.stepPosition);
        // Without this, a linkage that never closes would pass with a header and nothing else, as
        // expectCsvRows takes a model of no rows.
        ASSERT_GT(model->stepCount, 0);
        expectCsvRows(run.out, *model);
    }
    // The clicks matter: the same dimensions typed alone close on other branches.
    EXPECT_NE(quorvel({"curve", "--clicks", ClickedText, "--dimensions", MirroredText}).out,
              quorvel({"curve", "--dimensions", MirroredText}).out);
}

// The linkage comes from a file here, alone or joined with options. A file without clicks must
// behave as an empty sketch, a file with clicks must bring its branches along, and a step position
// on the command line must take effect over a file that gives none.
TEST(CurveCsv, FromLinkageFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* name;
        LinkageFile file;
        QStringList more;
        InputSketch sketch;
        int stepPosition;
    } cases[] = {
        {"typed.kelvara",
         LinkageFile{DefaultDimensions, std::nullopt, std::nullopt, std::nullopt},
         {},
         InputSketch{},
         OpeningStepPosition},
        {"clicked.kelvara",
         linkageFileOf(dimensionsFromSketch(Clicked), Clicked),
         {"--step-position", "20"},
         Clicked,
         20},
        // Clicks on the command line choose the branches of the file's dimensions.
        {"typed-then-clicked.kelvara",
         LinkageFile{DefaultDimensions, std::nullopt, std::nullopt, std::nullopt},
         {"--clicks", ClickedText},
         Clicked,
         OpeningStepPosition},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(writeLinkageFile(c.file).bytes));
        // The file object lives until the end of this pass of the loop, so it has to be closed by
        // hand: otherwise the written bytes could still be in its buffer when the program reads
        // the path.
        file.close();
        const Finished run = quorvel(QStringList{"curve", "--linkage", path} + c.more);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        // The expected dimensions come from the structure that was written, not from reading the
        // file back, so a value lost on the way through the file shows up as a different row.
        expectCsvRows(run.out, *pageRows(c.file.dimensions, c.sketch, c.stepPosition));
    }
}

// The JSON is compared with the CSV of the same linkage rather than with the model again: the CSV
// tests tie the CSV to the model, and this ties the JSON to the CSV.
TEST(CurveJson, SameRowsWithTheInputs)
{
    const Finished csv = quorvel({"curve", "--clicks", ClickedText});
    const Finished json = quorvel({"curve", "--clicks", ClickedText, "--format", "json"});
    ASSERT_EQ(json.exitCode, 0);
    QJsonParseError error{};
    const QJsonObject document = QJsonDocument::fromJson(json.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();

    const DimensionSet derived = dimensionsFromSketch(Clicked);
    // Each entry of DimensionNames has a name and a pointer to the matching member, so a dimension
    // added to that table is checked here without further work. The comparison is exact, since the
    // numbers are written to be read back without loss.
    for (const DimensionName& dimension : DimensionNames)
        EXPECT_EQ(document["dimensions"][QLatin1String(dimension.name)].toDouble(), derived.*dimension.value)
            << dimension.name;
    // JSON arrays count from 0 and joints from 1, so entry 0 is joint 1 at 50,100 and entry 7 is
    // joint 8 at 170,340.
    EXPECT_EQ(document["clicks"][0], QJsonArray({50, 100}));
    EXPECT_EQ(document["clicks"][7], QJsonArray({170, 340}));
    // No step position was given, so the document must state the one that was used, 50.
    EXPECT_EQ(document["step_position"], 50);
    EXPECT_EQ(document["assembled"], true);

    // Trimming takes off the final newline and with it the empty last piece, which leaves the
    // header and one line for each row. That is why the row count plus one is expected below.
    const QList<QByteArray> csvLines = csv.out.trimmed().split('\n');
    const QJsonArray rows = document["rows"].toArray();
    EXPECT_EQ(document["steps"], rows.size());
    ASSERT_EQ(rows.size() + 1, csvLines.size());
    EXPECT_EQ(document["columns"].toVariant().toStringList().join(','), QString::fromLatin1(csvLines[0]));
    for (qsizetype step = 0; step < rows.size(); ++step) {
        const QList<QByteArray> cells = csvLines[step + 1].split(',');
        const QJsonArray row = rows[step].toArray();
        ASSERT_EQ(row.size(), cells.size());
        for (qsizetype column = 0; column < row.size(); ++column)
            ASSERT_EQ(row[column].toDouble(), number(cells[column]))
                << "step " << step << " column " << column;
    }
}

// A linkage file from a fit: its JSON's summary gives the largest distance from the fit's points to
// the drawn curve, the figure the animation page shows over the same linkage at the same step
// size, after the kinematics' figures when they are asked for; the rest is what the same linkage
// without points writes, and a linkage that never assembles has no distance to give.
TEST(CurveJson, AFittedFilesLargestDistanceAsThePageMeasuresIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DimensionSet fullTurn{};
    ASSERT_EQ(cli::readDimensionList(FullTurnText, fullTurn), QString());
    // Twelve points along the curve at the opening step, each Shift above it, given in a frame
    // where joint 1 sits at (100.25, -50.5).
    constexpr double Shift = 0.25;
    // The fitted file and the plain one further down share the same dimensions and sketch and
    // differ only in the points, so whatever differs in the output is due to the points.
    LinkageFile fitted = linkageFileOf(fullTurn, InputSketch{});
    fitted.fit = LinkageFilePoints{{}, {}, 100.25, -50.5};
    // The points are made once, from the rows at the opening step, and are used for both cases.
    // The case at the finest step measures these same points against a denser curve.
    const auto opening = pageRows(fullTurn, InputSketch{}, OpeningStepPosition);
    for (int k = 0; k < 12; ++k) {
        // Multiplying before dividing spreads the twelve points over the whole sweep and keeps the
        // index in range: with 721 rows, k = 11 picks row 7931 / 12 = 660. Each point is stored in
        // the shifted frame, so a coupler point at (3, 2) becomes (103.25, -48.25).
        const int row = k * opening->stepCount / 12;
        fitted.fit->points.push_back({opening->pointX[row][CouplerPointSlot] + 100.25,
                                      opening->pointY[row][CouplerPointSlot] + Shift - 50.5});
    }
    const QString fittedPath = writtenLinkage(folder, "fitted.kelvara", fitted);
    const QString plainPath = writtenLinkage(folder, "plain.kelvara", linkageFileOf(fullTurn, InputSketch{}));

    const struct {
        const char* what;
        QStringList more;
        int stepPosition;
    } cases[] = {
        {"opening step", {}, OpeningStepPosition},
        {"finest step, with the kinematics", {"--step-position", "100", "--kinematics"}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList json = QStringList{"--format", "json"} + c.more;
        const Finished run = quorvel(QStringList{"curve", "--linkage", fittedPath} + json);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        QJsonObject document = QJsonDocument::fromJson(run.out).object();
        QJsonObject summary = document["summary"].toObject();
        const double distance = summary["fit_distance_max"].toDouble();
        // Exact equality is right here: the program writes a number that reads back as the same
        // double, and the expected figure comes from the function applied to the same rows and
        // points.
        EXPECT_EQ(distance,
                  largestCurveDistance(*pageRows(fullTurn, InputSketch{}, c.stepPosition),
                                       fitPointsOf(*fitted.fit)));
        // The bounds hold only at the opening step, whose rows the points were made from. Each
        // point lies 0.25 from its own row, so the nearest place on the curve cannot be farther,
        // apart from rounding. The lower bound of 0.125 rules out a distance of zero, and a frame
        // offset left in would give a figure near 100.
        if (c.stepPosition == OpeningStepPosition) {
            EXPECT_TRUE(distance > 0.5 * Shift && distance <= Shift * (1 + 1e-9)) << distance;
        }

        // Less that figure, the document is the plain linkage's.
        summary.remove("fit_distance_max");
        // Without --kinematics the distance is the summary's one entry, and the plain document has
        // no summary at all, so the emptied object must go too. Otherwise the shortened copy is
        // put back, because toObject gave a copy and removing the entry did not touch the
        // document.
        if (summary.isEmpty())
            document.remove("summary");
        else
            document["summary"] = summary;
        const Finished plain = quorvel(QStringList{"curve", "--linkage", plainPath} + json);
        // JSON objects are compared by their entries, not by the order in which they were written.
        EXPECT_EQ(document, QJsonDocument::fromJson(plain.out).object());
    }

    // This keeps the fit's points and changes only the crank to 50, far too long to close. The
    // distance must then be present and null: isNull is false for an entry that is not there, so
    // leaving it out would fail.
    LinkageFile stuck = fitted;
    stuck.dimensions.a = 50;
    const Finished never
        = quorvel({"curve", "--linkage", writtenLinkage(folder, "stuck.kelvara", stuck), "--format", "json"});
    ASSERT_EQ(never.exitCode, 0) << never.err.constData();
    const QJsonObject document = QJsonDocument::fromJson(never.out).object();
    EXPECT_EQ(document["assembled"], false);
    EXPECT_TRUE(document["summary"]["fit_distance_max"].isNull());
}

// A linkage file without points writes byte for byte what the same linkage typed writes, in every
// format, with and without the kinematics: no summary where there was none.
TEST(CurveJson, AFileWithoutPointsWritesWhatItAlwaysDid)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DimensionSet fullTurn{};
    ASSERT_EQ(cli::readDimensionList(FullTurnText, fullTurn), QString());
    const QString path = writtenLinkage(folder, "plain.kelvara", linkageFileOf(fullTurn, InputSketch{}));
    // The four forms are JSON, JSON with kinematics, the default CSV and SVG. The raw bytes are
    // compared and not the parsed documents, so a changed order of entries or a changed space
    // counts as a difference.
    for (const QStringList& more :
         {QStringList{"--format", "json"}, QStringList{"--format", "json", "--kinematics"}, QStringList{},
          QStringList{"--format", "svg"}}) {
        SCOPED_TRACE(more.join(' ').toStdString());
        const Finished fromFile = quorvel(QStringList{"curve", "--linkage", path} + more);
        ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.constData();
        EXPECT_EQ(fromFile.out, quorvel(QStringList{"curve", "--dimensions", FullTurnText} + more).out);
    }
    EXPECT_FALSE(quorvel({"curve", "--linkage", path, "--format", "json"}).out.contains("summary"));
}

// Follows one path through two successful writes and then tries one that must fail. After each,
// the file is compared with what the same command prints to standard output, which is how the test
// knows that the destination does not change the content.
TEST(CurveOutput, SvgAndAtomicOutputFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("curve.svg"));
    const Finished run = quorvel({"curve", "--format", "svg", "-o", path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    EXPECT_TRUE(svg.startsWith("<?xml")) << svg.left(80).constData();
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_EQ(svg, quorvel({"curve", "--format=svg"}).out);

    // An existing file is replaced whole; a folder that does not exist gets nothing.
    EXPECT_EQ(quorvel({"curve", "--output", path}).exitCode, 0);
    // The path is opened anew because the first QFile is still open on the SVG that was there
    // before.
    QFile replaced(path);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), quorvel({"curve"}).out);
    const QString missing = folder.filePath(QStringLiteral("no-such-folder/curve.csv"));
    const Finished failed = quorvel({"curve", "-o", missing});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.startsWith("quorvel curve: cannot write " + missing.toLocal8Bit()))
        << failed.err.constData();
    EXPECT_FALSE(QFile::exists(missing));
    // The listing shows that the failed write made no folder and that the successful ones left
    // nothing else beside the file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"curve.svg"});
}

// One line of batch input with the default dimensions, without its newline, so that each test
// decides how the line ends.
const QByteArray DefaultLine
    = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}})";

// Each of the six outputs meets each of the three failures, eighteen runs in all. In each the
// program must exit with 1, name the file and the system's reason on one line, leave the old
// content as it was and leave no other file in the folder.
TEST(CurveOutput, AFailedWriteLeavesTheOldFileAndSaysWhy)
{
    // Eight clicks on one and the same pixel.
    const QStringList zeroClicks = {"--clicks", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"};
    // Forty lines answered with all their joints make an output far larger than the others, so the
    // failure arrives while answers are still being written and not at one final write.
    QByteArray manyLines;
    for (int k = 0; k < 40; ++k)
        manyLines += DefaultLine + "\n";
    const struct {
        const char* what;
        QStringList arguments;
        QByteArray input;
    } outputs[] = {
        // A linkage that never assembles: the header alone, 63 bytes, the case that emptied files.
        {"csv, a few bytes", zeroClicks, {}},
        {"csv", {}, {}},
        {"json", {"--format", "json"}, {}},
        {"svg", {"--format", "svg"}, {}},
        {"batch, one line", {"--batch"}, DefaultLine + "\n"},
        {"batch, streamed lines", {"--batch", "--joints"}, manyLines},
    };
    // The three rows are a write refused at once, one refused after a start was made, and a
    // refusal that comes only at fsync. In the last, the writes themselves succeed, so a program
    // that checked nothing but its writes would put the new file in place and report success.
    const struct {
        const char* call;
        long long after;
        const char* error;
        const char* message;
    } failures[] = {
        {"write", 0, "ENOSPC", "No space left on device"},
        {"write", 40, "EIO", "Input/output error"},
        {"fsync", 0, "ENOSPC", "No space left on device"},
    };
    for (const auto& output : outputs) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(output.what) + ", " + failure.call + " " + std::to_string(failure.after)
                         + " " + failure.error);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString path = folder.filePath(QStringLiteral("keep.csv"));
            {
                // The block closes the old file, and so puts its content on disk, before the
                // program starts.
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old content\n");
            }
            const Finished run
                = quorvel(QStringList{"curve", "-o", path} + output.arguments, output.input,
                          failingWrites(folder.path(), failure.call, failure.after, failure.error));
            expectOneLine(run, 1,
                          "quorvel curve: cannot write " + path.toLocal8Bit() + " (" + failure.message + ")");
            EXPECT_EQ(fileBytes(path), "old content\n");
            // Hidden entries are listed too, so a temporary file whose name begins with a dot
            // would be found as well.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"keep.csv"});
        }
    }
}

// Standard output is made to fail in two ways: by the preloaded library, with a full disk, and by
// a shell that starts the program with the stream closed. Help and version are included because
// they print as well, and a script that reads them needs the exit code just as much.
TEST(CurveOutput, StandardOutputThatFailsIsNamed)
{
    // The failing stream is chosen by its number here and not by a folder: descriptor 1 is
    // standard output.
    QProcessEnvironment full = failingWrites(QString(), "write", 0, "ENOSPC");
    full.insert(QStringLiteral("QUORVEL_FAIL_FD"), QStringLiteral("1"));
    // The start of the line follows the command: "quorvel curve:" for anything under curve, its
    // help included, and plain "quorvel:" for the options of the program itself.
    const struct {
        QStringList arguments;
        QByteArray input;
        QByteArray line;
    } cases[] = {
        {{"curve"}, {}, "quorvel curve: cannot write standard output (No space left on device)"},
        {{"curve", "--batch"},
         DefaultLine,
         "quorvel curve: cannot write standard output (No space left on device)"},
        {{"curve", "--help"}, {}, "quorvel curve: cannot write standard output (No space left on device)"},
        {{"--version"}, {}, "quorvel: cannot write standard output (No space left on device)"},
        {{"--help"}, {}, "quorvel: cannot write standard output (No space left on device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        expectOneLine(quorvel(c.arguments, c.input, full), 1, c.line);
    }
    // Standard output closed, as `quorvel --version >&-` leaves it.
    for (const char* arguments : {"--version", "--help", "curve"}) {
        SCOPED_TRACE(arguments);
        // QProcess gives its child a pipe for standard output, so a shell is needed to close it.
        // The word after the script becomes $0, the program's path, and exec puts the program in
        // the shell's place, so the exit code and the messages are the program's own.
        const Finished closed
            = quorvel({"-c", QStringLiteral("exec \"$0\" %1 >&-").arg(QLatin1String(arguments)),
                       QStringLiteral(QUORVEL_EXECUTABLE)},
                      {}, QProcessEnvironment::systemEnvironment(), QStringLiteral("/bin/sh"));
        EXPECT_EQ(closed.exitCode, 1);
        // Only the end is compared, as the three commands begin the line differently. The count
        // below still holds them to a single line.
        EXPECT_TRUE(closed.err.endsWith("cannot write standard output (Bad file descriptor)\n"))
            << closed.err.constData();
        EXPECT_EQ(closed.err.count('\n'), 1);
    }
}

// Replacing a file by renaming a new one over it suits regular files only. For a device, a FIFO or
// /dev/stdout the rows must go into what is there, and each check looks at the path afterwards or
// at what came out of it.
TEST(CurveOutput, DevicesAndFifosAreWrittenInPlace)
{
    const QByteArray rows = quorvel({"curve"}).out;
    ASSERT_FALSE(rows.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // As root, renaming over /dev/null would replace the system's own.
    const Finished null = quorvel({"curve", "-o", "/dev/null"});
    EXPECT_EQ(null.exitCode, 0);
    EXPECT_EQ(null.err, "");
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat status { };
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    // /dev/stdout is the program's standard output, whatever that is.
    const Finished stdoutNamed = quorvel({"curve", "-o", "/dev/stdout"});
    EXPECT_EQ(stdoutNamed.exitCode, 0);
    EXPECT_EQ(stdoutNamed.out, rows);

    const QString fifo = folder.filePath(QStringLiteral("curve.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO to read waits until someone opens it to write, and the other way round, so
    // the reader needs a thread of its own while the program runs on this one.
    std::thread reader([&] {
        QFile end(fifo);
        if (end.open(QIODevice::ReadOnly))
            received = end.readAll();
    });
    const Finished intoFifo = quorvel({"curve", "-o", fifo});
    // The thread writes into received, so the bytes may be looked at only after the join.
    reader.join();
    EXPECT_EQ(intoFifo.exitCode, 0);
    EXPECT_EQ(received, rows);
    // The path must still be a FIFO: rows that arrived are not enough if the program had then put
    // a regular file in its place.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    expectOneLine(quorvel({"curve", "-o", folder.path()}), 1,
                  "quorvel curve: cannot write " + folder.path().toLocal8Bit() + " (Is a directory)");
}

// The kind of the file is what decides, so a FIFO, a folder and a device each get a reason of
// their own instead of a failed or endless read. Being a file that cannot be read, each ends with
// exit code 1 and not 2.
TEST(CurveInput, AnythingButARegularFileIsRefusedAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("fifo.kelvara"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        // Nothing writes into it: opened to be read, it would wait for ever.
        {fifo, "it is a named pipe, not a file"},
        {folder.path(), "it is a folder, not a file"},
        {"/dev/null", "it is a device, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        expectOneLine(quorvel({"curve", "--linkage", c.path}), 1,
                      "quorvel curve: " + c.path.toLocal8Bit() + ": cannot be read (" + c.reason + ")");
    }
}

// The three bytes EF BB BF are the mark that some editors put before UTF-8 text. Both readers, the
// one for files and the one for batch lines, must give the same output with it as without it.
TEST(CurveInput, AByteOrderMarkIsSkipped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("marked.kelvara"));
    // The mirrored linkage is used because it differs from the default: if the file were passed
    // over and the default drawn, the comparison below would fail.
    const QByteArray text = QByteArray::fromStdString(
        writeLinkageFile(LinkageFile{Mirrored, std::nullopt, std::nullopt, std::nullopt}).bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF" + text);
    file.close();
    const Finished marked = quorvel({"curve", "--linkage", path});
    EXPECT_EQ(marked.exitCode, 0) << marked.err.constData();
    EXPECT_EQ(marked.out, quorvel({"curve", "--dimensions", MirroredText}).out);

    const Finished batch = quorvel({"curve", "--batch"}, "\xEF\xBB\xBF" + DefaultLine + "\n");
    EXPECT_EQ(batch.exitCode, 0);
    EXPECT_EQ(batch.out, quorvel({"curve", "--batch"}, DefaultLine + "\n").out);
}

// The exit code tells the two kinds of failure apart: 2 when the command line itself is wrong, 1
// when it is fine but a file cannot be read or does not hold a linkage. In both the output stays
// empty, so a script never takes part of a curve for a result.
TEST(CurveErrors, OneLineOnStandardErrorNothingOnStandardOutput)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bad = folder.filePath(QStringLiteral("bad.kelvara"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The format and version are valid and only "a" is present, so the reader gets as far as the
    // dimensions and must name the next one, Bx.
    file.write(R"({"format": "kelvara-linkage", "version": 1, "dimensions": {"a": 2}})");
    file.close();
    const QString missing = folder.filePath(QStringLiteral("missing.kelvara"));
    // A full and valid list with a second "a" behind it, so the repetition is the one thing wrong.
    const QString nine = DefaultDimensionText + QStringLiteral(",a=3");

    // The arguments follow the word curve, and the message is only the start of the expected line,
    // so some rows stop before its end. Two rows that look alike differ: 1e999 is too large for a
    // double and counts as no number, while inf does read as a number and is refused for not being
    // finite.
    const struct {
        QStringList arguments;
        int exitCode;
        QString message;
    } cases[] = {
        {{"--frobnicate"}, 2, "Unknown option 'frobnicate'."},
        {{"--linkage"}, 2, "Missing value after '--linkage'."},
        {{"extra"}, 2, "unexpected argument \"extra\""},
        {{"--format", "pdf"}, 2, "--format \"pdf\" is not csv, json or svg (jsonl is for --batch)"},
        {{"--format", "jsonl"}, 2, "--format \"jsonl\" is not csv, json or svg (jsonl is for --batch)"},
        {{"--joints"}, 2, "--joints is for --batch; --format csv and json have every joint"},
        {{"--kinematics", "--format", "svg"}, 2, "--kinematics writes csv or json, not svg"},
        {{"--batch", "--format", "csv"}, 2, "--batch writes --format jsonl, not \"csv\""},
        {{"--batch", "--dimensions", DefaultDimensionText},
         2,
         "--dimensions cannot be given with --batch, which reads each linkage from its line"},
        {{"--linkage", bad, "--dimensions", DefaultDimensionText},
         2,
         "--linkage and --dimensions cannot both give the linkage"},
        {{"--dimensions", "a=2,Bx=five"}, 2, "--dimensions: Bx=five is not a number"},
        {{"--dimensions", "a=2,Bx=5x"}, 2, "--dimensions: Bx=5x is not a number"},
        {{"--dimensions", "a=1e999"}, 2, "--dimensions: a=1e999 is not a number"},
        {{"--dimensions", "a=inf"}, 2, "--dimensions: a=inf is not a finite number"},
        {{"--dimensions", "a=2,Bx=5"}, 2, "--dimensions: By is missing (all thirteen are needed)"},
        {{"--dimensions", nine}, 2, "--dimensions: a is given twice"},
        {{"--dimensions", "z=1"},
         2,
         "--dimensions: unknown dimension \"z\" (the thirteen are a, Bx, By, c, b, d, e, Gx, Gy, f, g, h, "
         "i)"},
        {{"--dimensions", "a:2"}, 2, "--dimensions: \"a:2\" is not name=value"},
        {{"--clicks", "1,2,3"}, 2, "--clicks: 3 numbers, not the eight pairs x1,y1,...,x8,y8"},
        {{"--clicks", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16.5"},
         2,
         "--clicks: \"16.5\" is not a whole number of pixels from 0 to 16777215"},
        {{"--clicks", "-1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
         2,
         "--clicks: \"-1\" is not a whole number of pixels from 0 to 16777215"},
        {{"--step-position", "101"}, 2, "--step-position \"101\" is not a whole number from 0 to 100"},
        {{"--step-position", "fifty"}, 2, "--step-position \"fifty\" is not a whole number from 0 to 100"},
        // An empty file name is the command line's fault, named before anything is read or written.
        {{"--linkage", ""}, 2, "--linkage \"\": the file name is empty"},
        {{"-o", ""}, 2, "--output \"\": the file name is empty"},
        {{"--batch", "--output="}, 2, "--output \"\": the file name is empty"},
        {{"--linkage", missing}, 1, missing + ": cannot be read (No such file or directory)"},
        {{"--linkage", folder.path()}, 1, folder.path() + ": cannot be read"},
        {{"--linkage", bad}, 1, bad + ": dimension \"Bx\" is missing"},
        // Given twice, an option is refused rather than the last one winning.
        {{"--format", "csv", "--format", "svg"}, 2, "--format is given more than once"},
        {{"-o", "a", "--output", "b"}, 2, "--output is given more than once"},
        {{"-o", "a", "-o", "b"}, 2, "--output is given more than once"},
        {{"--dimensions", DefaultDimensionText, "--dimensions", MirroredText},
         2,
         "--dimensions is given more than once"},
        {{"--batch", "--batch"}, 2, "--batch is given more than once"},
        // Echoed input keeps the message on one line and cannot act on the terminal.
        {{"--dimensions", "a\x07=2"}, 2, "--dimensions: unknown dimension \"a\\x07\""},
        {{"--step-position", "5\r\t\x1b[2J"}, 2, "--step-position \"5\\r\\t\\x1b[2J\" is not a whole number"},
        {{"--format", QStringLiteral("p\u009bdf")}, 2, "--format \"p\\u009bdf\" is not csv"},
        {{"new\nline"}, 2, "unexpected argument \"new\\nline\""},
        {{"--linkage", missing + "\n"}, 1, missing + "\\n: cannot be read (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = quorvel(QStringList{"curve"} + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.startsWith("quorvel curve: " + c.message.toLocal8Bit())) << run.err.constData();
        // One newline in all, and the line ends with it: that is what proves that arguments
        // containing a newline were escaped and not echoed raw.
        EXPECT_EQ(run.err.count('\n'), 1);
        EXPECT_TRUE(run.err.endsWith('\n'));
    }
}

// Eleven input lines, good and bad mixed, must give eleven answers in the same order. A bad line
// gets an answer that holds its error, and the lines after it are still worked on.
TEST(CurveBatch, OneAnswerPerLineInOrder)
{
    const QByteArray defaults
        = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}})";
    const QByteArray clicked
        = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7,)"
          R"( "Gy": -2, "f": 2, "g": 3, "h": 3, "i": 3}, "clicks": [[50, 100], [80, 150], [180, 180],)"
          R"( [200, 100], [120, 250], [230, 260], [300, 100], [170, 340]], "step_position": 100})";
    // A crank longer than the whole frame closes at no angle.
    const QByteArray neverCloses
        = R"({"dimensions": {"a": 40, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}})";
    // The 1048576 letters alone are a full megabyte, and the 18 characters around them take the
    // line over the limit.
    const QByteArray tooLong = "{\"dimensions\": \"" + QByteArray(1024 * 1024, 'x') + "\"}";
    // The eleven lines in order: defaults, no JSON, clicked with a Windows line ending, empty, one
    // dimension only, never closing, an array, too long, a fractional step position, an unknown
    // entry, and defaults again. chopped(1) removes the closing brace so that one more entry can
    // be added to the object.
    const QByteArray input = defaults + "\n" + "not json\n" + clicked + "\r\n" + "\n"
        + R"({"dimensions": {"a": 2}})"
          "\n"
        + neverCloses + "\n"
        + R"([1, 2])"
          "\n"
        + tooLong + "\n" + defaults.chopped(1)
        + R"(, "step_position": 100.5})"
          "\n"
        + defaults.chopped(1)
        + R"(, "colour": "red"})"
          "\n"
        + defaults;  // no final newline

    const Finished run = quorvel({"curve", "--batch"}, input);
    // The exit code stays 0 although several lines are wrong, because their errors are part of the
    // answers and not a failure of the run.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const QList<QByteArray> lines = run.out.split('\n');
    // Eleven answers and the empty text after the last newline make twelve. Only the first 400
    // bytes are shown on failure, as the whole output is long.
    ASSERT_EQ(lines.size(), 12) << run.out.left(400).constData();
    EXPECT_TRUE(lines[11].isEmpty());

    std::vector<QJsonObject> answers;
    for (int k = 0; k < 11; ++k) {
        QJsonParseError error{};
        answers.push_back(QJsonDocument::fromJson(lines[k], &error).object());
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "line " << k + 1;
        // The answer carries the number of its input line, counted from 1, so that an answer can
        // be matched to its line even when it holds only an error.
        EXPECT_EQ(answers.back()["line"], k + 1);
    }
    const auto errorOf = [](const QJsonObject& answer) { return answer["error"].toString().toStdString(); };
    // An ASSERT in this lambda leaves the lambda alone, so the other answers are still checked
    // after one of them fails.
    const auto expectCoupler = [](const QJsonObject& answer, const LinkageModel& model) {
        EXPECT_EQ(answer["steps"], model.stepCount);
        EXPECT_EQ(answer["assembled"], true);
        const QJsonArray coupler = answer["coupler"].toArray();
        ASSERT_EQ(coupler.size(), model.stepCount);
        for (int step = 0; step < model.stepCount; ++step) {
            ASSERT_EQ(coupler[step][0].toDouble(), model.pointX[step][CouplerPointSlot]) << step;
            ASSERT_EQ(coupler[step][1].toDouble(), model.pointY[step][CouplerPointSlot]) << step;
        }
    };
    expectCoupler(answers[0], *pageRows(DefaultDimensions, InputSketch{}, OpeningStepPosition));
    expectCoupler(answers[2], *pageRows(Mirrored, Clicked, 100));
    // The last answer shows two things at once: reading went on properly after the line that was
    // too long, and a last line without a newline is answered too.
    expectCoupler(answers[10], *pageRows(DefaultDimensions, InputSketch{}, OpeningStepPosition));
    EXPECT_FALSE(answers[0].contains("joints"));

    EXPECT_TRUE(answers[1]["error"].toString().startsWith("not JSON"))
        << answers[1]["error"].toString().toStdString();
    EXPECT_EQ(errorOf(answers[3]), "an empty line, not a linkage");
    EXPECT_EQ(errorOf(answers[4]), "dimension \"Bx\" is missing");
    // A linkage that never closes is a valid question with an empty answer: zero steps, an empty
    // coupler list and assembled false, but no error.
    EXPECT_EQ(answers[5]["steps"], 0);
    EXPECT_EQ(answers[5]["assembled"], false);
    EXPECT_EQ(answers[5]["coupler"], QJsonArray());
    EXPECT_EQ(errorOf(answers[6]), "not a JSON object");
    EXPECT_EQ(errorOf(answers[7]), "the line is longer than 1 MB");
    EXPECT_EQ(errorOf(answers[8]), "\"step_position\" is not a whole number from 0 to 100");
    EXPECT_EQ(errorOf(answers[9]), "unknown entry \"colour\"");
}

// The joints come in addition to the coupler points, which must still be there with one entry for
// each step. Step position 0 is given in the line itself, so the expected model has to be computed
// with 0 as well.
TEST(CurveBatch, JointsAddEveryJointOfEachRow)
{
    const QByteArray line
        = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7,)"
          R"( "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}, "step_position": 0})";
    const Finished run = quorvel({"curve", "--batch", "--joints", "--format", "jsonl"}, line + "\n");
    EXPECT_EQ(run.exitCode, 0);
    const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
    const auto model = pageRows(DefaultDimensions, InputSketch{}, 0);
    const QJsonArray joints = answer["joints"].toArray();
    ASSERT_EQ(joints.size(), model->stepCount);
    EXPECT_EQ(answer["coupler"].toArray().size(), model->stepCount);
    for (int step = 0; step < model->stepCount; ++step) {
        ASSERT_EQ(joints[step].toArray().size(), JointCount);
        for (int joint = 1; joint <= JointCount; ++joint) {
            // Each step holds eight pairs in joint order counted from 0, so joint j is entry j -
            // 1, with x first. The model is read through SlotOfJoint, as its own columns are
            // ordered differently.
            ASSERT_EQ(joints[step][joint - 1][0].toDouble(), model->pointX[step][SlotOfJoint[joint]]);
            ASSERT_EQ(joints[step][joint - 1][1].toDouble(), model->pointY[step][SlotOfJoint[joint]]);
        }
    }
}

// The kinematics columns as every caller reads them: by name, after y8.
const QByteArray KinematicsHeader = "step,crank_deg,x1,y1,x2,y2,x3,y3,x4,y4,x5,y5,x6,y6,x7,y7,x8,y8,"
                                    "vx1,vy1,vx2,vy2,vx3,vy3,vx4,vy4,vx5,vy5,vx6,vy6,vx7,vy7,vx8,vy8,"
                                    "ax1,ay1,ax2,ay2,ax3,ay3,ax4,ay4,ax5,ay5,ax6,ay6,ax7,ay7,ax8,ay8,mu3,mu6";
// The 18 cells of the plain curve, then 34 more: a velocity pair and an acceleration pair for each
// of eight joints, 16 + 16, and the two angles mu3 and mu6. That makes 52, with the last index 51.
constexpr int KinematicsCells = 18 + 34;

// One command line together with what it should amount to. The step position is the one expected
// in the model, not an argument, so it has to be written in both places when a run sets it.
struct KinematicsRun {
    const char* name;
    QStringList arguments;
    DimensionSet dimensions;
    InputSketch sketch;
    int stepPosition;
};

// The coupler curve's rows keep every cell; the kinematics after them are those of the rows the
// animation page holds, on the page's own branches.
TEST(CurveKinematics, CsvColumnsAfterY8)
{
    const KinematicsRun runs[] = {
        {"defaults", {}, DefaultDimensions, {}, 50},
        {"clicked, finest step",
         {"--clicks", ClickedText, "--step-position", "100"},
         dimensionsFromSketch(Clicked),
         Clicked,
         100},
    };
    for (const KinematicsRun& r : runs) {
        SCOPED_TRACE(r.name);
        const Finished plain = quorvel(QStringList{"curve"} + r.arguments);
        const Finished run = quorvel(QStringList{"curve", "--kinematics"} + r.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const auto model = pageRows(r.dimensions, r.sketch, r.stepPosition);
        const Kinematics kinematics = analyseKinematics(*model);
        const QList<QByteArray> lines = run.out.split('\n');
        const QList<QByteArray> plainLines = plain.out.split('\n');
        ASSERT_EQ(lines.size(), model->stepCount + 2);
        EXPECT_EQ(lines[0], KinematicsHeader);
        for (int step = 0; step < model->stepCount; ++step) {
            const QList<QByteArray> cells = lines[step + 1].split(',');
            ASSERT_EQ(cells.size(), KinematicsCells) << "step " << step;
            // The plain row must be a prefix of the longer one as text, not just in value. The
            // added comma makes sure that the last plain cell ends there, so that 1.2 is not
            // accepted as the beginning of 1.25.
            ASSERT_TRUE(lines[step + 1].startsWith(plainLines[step + 1] + ',')) << "step " << step;
            const RowKinematics& k = kinematics.rows[static_cast<std::size_t>(step)];
            for (int joint = 1; joint <= JointCount; ++joint) {
                const int slot = SlotOfJoint[joint];
                // Velocities begin at cell 18 and accelerations at 34. Joint 1 thus has 18, 19 and
                // 34, 35, and joint 8 has 32, 33 and 48, 49, which leaves 50 and 51 for the two
                // angles.
                ASSERT_EQ(number(cells[16 + 2 * joint]), k.vx[slot]) << "step " << step << " joint " << joint;
                ASSERT_EQ(number(cells[17 + 2 * joint]), k.vy[slot]) << "step " << step << " joint " << joint;
                ASSERT_EQ(number(cells[32 + 2 * joint]), k.ax[slot]) << "step " << step << " joint " << joint;
                ASSERT_EQ(number(cells[33 + 2 * joint]), k.ay[slot]) << "step " << step << " joint " << joint;
            }
            ASSERT_EQ(number(cells[50]), k.mu3Deg) << "step " << step;
            ASSERT_EQ(number(cells[51]), k.mu6Deg) << "step " << step;
        }
    }
}

// The JSON rows hold the CSV's cells, and the summary says what those rows show: the default
// linkage rocks between the limits where the sweep turned back (rows 111, 296, 481 and 608).
TEST(CurveKinematics, JsonRowsAndSummary)
{
    const Finished csv = quorvel({"curve", "--kinematics"});
    const Finished json = quorvel({"curve", "--kinematics", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    QJsonParseError error{};
    const QJsonObject document = QJsonDocument::fromJson(json.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document["columns"].toVariant().toStringList().join(','),
              QString::fromLatin1(KinematicsHeader));

    const QList<QByteArray> lines = csv.out.trimmed().split('\n');
    const QJsonArray rows = document["rows"].toArray();
    ASSERT_EQ(rows.size() + 1, lines.size());
    // Each minimum starts at 180 and each maximum at 0, the opposite ends of the range of these
    // angles, so the first row replaces them.
    double mu3Min = 180, mu3Max = 0, mu6Min = 180, mu6Max = 0, speed = 0, acceleration = 0;
    for (qsizetype step = 0; step < rows.size(); ++step) {
        const QList<QByteArray> cells = lines[step + 1].split(',');
        const QJsonArray row = rows[step].toArray();
        ASSERT_EQ(row.size(), KinematicsCells);
        for (qsizetype column = 0; column < row.size(); ++column)
            ASSERT_EQ(row[column].toDouble(), number(cells[column]))
                << "step " << step << " column " << column;
        mu3Min = std::min(mu3Min, number(cells[50]));
        mu3Max = std::max(mu3Max, number(cells[50]));
        mu6Min = std::min(mu6Min, number(cells[51]));
        mu6Max = std::max(mu6Max, number(cells[51]));
        // Cells 32 and 33 are the velocity of joint 8, the coupler point, and 48 and 49 its
        // acceleration. The summary gives the length of each vector, so the larger component alone
        // would not do.
        speed = std::max(speed, std::hypot(number(cells[32]), number(cells[33])));
        acceleration = std::max(acceleration, std::hypot(number(cells[48]), number(cells[49])));
    }

    const QJsonObject summary = document["summary"].toObject();
    // keys() returns the names sorted, so this list has to stay in alphabetical order. Comparing
    // the full list also catches an entry too many, such as a fit's distance where there was no
    // fit.
    EXPECT_EQ(summary.keys(),
              (QStringList{"coupler_acceleration_max", "coupler_speed_max", "crank", "crank_range_deg",
                           "limit_rows", "mu3_max_deg", "mu3_min_deg", "mu6_max_deg", "mu6_min_deg"}));
    EXPECT_EQ(summary["crank"], "rocker");
    EXPECT_EQ(summary["crank_range_deg"], 184);
    EXPECT_EQ(summary["limit_rows"], QJsonArray({111, 296, 481, 608}));
    EXPECT_EQ(summary["mu3_min_deg"].toDouble(), mu3Min);
    EXPECT_EQ(summary["mu3_max_deg"].toDouble(), mu3Max);
    EXPECT_EQ(summary["mu6_min_deg"].toDouble(), mu6Min);
    EXPECT_EQ(summary["mu6_max_deg"].toDouble(), mu6Max);
    // The lengths are recomputed here from the printed components and may differ from the
    // program's in the last bits, so they get a relative tolerance. The angles above are copied
    // values and are compared exactly.
    EXPECT_NEAR(summary["coupler_speed_max"].toDouble(), speed, 1e-12 * speed);
    EXPECT_NEAR(summary["coupler_acceleration_max"].toDouble(), acceleration, 1e-12 * acceleration);

    const Finished fullTurn
        = quorvel({"curve", "--kinematics", "--format", "json", "--dimensions", FullTurnText});
    const QJsonObject turning = QJsonDocument::fromJson(fullTurn.out).object()["summary"].toObject();
    EXPECT_EQ(turning["crank"], "full turn");
    EXPECT_EQ(turning["crank_range_deg"], 360);
    EXPECT_EQ(turning["limit_rows"], QJsonArray());
}

// Dyad 1 stretched straight to within rounding at crank angle 0 (c + b exceeds the 3 between
// joints 2 and 4 by one ulp), the only angle where the linkage closes: no finite derivative
// exists for joint 3 and what is solved from it, and none is written.
TEST(CurveKinematics, AtALimitPositionNanInCsvNullInJson)
{
    const QString stretched
        = QStringLiteral("a=2,Bx=5,By=0,c=1.5000000000000004,b=1.5,d=1.5,e=1,Gx=7,Gy=2,f=2,g=3,h=3,i=3");
    const Finished csv = quorvel({"curve", "--kinematics", "--dimensions", stretched});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    // value(1) is the first row after the header. If there is none it gives an empty text instead
    // of reading past the end, and the check of the cell count then stops the test.
    const QList<QByteArray> cells = csv.out.split('\n').value(1).split(',');
    ASSERT_EQ(cells.size(), KinematicsCells);
    EXPECT_EQ(cells[20] + ',' + cells[21], "0,2");  // joint 2 moves on the crank circle
    // Joint 3 and the joints solved from it, 5, 6 and 8. For joint 3 the velocity is in cells 22
    // and 23 and the acceleration in 38 and 39.
    for (int joint : {3, 5, 6, 8}) {
        EXPECT_EQ(cells[16 + 2 * joint] + ',' + cells[17 + 2 * joint], "nan,nan") << "v" << joint;
        EXPECT_EQ(cells[32 + 2 * joint] + ',' + cells[33 + 2 * joint], "nan,nan") << "a" << joint;
    }
    const Finished json = quorvel({"curve", "--kinematics", "--format", "json", "--dimensions", stretched});
    const QJsonObject document = QJsonDocument::fromJson(json.out).object();
    const QJsonArray row = document["rows"][0].toArray();
    // Cell 20 is the x velocity of joint 2, which is still finite; 22 is that of joint 3 and 49
    // the y acceleration of joint 8. JSON has no way to write nan, so null stands there, and
    // isNull also makes sure that the cell is present and not left out.
    EXPECT_TRUE(row[20].isDouble());
    EXPECT_TRUE(row[22].isNull());
    EXPECT_TRUE(row[49].isNull());
    // It closes at crank angle 0 on either branch and nowhere else: each row turns back.
    const QJsonObject summary = document["summary"].toObject();
    EXPECT_EQ(summary["crank"], "rocker");
    EXPECT_EQ(summary["crank_range_deg"], 0);
    EXPECT_EQ(summary["limit_rows"], QJsonArray({1, 2, 3, 4}));
    EXPECT_TRUE(summary["coupler_speed_max"].isNull());
}

// Each answer gains the summary the curve's JSON has for the same linkage, and no rows; a
// linkage that never closes has no crank motion to tell.
TEST(CurveBatch, KinematicsAddTheSummaryToEachAnswer)
{
    const QByteArray defaults
        = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}})";
    const QByteArray neverCloses
        = R"({"dimensions": {"a": 40, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1, "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}})";
    // A good line, a bad one and one that never closes, so that the summary is seen filled, absent
    // and empty.
    const Finished run
        = quorvel({"curve", "--batch", "--kinematics"}, defaults + "\nnot json\n" + neverCloses + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);

    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject curve
        = QJsonDocument::fromJson(quorvel({"curve", "--kinematics", "--format", "json"}).out).object();
    EXPECT_EQ(first["summary"], curve["summary"]);
    EXPECT_EQ(first["coupler"].toArray().size(), curve["steps"].toInt());
    EXPECT_FALSE(first.contains("rows"));
    // The comparison of objects above cannot see the order of the entries, so the text itself is
    // searched: crank must come first, and the numbers must be written as plain whole numbers.
    EXPECT_TRUE(lines[0].contains(
        R"("summary":{"crank":"rocker","crank_range_deg":184,"limit_rows":[111,296,481,608],)"))
        << lines[0].right(300).constData();

    // A line that could not be read has no linkage to sum up, so its answer stays at these two
    // entries.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().keys(), (QStringList{"error", "line"}));

    const QJsonObject never = QJsonDocument::fromJson(lines[2]).object()["summary"].toObject();
    // The entries are there but hold null, or an empty list for the limits, so a reader finds the
    // same names whether or not the linkage closes.
    EXPECT_TRUE(never["crank"].isNull());
    EXPECT_EQ(never["limit_rows"], QJsonArray());
    EXPECT_TRUE(never["mu3_min_deg"].isNull());
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        headless.remove(QString::fromLatin1(name));
    for (const char* option : {"--version", "-v"}) {
        const Finished run = quorvel({option}, {}, headless);
        EXPECT_EQ(run.exitCode, 0) << option;
        // The version comes from the build's own definition, joined to the text around it by the
        // compiler, so a new version needs no change here.
        EXPECT_EQ(run.out, "quorvel " QUORVEL_VERSION "\n") << option;
        EXPECT_EQ(run.err, "") << option;
    }
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"},
                                         QStringList{"curve", "--help"}, QStringList{"fit", "--help"}}) {
        const Finished run = quorvel(arguments, {}, headless);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.startsWith("Usage: quorvel [FILE.kelvara]\n"));
        // The usage lines name the forces for one curve, with their options, and for the batch.
        const QString usage = run.out.left(run.out.indexOf("\n\n"));
        // Only the part before the first empty line is searched, which is the usage. The options
        // of the forces must stand there, while those in the next list may be named anywhere in
        // the help.
        EXPECT_EQ(usage.count("[--forces"), 2) << usage.toStdString();
        for (const char* option : {"--density", "--length-unit", "--rpm", "--gravity", "--load"})
            EXPECT_TRUE(usage.contains(option)) << option;
        for (const char* option :
             {"--help", "--version", "--linkage", "--dimensions", "--clicks", "--step-position", "--format",
              "--output", "--batch", "--joints", "--kinematics", "--points", "--crank", "--min-transmission",
              "--max-size", "--order", "--answers", "--write-answer"})
            EXPECT_TRUE(run.out.contains(option)) << option;
    }
}

// Every number option is read by one rule with one message: --threads of the fit and
// --step-position of the curve take and refuse the same texts, and say so alike.
TEST(CommandLine, NumberOptionsTakeAndRefuseTheSameTexts)
{
    // The folder is made but the points file never is, so a fit that accepts its number stops
    // there at once instead of really fitting.
    QTemporaryDir folder;
    const QString missing = folder.filePath("missing.csv");
    struct NumberCase {
        const char* text;
        bool taken;
    };
    // The number 2 lies within both ranges, 0 to 100 and 1 to 64, so the spellings of it that are
    // refused are refused for their form: a space, a sign, a fraction, a hexadecimal prefix or an
    // exponent. The twenty nines are more than 64 bits can hold and must be refused, not wrapped
    // round to something small.
    const NumberCase cases[] = {
        {"2", true},   {" 2 ", false}, {" 2", false},  {"2 ", false},
        {"+2", false}, {"2.0", false}, {"0x2", false}, {"2e0", false},
        {"", false},   {"two", false}, {"2 2", false}, {"99999999999999999999", false},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Finished curve = quorvel({"curve", "--step-position", c.text});
        // Past the number, the fit stops at its missing points file.
        const Finished fit = quorvel({"fit", "--points", missing, "--threads", c.text});
        // Exit code 1 with a message about reading shows that the fit got past the option; a
        // refused number would have ended with 2 before the file was looked at.
        if (c.taken) {
            EXPECT_EQ(curve.exitCode, 0);
            EXPECT_EQ(fit.exitCode, 1);
            EXPECT_TRUE(fit.err.contains("cannot be read")) << fit.err.constData();
            continue;
        }
        EXPECT_EQ(curve.exitCode, 2);
        EXPECT_EQ(fit.exitCode, 2);
        EXPECT_EQ(QString::fromUtf8(curve.err),
                  QString("quorvel curve: --step-position \"%1\" is not a whole number from 0 to 100\n")
                      .arg(c.text));
        EXPECT_EQ(QString::fromUtf8(fit.err),
                  QString("quorvel fit: --threads \"%1\" is not a whole number from 1 to 64\n").arg(c.text));
    }
}

// A value a script got wrong is quoted, not echoed whole: a few dozen characters, escaped.
TEST(CommandLine, LongValuesAreCutInMessages)
{
    const QString longText(100000, QLatin1Char('9'));
    // Forty characters and three dots. In the case of a dimension the name is not counted: "a=" is
    // shown and then the value is cut, so 100001 characters become 43.
    const QString shown = QString(40, QLatin1Char('9')) + "...";
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{"curve", "--step-position", longText},
         "quorvel curve: --step-position \"" + shown + "\" is not a whole number from 0 to 100\n"},
        {{"curve", longText}, "quorvel curve: unexpected argument \"" + shown + "\"\n"},
        {{"curve", "--dimensions", "a=" + longText + "x"},
         "quorvel curve: --dimensions: a=" + shown + " is not a number\n"},
        {{"fit", "--points", "p.csv", "--seed", longText},
         "quorvel fit: --seed \"" + shown + "\" is not a whole number from 0 to 18446744073709551615\n"},
    };
    for (const auto& c : cases) {
        const Finished run = quorvel(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(QString::fromUtf8(run.err), c.line);
    }
}

// Calls dispatch in this process instead of starting the program, which would open a window. No
// result means that the arguments are not for the command line and the desktop program should go
// on with them.
TEST(CommandLine, DesktopArgumentsGoToThePages)
{
    // Qt's own options appear with one dash and two, with the value as the next word or behind an
    // equals sign, and with no value at all. An option that takes a value has to be known as such,
    // or fusion in "-style fusion linkage.kelvara" would be taken for the file.
    const std::vector<std::vector<const char*>> desktop = {
        {"quorvel"},
        {"quorvel", "linkage.kelvara"},
        {"quorvel", "-platform", "offscreen"},
        {"quorvel", "--platform", "offscreen"},
        {"quorvel", "-reverse"},
        {"quorvel", "-style", "fusion", "linkage.kelvara"},
        {"quorvel", "-style=fusion"},
        {"quorvel", "-stylesheet", "look.qss"},
        {"quorvel", "-geometry", "640x480+0+0", "-display", ":0"},
        {"quorvel", "-qwindowgeometry", "640x480", "-qwindowtitle", "Kelvara", "-qwindowicon", "k.png"},
        {"quorvel", "-platformtheme", "gtk3", "-platformpluginpath", "/opt/qt", "-plugin", "evdevmouse"},
        {"quorvel", "-session", "1234", "-name", "kelvara", "-title", "Kelvara", "-icon", "k.png"},
        {"quorvel", "-widgetcount", "-testability", "-sync", "-nograb", "-dograb", "-visual", "TrueColor"},
        {"quorvel", "-qmljsdebugger=port:3768"},
    };
    for (const auto& arguments : desktop) {
        // Built the way main receives it: argc counts the words, and a null pointer follows them.
        // The strings are literals behind a const_cast, so dispatch must not write into them.
        std::vector<char*> argv;
        for (const char* argument : arguments)
            argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        EXPECT_FALSE(cli::dispatch(int(arguments.size()), argv.data()).has_value()) << arguments.back();
    }
}

TEST(CommandLine, AnOptionNeitherOursNorQtsIsAUsageErrorBeforeAnyWindow)
{
    // Without a display the desktop program would end in Qt's own lines; these end before it.
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        headless.remove(QString::fromLatin1(name));
    // In the row with -style the known option is stepped over together with its value, and the
    // message names -x. The last row has a known option with its value missing, which is reported
    // as that and not as unknown.
    const struct {
        QStringList arguments;
        QByteArray line;
    } cases[] = {
        {{"--bogus"}, "quorvel: unknown option '--bogus' (quorvel --help lists the options)"},
        {{"-bogus", "linkage.kelvara"},
         "quorvel: unknown option '-bogus' (quorvel --help lists the options)"},
        {{"--curve"}, "quorvel: unknown option '--curve' (quorvel --help lists the options)"},
        {{"-style", "fusion", "-x"}, "quorvel: unknown option '-x' (quorvel --help lists the options)"},
        {{"--bo\ngus"}, "quorvel: unknown option '--bo\\ngus' (quorvel --help lists the options)"},
        {{"-platform"}, "quorvel: missing value after '-platform'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        expectOneLine(quorvel(c.arguments, {}, headless), 2, c.line);
    }
}

// In German a decimal number is written with a comma, which would split a CSV cell in two and make
// the JSON invalid. The program is run under that locale and must still write points.
TEST(CurveLocale, NumbersInTheCLocaleWhateverTheUsersLocale)
{
    // CI generates the German locale; a machine without it cannot show the difference.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // The locale is set only to find out whether it exists and is put back at once, so that the
    // later tests run as before. The previous name is kept as a string because a later setlocale
    // call may overwrite the text it returned.
    const bool installed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_ALL, previous.c_str());
    if (!installed)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    // By is 0.5 and not 0 so that at least one number is sure to have a fraction, and one that has
    // an exact short form.
    const QString halfUp = QStringLiteral("a=2,Bx=5,By=0.5,c=3,b=3,d=3,e=1,Gx=7,Gy=2,f=2,g=3,h=3,i=3");
    const Finished csv = quorvel({"curve", "--dimensions", halfUp}, {}, german);
    EXPECT_EQ(csv.exitCode, 0) << csv.err.constData();
    // Ground joint 4 = (Bx, By) in every row.
    const QList<QByteArray> firstRow = csv.out.split('\n').value(1).split(',');
    // The row is split at commas, so a decimal comma would show as extra cells: 0,5 would make at
    // least 19 of them instead of 18.
    ASSERT_EQ(firstRow.size(), 18) << csv.out.left(200).constData();
    // Joint 4 has its pair in cells 8 and 9, twice its number and the one after.
    EXPECT_EQ(firstRow[8] + ";" + firstRow[9], "5;0.5");
    const Finished json = quorvel({"curve", "--dimensions", halfUp, "--format", "json"}, {}, german);
    EXPECT_TRUE(json.out.contains("\"By\": 0.5,"));
    EXPECT_FALSE(json.out.contains("0,5"));
}

// The batch writes each point's numbers into one buffer before appending it: the text must be the
// shortest round trip, the longest forms must fit, and JSON's missing numbers must be null.
TEST(JsonNumber, ShortestTextOrNull)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    // The zero keeps its sign. The smallest normal number and the largest finite one, both
    // negative, take 24 characters each and test the size of the buffer, while the smallest number
    // of all is short at -5e-324.
    const Case cases[] = {{2, "2"},
                          {-0.0, "-0"},
                          {1.0 / 3, "0.3333333333333333"},
                          {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
                          {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
                          {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
                          {infinity, "null"},
                          {-infinity, "null"},
                          {std::numeric_limits<double>::quiet_NaN(), "null"}};
    for (const Case& c : cases) {
        char text[MaxNumberChars];
        const char* end = cli::writeJsonNumber(text, c.value);
        // The writer returns the end of what it wrote and the length is taken from that, so the
        // buffer is not read as a text that ends with a zero byte.
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(end - text)), c.text);
        // The bracket is there to show that the number is added behind the existing text and does
        // not replace it.
        std::string appended = "[";
        cli::appendJsonNumber(appended, c.value);
        EXPECT_EQ(appended, std::string("[") + c.text);
    }
}

}  // namespace

// The tests have a main of their own because they use Qt. The application object is the one
// without windows, so the tests themselves need no display either, and it exists before the first
// test starts a process.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
