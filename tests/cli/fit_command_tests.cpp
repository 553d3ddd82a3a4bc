// The real quorvel executable's fit command, as a script runs it: each bad input's exit code and
// line with nothing written, and an answer whose reported error is the one `quorvel curve` draws,
// whose linkage file reads back to the same linkage.
#include "cli/fit_command.h"
#include "files/linkage_file.h"
#include "fit/path_fit.h"
#include "fit/target_points.h"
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
#include <numbers>

namespace {

// Holds one run's results, with the answer on one stream and the complaints on the other.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the executable to its end without giving it any input. A failed check here doesn't stop the
// calling test, which goes on to compare whatever came back.
Finished quorvel(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    // A process that crashed has no meaningful exit code, so this check keeps a crash from passing
    // for a refusal with the expected number.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Returns nothing because ASSERT can only leave a void function. A failure ends this function
// alone, and the test that called it goes on. The file closes, and its bytes reach the disk, when
// `file` goes out of scope, before a child process is started to read it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One refusal. In the cases below the exit code is 2 for a command line that can't be accepted,
// including one that contradicts the points file, and 1 when a file can't be read, used or
// written.
struct BadCase {
    const char* what;
    QStringList arguments;  // POINTS stands for the points file, OUT for the linkage file
    QByteArray points;
    int exitCode;
    QString line;  // empty: a line saying the write failed
};

// Each case runs in a new folder that holds only its points file, so whatever else is there
// afterwards was written by the command.
TEST(FitCommand, BadInputGetsOneLineAndWritesNothing)
{
    // Three distinct points, the fewest a fit accepts, so the cases that use them can fail only on
    // the option or the path under test.
    const QByteArray good = "x,y\n0,0\n1,0\n1,1\n";
    // Some inputs need care when edited. The binary file's 11 bytes include zeros, so its length
    // is given, and its literal is split after \x7f because the E of ELF would be read as another
    // hex digit. 1e-320 is below the smallest normal double yet not 0, so those points differ
    // without a span that can be measured. 90 and 450 degrees are one crank angle, a whole turn
    // apart.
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
        {"an empty points file name",
         {"fit", "--points", ""},
         good,
         2,
         "quorvel fit: --points \"\": the file name is empty\n"},
        {"an empty output file name",
         {"fit", "--points", "POINTS", "-o", ""},
         good,
         2,
         "quorvel fit: --output \"\": the file name is empty\n"},
        {"a number padded with blanks, refused as one with a plus sign",
         {"fit", "--points", "POINTS", "--answers", " 3"},
         good,
         2,
         "quorvel fit: --answers \" 3\" is not a whole number from 1 to 20\n"},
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
        {"one point more than a fit takes",
         {"fit", "--points", "POINTS"},
         [] {
             QByteArray many = "x,y\n";
             // The loop runs up to and including MaxTargetPoints, which gives one point too many.
             // Each x is different, so the file can't be refused for a repeated point instead.
             for (int k = 0; k <= fit::MaxTargetPoints; ++k)
                 many += QByteArray::number(k) + ",0\n";
             return many;
         }(),
         1,
         QString("quorvel fit: POINTS: more than %1 points\n").arg(fit::MaxTargetPoints)},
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
         {}},
        {"a crank word misspelt",
         {"fit", "--points", "POINTS", "--crank", "full_turn", "-o", "OUT"},
         good,
         2,
         "quorvel fit: --crank \"full_turn\" is not full-turn or any\n"},
        {"choice words are matched exactly",
         {"fit", "--points", "POINTS", "--crank", "Any"},
         good,
         2,
         "quorvel fit: --crank \"Any\" is not full-turn or any\n"},
        {"an order word not offered",
         {"fit", "--points", "POINTS", "--order", "reverse"},
         good,
         2,
         "quorvel fit: --order \"reverse\" is not given or any\n"},
        {"no order word",
         {"fit", "--points", "POINTS", "--order", ""},
         good,
         2,
         "quorvel fit: --order \"\" is not given or any\n"},
        {"a transmission angle no linkage keeps",
         {"fit", "--points", "POINTS", "--min-transmission", "90"},
         good,
         2,
         "quorvel fit: --min-transmission \"90\" is not a number of degrees from 0 to 80\n"},
        {"a negative transmission angle",
         {"fit", "--points", "POINTS", "--min-transmission", "-1"},
         good,
         2,
         "quorvel fit: --min-transmission \"-1\" is not a number of degrees from 0 to 80\n"},
        {"a transmission angle of nan",
         {"fit", "--points", "POINTS", "--min-transmission", "nan"},
         good,
         2,
         "quorvel fit: --min-transmission \"nan\" is not a number of degrees from 0 to 80\n"},
        {"a linkage smaller than its curve",
         {"fit", "--points", "POINTS", "--max-size", "0.5"},
         good,
         2,
         "quorvel fit: --max-size \"0.5\" is not a number from 1 to 1e+09\n"},
        {"an infinite size",
         {"fit", "--points", "POINTS", "--max-size", "inf"},
         good,
         2,
         "quorvel fit: --max-size \"inf\" is not a number from 1 to 1e+09\n"},
        {"no answers",
         {"fit", "--points", "POINTS", "--answers", "0"},
         good,
         2,
         "quorvel fit: --answers \"0\" is not a whole number from 1 to 20\n"},
        {"more answers than the fit gives",
         {"fit", "--points", "POINTS", "--answers", "21"},
         good,
         2,
         "quorvel fit: --answers \"21\" is not a whole number from 1 to 20\n"},
        {"answer 0 to write",
         {"fit", "--points", "POINTS", "-o", "OUT", "--write-answer", "0"},
         good,
         2,
         "quorvel fit: --write-answer \"0\" is not a whole number from 1 to 5 (--answers 5)\n"},
        {"an answer beyond the default number of answers",
         {"fit", "--points", "POINTS", "-o", "OUT", "--write-answer", "6"},
         good,
         2,
         "quorvel fit: --write-answer \"6\" is not a whole number from 1 to 5 (--answers 5)\n"},
        {"an answer beyond --answers",
         {"fit", "--points", "POINTS", "--answers", "2", "-o", "OUT", "--write-answer", "3"},
         good,
         2,
         "quorvel fit: --write-answer \"3\" is not a whole number from 1 to 2 (--answers 2)\n"},
        {"an answer to write without a file to write it to",
         {"fit", "--points", "POINTS", "--write-answer", "2"},
         good,
         2,
         "quorvel fit: --write-answer is for -o: it chooses the answer the file holds\n"},
        {"the file's order asked of crank angles that pass the points out of it",
         {"fit", "--points", "POINTS", "--order", "given", "-o", "OUT"},
         "x,y,crank_deg\n0,0,0\n1,0,180\n1,1,90\n0,1,270\n",
         2,
         "quorvel fit: --order given contradicts the crank angles of POINTS, which do not pass the "
         "points one way round within one turn\n"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew on every pass and removed with its contents at the end of it, so no case sees
        // the files of an earlier one.
        QTemporaryDir dir;
        const QString pointsPath = dir.filePath("points.csv");
        writeFile(pointsPath, c.points);
        QStringList arguments;
        // Taken by value because the words are replaced in place, while the case's own list stays
        // as written.
        for (QString argument : c.arguments) {
            // Replacement minds upper and lower case, so POINTS is filled in while the option
            // --points and the name points.csv stay as they are.
            argument.replace("POINTS", pointsPath)
                .replace("MISSING", dir.filePath("missing.csv"))
                .replace("OUT", dir.filePath("out.kelvara"))
                .replace("DIR", dir.path());
            arguments << argument;
        }
        const Finished run = quorvel(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Scripts read the answer from standard output, so a refused run must leave nothing there
        // that could be taken for one.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        if (!c.line.isEmpty()) {
            QString expected = c.line;
            // The message names the real paths, so the expected line gets the same replacements.
            // OUT is left out because no expected line mentions it.
            expected.replace("POINTS", pointsPath)
                .replace("MISSING", dir.filePath("missing.csv"))
                .replace("DIR", dir.path());
            EXPECT_EQ(QString::fromUtf8(run.err), expected);
        } else {
            // For a failed write only the start of the message and its being a single line are
            // held, since the rest is left open by the case.
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
            EXPECT_TRUE(run.err.startsWith("quorvel fit: cannot write ")) << run.err.constData();
        }
        // The points file must be the only entry left: no linkage file, not even for cases that
        // named one with -o, and no folder "none" created to hold it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"points.csv"});
    }
}

// The one rule for prescribed crank angles: in the file's order, one way round, within one turn,
// angles a whole turn apart being one.
TEST(FitCommand, CrankAnglesInOrderGoOneWayRoundWithinOneTurn)
{
    // Worked through by the rule: 0, 350, 340, 330 goes down by 10 three times, and 350, 10, 30
    // goes up by 20 twice. 0, 120, 240, 360 adds up to exactly one turn, which is still allowed.
    // 0, 90, 45, 135 needs 90 + 315 + 90 = 495 degrees going up and 270 + 45 + 270 = 585 going
    // down, more than a turn either way. The huge angles are finite, but the difference of the
    // first two is too large for a double.
    const struct {
        const char* what;
        std::vector<double> degrees;
        bool inOrder;
    } cases[] = {
        {"increasing", {0, 90, 180, 270}, true},
        {"decreasing", {0, -90, -180, -270}, true},
        {"decreasing through a whole turn's angle", {0, 350, 340, 330}, true},
        {"increasing across a whole turn's angle", {350, 10, 30}, true},
        {"the last at the first's place a whole turn on", {0, 120, 240, 360}, true},
        {"whole turns added to every angle", {3600, 3690, 3780, 3870}, true},
        {"huge angles whose differences overflow", {1.7e308, -1.7e308, 1e308}, true},
        {"back and forth", {0, 90, 45, 135}, false},
        {"a point passed out of turn", {0, 180, 90, 270}, false},
        {"more than one turn", {0, 90, 180, 270, 450}, false},
        {"more than one turn going down", {0, -120, -240, -360, -480}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit::crankAnglesInOrder(c.degrees), c.inOrder);
        // Read backwards, the same points are passed the other way round, no less in order.
        EXPECT_EQ(fit::crankAnglesInOrder({c.degrees.rbegin(), c.degrees.rend()}), c.inOrder);
    }
}

// Runs a fit that is expected to succeed and returns its answer. Output that isn't JSON gives an
// empty object, so the caller's lookups fail as ordinary checks and don't crash.
QJsonObject fitJson(const QStringList& arguments)
{
    const Finished run = quorvel(QStringList{"fit"} + arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    return QJsonDocument::fromJson(run.out).object();
}

// Crank angles that pass the points out of the file's order are fitted in the order they give,
// as they always were, and say so; a crank that may rock is no contradiction of them.
TEST(FitCommand, PrescribedAnglesOutOfOrderAreFittedInTheirOwnOrder)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("timed.csv");
    // By angle the crank passes the first line, then the third, the second and the fourth, which
    // is not the order of the file.
    writeFile(pointsPath, "x,y,crank_deg\n0,0,0\n1,0,180\n1,1,90\n0,1,270\n");
    // None of the three requests asks for the given order, as that is refused for these angles.
    // The first names no order at all, and its answer still has to report "any".
    for (const QStringList& asked :
         {QStringList{}, QStringList{"--order", "any"}, QStringList{"--crank", "any"}}) {
        SCOPED_TRACE(asked.join(' ').toStdString());
        // A third of a second is enough, because only the reported settings are read here and not
        // how close the fit comes.
        const QJsonObject answer
            = fitJson(QStringList{"--points", pointsPath, "--time-limit", "0.3", "--answers", "1"} + asked);
        EXPECT_EQ(answer["timing"].toString(), "prescribed");
        EXPECT_EQ(answer["requirements"].toObject()["order"].toString(), "any");
        // The crank is asked to make a full turn unless the request says otherwise, so only the
        // third request changes this field.
        EXPECT_EQ(answer["requirements"].toObject()["crank"].toString(),
                  asked.contains("--crank") ? "any" : "full-turn");
    }
    // In order, they keep the file's order as every fit does.
    writeFile(pointsPath, "x,y,crank_deg\n0,0,0\n1,0,90\n1,1,180\n0,1,270\n");
    // Writing to the same path replaces the earlier file. These angles rise with the lines, so
    // with no order asked for the fit keeps the file's own.
    EXPECT_EQ(fitJson({"--points", pointsPath, "--time-limit", "0.3", "--answers", "1"})["requirements"]
                  .toObject()["order"]
                  .toString(),
              "given");
}

// The answers as a reader takes them: what was asked, the first answer repeated at the top, each
// answer's measures and the requirements it misses agreeing with one another, and the ranking.
TEST(FitCommand, AnswersSayWhatWasAskedAndWhatEachMisses)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("arc.csv");
    writeFile(pointsPath, "x,y\n0,0\n1,0.4\n2,0.5\n3,0.4\n4,0\n2,-1\n");
    // Both limits are set explicitly, so the misses checked below can be worked out from 40
    // degrees and a size of 3.
    const QJsonObject answer = fitJson({"--points", pointsPath, "--seed", "5", "--time-limit", "1",
                                        "--answers", "4", "--min-transmission", "40", "--max-size", "3"});

