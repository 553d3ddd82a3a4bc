// The real quorvel executable's fit command, as a script runs it: each bad input's exit code and
// line with nothing written, and an answer whose reported error is the one `quorvel curve` draws,
// whose linkage file reads back to the same linkage.
#include "files/linkage_file.h"
#include "model/pose.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished quorvel(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct BadCase {
    const char* what;
    QStringList arguments;  // POINTS stands for the points file, OUT for the linkage file
    QByteArray points;
    int exitCode;
    const char* line;
};

TEST(FitCommand, BadInputGetsOneLineAndWritesNothing)
{
    const QByteArray good = "x,y\n0,0\n1,0\n1,1\n";
    const BadCase cases[] = {
        {"no points file named",
         {"fit"},
         good,
         2,
         "quorvel fit: --points FILE is needed: the points to fit, x,y per line\n"},
        {"unknown option",
         {"fit", "--points", "POINTS", "--colour", "red"},
         good,
         2,
         "quorvel fit: Unknown option 'colour'.\n"},
        {"seed not a number",
         {"fit", "--points", "POINTS", "--seed", "-1"},
         good,
         2,
         "quorvel fit: --seed \"-1\" is not a whole number from 0 to 18446744073709551615\n"},
        {"time limit zero",
         {"fit", "--points", "POINTS", "--time-limit", "0"},
         good,
         2,
         "quorvel fit: --time-limit \"0\" is not a number of seconds above 0 and at most 86400\n"},
        {"time limit nan",
         {"fit", "--points", "POINTS", "--time-limit", "nan"},
         good,
         2,
         "quorvel fit: --time-limit \"nan\" is not a number of seconds above 0 and at most 86400\n"},
        {"no threads",
         {"fit", "--points", "POINTS", "--threads", "0"},
         good,
         2,
         "quorvel fit: --threads \"0\" is not a whole number from 1 to 64\n"},
        {"a stray argument",
         {"fit", "--points", "POINTS", "extra"},
         good,
         2,
         "quorvel fit: unexpected argument \"extra\"\n"},
        {"an option given twice",
         {"fit", "--points", "POINTS", "--seed", "1", "--seed", "2"},
         good,
         2,
         "quorvel fit: --seed is given more than once\n"},
        {"a newline in the file name",
         {"fit", "--points", "DIR/a\nb.csv"},
         good,
         1,
         "quorvel fit: DIR/a\\nb.csv: cannot be read (No such file or directory)\n"},
        {"unreadable file",
         {"fit", "--points", "MISSING"},
         good,
         1,
         "quorvel fit: MISSING: cannot be read (No such file or directory)\n"},
        {"a folder",
         {"fit", "--points", "DIR"},
         good,
         1,
         "quorvel fit: DIR: cannot be read (it is a folder, not a file)\n"},
        {"two points",
         {"fit", "--points", "POINTS"},
         "x,y\n0,0\n1,0\n",
         1,
         "quorvel fit: POINTS: 2 points: a fit needs at least 3\n"},
        {"41 points",
         {"fit", "--points", "POINTS"},
         [] {
             QByteArray many = "x,y\n";
             for (int k = 0; k < 41; ++k)
                 many += QByteArray::number(k) + ",0\n";
             return many;
         }(),
         1,
         "quorvel fit: POINTS: more than 40 points\n"},
        {"not a number",
         {"fit", "--points", "POINTS"},
         "x,y\n0,0\n1,a\n2,2\n",
         1,
         "quorvel fit: POINTS: line 3: \"a\" is not a number\n"},
        {"infinity",
         {"fit", "--points", "POINTS"},
         "x,y\n0,0\ninf,1\n2,2\n",
         1,
         "quorvel fit: POINTS: point 2 is not a finite number\n"},
        {"repeated point",
         {"fit", "--points", "POINTS"},
         "x,y\n0,0\n1,1\n1,1\n",
         1,
         "quorvel fit: POINTS: points 2 and 3 are the same point\n"},
        {"all one point",
         {"fit", "--points", "POINTS"},
         "x,y\n4,4\n4,4\n4,4\n",
         1,
         "quorvel fit: POINTS: all 3 points are the same point: there is no path to fit\n"},
        {"threads with a plus sign, read as every number option is",
         {"fit", "--points", "POINTS", "--threads", "+2"},
         good,
         2,
         "quorvel fit: --threads \"+2\" is not a whole number from 1 to 64\n"},
        {"a line of 900 KB, quoted in a few dozen characters",
         {"fit", "--points", "POINTS"},
         "x,y\n0,0\n" + QByteArray(900 * 1024, '5') + "\n1,1\n",
         1,
         "quorvel fit: POINTS: line 3: two numbers expected, not "
         "\"5555555555555555555555555555555555555555...\"\n"},
        {"a binary file, its bytes escaped",
         {"fit", "--points", "POINTS"},
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\xff\n",
                    11),
         1,
         "quorvel fit: POINTS: line 1: the header must be x,y or x,y,crank_deg, not "
         "\"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\xff\"\n"},
        {"larger than a points file",
         {"fit", "--points", "POINTS"},
         good + QByteArray(1024 * 1024, '\n'),
         1,
         "quorvel fit: POINTS: the file is larger than 1 MB\n"},
        {"two places at one crank angle",
         {"fit", "--points", "POINTS"},
         "x,y,crank_deg\n0,0,0\n1,0,90\n1,1,450\n",
         1,
         "quorvel fit: POINTS: lines 3 and 4: two places at one crank angle\n"},
        {"a span too small to measure",
         {"fit", "--points", "POINTS"},
         "x,y\n0,0\n1e-320,0\n1e-320,1e-320\n",
         1,
         "quorvel fit: POINTS: the points lie too close together to measure\n"},
        {"output into a missing folder",
         {"fit", "--points", "POINTS", "--time-limit", "0.5", "-o", "DIR/none/out.kelvara"},
         good,
         1,
         nullptr},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString pointsPath = dir.filePath("points.csv");
        writeFile(pointsPath, c.points);
        QStringList arguments;
        for (QString argument : c.arguments) {
            argument.replace("POINTS", pointsPath)
                .replace("MISSING", dir.filePath("missing.csv"))
                .replace("DIR", dir.path());
            arguments << argument;
        }
        const Finished run = quorvel(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        if (c.line) {
            QString expected = QString::fromUtf8(c.line);
            expected.replace("POINTS", pointsPath)
                .replace("MISSING", dir.filePath("missing.csv"))
                .replace("DIR", dir.path());
            EXPECT_EQ(QString::fromUtf8(run.err), expected);
        } else {
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
            EXPECT_TRUE(run.err.startsWith("quorvel fit: cannot write ")) << run.err.constData();
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"points.csv"});
    }
}