    // The whole object is compared, so a requirement that is added or left out fails as well as a
    // wrong value.
    EXPECT_EQ(
        answer["requirements"].toObject(),
        (QJsonObject{
            {"crank", "full-turn"}, {"min_transmission_deg", 40}, {"max_size", 3}, {"order", "given"}}));
    const QJsonArray answers = answer["answers"].toArray();
    // Four answers are the most that may come back, not a promise: the search may stop with fewer.
    // At least one is needed before the first is read below.
    ASSERT_GE(answers.size(), 1);
    EXPECT_LE(answers.size(), 4);
    const QJsonObject first = answers[0].toObject();
    for (const char* key : {"error_max", "error_rms", "origin", "dimensions", "clicks"})
        EXPECT_EQ(first[key], answer[key]) << key;

    // These two carry the ranking check from one answer to the next: whether an answer that misses
    // something has been seen, and the largest error of the answer before it in the same group.
    bool missingSeen = false;
    double previousError = 0;
    for (qsizetype k = 0; k < answers.size(); ++k) {
        SCOPED_TRACE(k);
        const QJsonObject one = answers[k].toObject();
        // "misses" is not in this list because it is present only when a requirement is missed,
        // which is checked on its own below.
        for (const char* key : {"error_max", "error_rms", "origin", "dimensions", "clicks", "crank",
                                "crank_range_deg", "transmission_min_deg", "size", "in_order", "meets"})
            EXPECT_TRUE(one.contains(key)) << key;
        // All thirteen dimensions and all eight joints' clicks have to be there, since together
        // they are what a reader needs to draw this answer.
        EXPECT_EQ(one["dimensions"].toObject().size(), 13);
        EXPECT_EQ(one["clicks"].toArray().size(), 8);
        EXPECT_TRUE(one["crank"] == "full turn" || one["crank"] == "rocker")
            << one["crank"].toString().toStdString();
        EXPECT_GE(one["size"].toDouble(), 1) << "no linkage is smaller than its curve";

        // meets is true exactly when nothing is missed, and each miss is one the measures show.
        const bool meets = one["meets"].toBool();
        EXPECT_EQ(meets, !one.contains("misses"));
        QStringList missed;
        // Where "misses" is absent this loops over an empty array, so `missed` stays empty and the
        // checks below need no case of their own.
        for (const QJsonValue miss : one["misses"].toArray()) {
            missed << miss["requirement"].toString();
            // "by" is how far the requirement is missed, so a miss of 0 would contradict itself.
            EXPECT_GT(miss["by"].toDouble(), 0) << missed.last().toStdString();
        }
        EXPECT_EQ(one.contains("misses"), !missed.isEmpty()) << "a misses array is never empty";
        // A full turn was asked for, so rocking is a miss in itself. The points' order was to be
        // kept as well, though it isn't named in the request: that is the default for points
        // without crank angles.
        EXPECT_EQ(missed.contains("crank"), one["crank"] == "rocker");
        EXPECT_EQ(missed.contains("order"), !one["in_order"].toBool());
        const double transmission = one["transmission_min_deg"].toDouble();
        // Right at the limit, rounding can put the printed angle on the other side of 40 from the
        // one that was judged, so an answer within 1e-9 of it may go either way. At 39.9 the miss
        // has to be listed, and at 40.1 it must not be.
        if (std::abs(transmission - 40) > 1e-9) {
            EXPECT_EQ(missed.contains("transmission"), transmission < 40) << transmission;
        }
        const double size = one["size"].toDouble();
        // The same allowance for the size, whose limit is an upper one: 3.1 is a miss and 2.9 is
        // not.
        if (std::abs(size - 3) > 1e-9) {
            EXPECT_EQ(missed.contains("size"), size > 3) << size;
        }
        // The checks above look only for the names they know. This one catches a misspelt or new
        // name that they would pass over.
        for (const QString& name : missed)
            EXPECT_TRUE(QStringList({"crank", "transmission", "size", "order"}).contains(name))
                << name.toStdString();

        // Those that meet every requirement first, each group by its largest error.
        if (!meets && !missingSeen) {
            // The second group begins here and is sorted on its own, so the error starts again
            // from 0. Errors of 0.1 and 0.3 that meet everything may be followed by 0.05 that
            // misses something, but not by another answer that meets everything.
            missingSeen = true;
            previousError = 0;
        }
        EXPECT_FALSE(meets && missingSeen) << "an answer that meets them all after one that misses";
        EXPECT_GE(one["error_max"].toDouble(), previousError);
        previousError = one["error_max"].toDouble();
    }
}

// -o writes the answer --write-answer names, bit for bit as the JSON gives it, with the points it
// was fitted to and its origin among them, so that an opened answer can be checked against them.
TEST(FitCommand, WriteAnswerChoosesTheFilesAnswer)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("loop.csv");
    const QString linkagePath = dir.filePath("second.kelvara");
    writeFile(pointsPath, "x,y\n0,0\n1,0\n1,1\n0.3,0.8\n");
    // The requirements are as loose as the options allow: 0 and 1e9 are the ends of their ranges,
    // and crank and order may be anything. That leaves the search free to find more than one
    // answer, which this test can't do without.
    const QJsonObject answer = fitJson({"--points",
                                        pointsPath,
                                        "--seed",
                                        "2",
                                        "--time-limit",
                                        "1",
                                        "--crank",
                                        "any",
                                        "--min-transmission",
                                        "0",
                                        "--max-size",
                                        "1e9",
                                        "--order",
                                        "any",
                                        "--answers",
                                        "3",
                                        "-o",
                                        linkagePath,
                                        "--write-answer",
                                        "2"});
    const QJsonArray answers = answer["answers"].toArray();
    ASSERT_GE(answers.size(), 2);
    QFile file(linkagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The view only points into `bytes`, so that array has to stay alive and unchanged while the
    // file is being read from it.
    const LinkageFileReading reading = readLinkageFile(std::string_view(bytes.constData(), bytes.size()));
    ASSERT_TRUE(reading.file) << reading.error;
    const QJsonObject second = answers[1].toObject()["dimensions"].toObject();
    // If the first two answers were the same linkage, the checks below would pass whichever of
    // them had been written.
    ASSERT_NE(second, answers[0].toObject()["dimensions"].toObject()) << "two answers, one linkage";
    // Goes through the names and their member pointers, so a dimension added to that table is
    // compared without a change here. The values are compared exactly, as both texts have to read
    // back to the same double.
    for (const DimensionName& name : DimensionNames)
        EXPECT_EQ(reading.file->dimensions.*name.value, second[name.name].toDouble()) << name.name;
    ASSERT_TRUE(reading.file->clicks);
    const QJsonArray clicks = answers[1].toObject()["clicks"].toArray();
    // The file's click arrays are indexed by joint number from 1, while the JSON array starts at
    // 0, so joint 1 is compared with clicks[0].
    for (int joint = 1; joint <= 8; ++joint) {
        EXPECT_EQ(reading.file->clicks->clickX[joint], clicks[joint - 1].toArray()[0].toInt());
        EXPECT_EQ(reading.file->clicks->clickY[joint], clicks[joint - 1].toArray()[1].toInt());
    }
    ASSERT_TRUE(reading.file->fit);
    const LinkageFilePoints& fit = *reading.file->fit;
    // The points are stored as they were given, and the origin says where the linkage lies among
    // them, so it has to be the second answer's and not the first's.
    EXPECT_EQ(fit.originX, answers[1].toObject()["origin"].toArray()[0].toDouble());
    EXPECT_EQ(fit.originY, answers[1].toObject()["origin"].toArray()[1].toDouble());
    // 0.3 and 0.8 have no exact binary form, so comparing them for equality shows that the file
    // lost no digits on the way.
    const double given[][2] = {{0, 0}, {1, 0}, {1, 1}, {0.3, 0.8}};
    // Stops the test on a wrong count, because the loop below would index past the end of a
    // shorter list.
    ASSERT_EQ(fit.points.size(), std::size(given));
    for (std::size_t k = 0; k < std::size(given); ++k) {
        EXPECT_EQ(fit.points[k].x, given[k][0]) << "point " << k;
        EXPECT_EQ(fit.points[k].y, given[k][1]) << "point " << k;
    }
    // The points file had no crank_deg column, so no angles may turn up in the linkage file.
    EXPECT_TRUE(fit.crankDegrees.empty());
}