// The points' distance to the rows `quorvel curve --linkage FILE --step-position 100` prints,
// moved by the origin: the curve a user draws of the answer. Measured in units of `span`, so that
// no square of a distance underflows or overflows whatever the points' size.
double largestDistanceToDrawnCurve(const QString& linkage, const QJsonArray& origin,
                                   const std::vector<std::array<double, 2>>& points, double span = 1)
{
    const Finished curve = quorvel({"curve", "--linkage", linkage, "--step-position", "100"});
    EXPECT_EQ(curve.exitCode, 0);
    std::vector<std::array<double, 2>> rows;
    for (const QByteArray& line : curve.out.split('\n').mid(1)) {
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() == 18)
            rows.push_back({(cells[16].toDouble() + origin[0].toDouble()) / span,
                            (cells[17].toDouble() + origin[1].toDouble()) / span});
    }
    EXPECT_GE(rows.size(), 100u);
    double worst = 0;
    for (const auto& point : points) {
        const std::array<double, 2> p{point[0] / span, point[1] / span};
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
            const double dx = rows[k + 1][0] - rows[k][0], dy = rows[k + 1][1] - rows[k][1];
            const double length2 = dx * dx + dy * dy;
            const double t = length2 > 0
                ? std::clamp(((p[0] - rows[k][0]) * dx + (p[1] - rows[k][1]) * dy) / length2, 0.0, 1.0)
                : 0.0;
            best = std::min(best, std::hypot(rows[k][0] + t * dx - p[0], rows[k][1] + t * dy - p[1]));
        }
        worst = std::max(worst, best);
    }
    return worst * span;
}