// A search that converges ends with the answers it has: asked to write one beyond them, it says
// how many it found, exits 1 as when it finds none, and writes nothing.
TEST(FitCommand, WriteAnswerBeyondThoseFoundWritesNothing)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("loop.csv");
    writeFile(pointsPath, "x,y\n0,0\n1,0\n1,1\n0.3,0.8\n");
    // 20 is the most that either option takes, so the command line itself is valid and the run can
    // fail only once the search is over and has found fewer.
    const Finished run = quorvel({"fit", "--points", pointsPath, "--time-limit", "5", "--answers", "20", "-o",
                                  dir.filePath("out.kelvara"), "--write-answer", "20"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    // The number found depends on the search and is left open; only the words up to it are held.
    EXPECT_TRUE(run.err.startsWith("quorvel fit: --write-answer 20: the search found "))
        << run.err.constData();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"loop.csv"});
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
    // The first line is the header, and the empty piece after the last newline fails the test for
    // 18 cells. The curve's x and y are the last two cells, 16 and 17. The origin is added before
    // dividing by the span, since both are in the points' units.
    for (const QByteArray& line : curve.out.split('\n').mid(1)) {
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() == 18)
            rows.push_back({(cells[16].toDouble() + origin[0].toDouble()) / span,
                            (cells[17].toDouble() + origin[1].toDouble()) / span});
    }
    // Guards against a curve that failed to draw: with no rows, each point's nearest distance
    // would stay infinite.
    EXPECT_GE(rows.size(), 100u);
    double worst = 0;
    for (const auto& point : points) {
        const std::array<double, 2> p{point[0] / span, point[1] / span};
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
            // Neighbouring rows are joined by straight lines, so a point that lies between two
            // rows isn't charged for the gap between them.
            const double dx = rows[k + 1][0] - rows[k][0], dy = rows[k + 1][1] - rows[k][1];
            const double length2 = dx * dx + dy * dy;
            // t is how far along the piece the nearest place lies, kept between its ends. For a
            // piece from (0,0) to (2,0) and the point (3,1) it is 6 / 4 = 1.5, cut to 1, so the
            // distance is taken to (2,0) and is about 1.41. Two equal rows have length 0, and t =
            // 0 avoids dividing by it.
            const double t = length2 > 0
                ? std::clamp(((p[0] - rows[k][0]) * dx + (p[1] - rows[k][1]) * dy) / length2, 0.0, 1.0)
                : 0.0;
            best = std::min(best, std::hypot(rows[k][0] + t * dx - p[0], rows[k][1] + t * dy - p[1]));
        }
        worst = std::max(worst, best);
    }
    // Brings the result back to the points' units, so a caller may choose any span that suits
    // their size.
    return worst * span;
}

TEST(FitCommand, AnswerIsTheDrawnCurvesAndItsFileReadsBack)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("line.csv");
    const QString linkagePath = dir.filePath("line.kelvara");
    // The classic straight-line task, far from the origin.
    writeFile(pointsPath, "x,y\n20,20\n20,25\n20,30\n20,35\n20,40\n20,45\n");
    // The seed is one the answer has to repeat. Standard error is a pipe here, not a terminal,
    // which is what the check for its being empty depends on.
    const Finished run
        = quorvel({"fit", "--points", pointsPath, "--seed", "3", "--time-limit", "1", "-o", linkagePath});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << "no progress line when standard error is not a terminal";
    const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
    for (const char* key : {"error_max", "error_rms", "origin", "dimensions", "clicks", "evaluations",
                            "seconds", "seed", "timing"})
        EXPECT_TRUE(answer.contains(key)) << key;
    EXPECT_EQ(answer["seed"].toInt(), 3);
    // The points carry no crank angles, so the timing is the fit's to choose.
    EXPECT_EQ(answer["timing"].toString(), "free");

    const std::vector<std::array<double, 2>> points{{20, 20}, {20, 25}, {20, 30},
                                                    {20, 35}, {20, 40}, {20, 45}};
    // The span stays at 1, since coordinates of a few tens can be squared without trouble. The
    // tolerance below is scaled by 25, the distance from the first point to the last.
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
    // The clicks are compared as well as the dimensions because one set of dimensions can be put
    // together in more than one way, and the clicks tell which one was drawn.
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
    // The squares of these sizes are 1e-600 and 1e598, both outside a double's range, so a
    // distance worked out directly in the file's units would become 0 or infinity.
    for (const double span : {1e-300, 1e299}) {
        SCOPED_TRACE(span);
        QTemporaryDir dir;
        const QString pointsPath = dir.filePath("points.csv");
        const QString linkagePath = dir.filePath("points.kelvara");
        std::vector<std::array<double, 2>> points;
        QByteArray text = "x,y\n";
        for (const auto& [x, y] : {std::array<double, 2>{0, 0}, {1, 0}, {1, 1}, {0.3, 0.8}}) {
            points.push_back({x * span, y * span});
            // Seventeen significant digits are enough to read any double back exactly, so the
            // command fits the very points that are kept in `points`.
            text
                += QByteArray::number(x * span, 'g', 17) + ',' + QByteArray::number(y * span, 'g', 17) + '\n';
        }
        writeFile(pointsPath, text);
        const Finished run = quorvel({"fit", "--points", pointsPath, "--time-limit", "2", "-o", linkagePath});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
        // Passing the span keeps this measurement within range too. Left at 1, it would underflow
        // or overflow just as the command must not.
        const double measured
            = largestDistanceToDrawnCurve(linkagePath, answer["origin"].toArray(), points, span);
        // If both distances had underflowed to 0 the comparison below would hold without showing
        // anything, so the measured one has to be above 0.
        EXPECT_GT(measured, 0);
        // Both sides are divided by the span first. An absolute 1e-9 would accept any error at all
        // for points 1e-300 apart, and would be far below rounding for points 1e299 apart.
        EXPECT_NEAR(answer["error_max"].toDouble() / span, measured / span, 1e-9);
    }
}