TEST(FitCommand, AnswerIsTheDrawnCurvesAndItsFileReadsBack)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("line.csv");
    const QString linkagePath = dir.filePath("line.kelvara");
    // The classic straight-line task, far from the origin.
    writeFile(pointsPath, "x,y\n20,20\n20,25\n20,30\n20,35\n20,40\n20,45\n");
    const Finished run
        = quorvel({"fit", "--points", pointsPath, "--seed", "3", "--time-limit", "1", "-o", linkagePath});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << "no progress line when standard error is not a terminal";
    const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
    for (const char* key : {"error_max", "error_rms", "origin", "dimensions", "clicks", "evaluations",
                            "seconds", "seed", "timing"})
        EXPECT_TRUE(answer.contains(key)) << key;
    EXPECT_EQ(answer["seed"].toInt(), 3);
    EXPECT_EQ(answer["timing"].toString(), "free");

    const std::vector<std::array<double, 2>> points{{20, 20}, {20, 25}, {20, 30},
                                                    {20, 35}, {20, 40}, {20, 45}};
    const double measured = largestDistanceToDrawnCurve(linkagePath, answer["origin"].toArray(), points);
    // The JSON's numbers are shortest round-trip text, so the two measurements agree to rounding.
    EXPECT_NEAR(answer["error_max"].toDouble(), measured, 1e-9 * 25);
    // How close the answer comes is not asked here: a time limit ends the search wherever the
    // machine has got to (a sanitizer build on a busy machine gets far less done in a second). The
    // fit's own tests hold its quality on a budget of starts, which no clock cuts short.
    EXPECT_TRUE(std::isfinite(answer["error_max"].toDouble()));

    // The file holds the reported linkage bit for bit, and its clicks carry the branches the
    // curve was drawn with.
    QFile file(linkagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const LinkageFileReading reading = readLinkageFile(std::string_view(bytes.constData(), bytes.size()));
    ASSERT_TRUE(reading.file) << reading.error;
    const QJsonObject dimensions = answer["dimensions"].toObject();
    for (const DimensionName& name : DimensionNames)
        EXPECT_EQ(reading.file->dimensions.*name.value, dimensions[name.name].toDouble()) << name.name;
    ASSERT_TRUE(reading.file->clicks);
    const QJsonArray clicks = answer["clicks"].toArray();
    for (int joint = 1; joint <= 8; ++joint) {
        EXPECT_EQ(reading.file->clicks->clickX[joint], clicks[joint - 1].toArray()[0].toInt());
        EXPECT_EQ(reading.file->clicks->clickY[joint], clicks[joint - 1].toArray()[1].toInt());
    }
    EXPECT_EQ(reading.file->sketchSize, 372);
}

// Points of any normal size are fitted in units of their span: the answer's reported error is
// the distance a user measures on its drawn curve, neither underflowing to 0 for points 1e-300
// apart nor overflowing for points 1e299 apart.
TEST(FitCommand, ErrorIsMeasuredInUnitsOfTheSpan)
{
    for (const double span : {1e-300, 1e299}) {
        SCOPED_TRACE(span);
        QTemporaryDir dir;
        const QString pointsPath = dir.filePath("points.csv");
        const QString linkagePath = dir.filePath("points.kelvara");
        std::vector<std::array<double, 2>> points;
        QByteArray text = "x,y\n";
        for (const auto& [x, y] : {std::array<double, 2>{0, 0}, {1, 0}, {1, 1}, {0.3, 0.8}}) {
            points.push_back({x * span, y * span});
            text
                += QByteArray::number(x * span, 'g', 17) + ',' + QByteArray::number(y * span, 'g', 17) + '\n';
        }
        writeFile(pointsPath, text);
        const Finished run = quorvel({"fit", "--points", pointsPath, "--time-limit", "2", "-o", linkagePath});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
        const double measured
            = largestDistanceToDrawnCurve(linkagePath, answer["origin"].toArray(), points, span);
        EXPECT_GT(measured, 0);
        EXPECT_NEAR(answer["error_max"].toDouble() / span, measured / span, 1e-9);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