// A path traced by hand, as many points as a fit takes: the search works on fewer that stand for
// them, but the error reported is every point's distance to the drawn curve, and the answer told
// first is the one the file holds.
TEST(FitCommand, TracedPathIsJudgedOnEveryPoint)
{
    QTemporaryDir dir;
    const QString pointsPath = dir.filePath("traced.csv");
    const QString linkagePath = dir.filePath("traced.kelvara");
    std::vector<std::array<double, 2>> points;
    QByteArray text = "x,y\n";
    // Exactly the largest number accepted, one fewer than the file refused among the bad inputs. k
    // stops before a full turn, so the last point doesn't repeat the first.
    for (int k = 0; k < fit::MaxTargetPoints; ++k) {
        const double t = 2 * std::numbers::pi * k / fit::MaxTargetPoints;
        // A closed loop that isn't an ellipse: the 3t term pushes its ends out to x = 3.5 and
        // -3.5, while y runs between -2 and 2.
        points.push_back({3 * std::cos(t) + 0.5 * std::cos(3 * t), 2 * std::sin(t)});
        text += QByteArray::number(points.back()[0], 'g', 17) + ','
            + QByteArray::number(points.back()[1], 'g', 17) + '\n';
    }
    writeFile(pointsPath, text);
    const QJsonObject answer = fitJson(
        {"--points", pointsPath, "--seed", "4", "--time-limit", "1", "--answers", "2", "-o", linkagePath});
    // Two answers were asked for and only one is in the file, so this distance agrees with the
    // error at the top of the JSON only if both belong to the same answer. The span of 4 is the
    // loop's height and serves only as a convenient unit.
    const double measured = largestDistanceToDrawnCurve(linkagePath, answer["origin"].toArray(), points, 4);
    EXPECT_NEAR(answer["error_max"].toDouble(), measured, 1e-9 * 4);
}

}  // namespace

// The tests have their own main so that a QCoreApplication exists for as long as they start and
// wait for processes.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Returns a value other than 0 when a test has failed, which is how a test runner or script
    // learns of it.
    return RUN_ALL_TESTS();
}
