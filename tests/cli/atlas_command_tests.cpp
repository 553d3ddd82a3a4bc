// The atlas as a script meets it: `quorvel atlas` says where it put it, a fit with none builds it
// first and says so once, a damaged one is built again, and an unusable cache leaves the fit to
// its random starts with one line saying so. Each run has a cache of its own and a small atlas.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

constexpr int SmallAtlas = 2000;

Finished quorvel(const QStringList& arguments, const QString& cache)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache);
    environment.insert("QUORVEL_ATLAS_ENTRIES", QString::number(SmallAtlas));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class AtlasCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        points_ = dir_.filePath("points.csv");
        QFile file(points_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x,y\n0,0\n4,1\n6,4\n5,7\n1,8\n-2,5\n-2,2\n");
        cache_ = dir_.filePath("cache");
        atlas_ = cache_ + "/quorvel/atlas-" + QString::number(SmallAtlas) + ".bin";
    }
    Finished fit(const QStringList& more = {}) const
    {
        return quorvel(QStringList{"fit", "--points", points_, "--time-limit", "0.3"} + more, cache_);
    }
    QTemporaryDir dir_;
    QString points_, cache_, atlas_;
};

TEST_F(AtlasCommand, SaysWhereHowManyAndHowLarge)
{
    const Finished run = quorvel({"atlas"}, cache_);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << "no progress when standard error is not a terminal";
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("atlas: %1\nentries: %2\nbytes: %3\n")
                  .arg(atlas_)
                  .arg(SmallAtlas)
                  .arg(QFileInfo(atlas_).size()));
    EXPECT_EQ(quorvel({"atlas", "--entries", "5"}, cache_).exitCode, 2);
}

TEST_F(AtlasCommand, AFitWithNoAtlasBuildsItFirstSayingSoOnceAndReusesIt)
{
    Finished run = fit();
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    EXPECT_TRUE(run.err.startsWith("quorvel fit: building the atlas of linkages in ")) << run.err.constData();
    ASSERT_TRUE(QFileInfo::exists(atlas_));
    EXPECT_EQ(QDir(cache_ + "/quorvel").entryList(QDir::Files).size(), 1) << "no part file left behind";
    run = fit();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();

    // A damaged atlas is never trusted: built again, and whole afterwards.
    const qint64 whole = QFileInfo(atlas_).size();
    ASSERT_TRUE(QFile::resize(atlas_, whole / 2));
    run = fit();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.startsWith("quorvel fit: building the atlas")) << run.err.constData();
    EXPECT_EQ(QFileInfo(atlas_).size(), whole);
}

TEST_F(AtlasCommand, WithoutAUsableCacheOrWithNoAtlasTheFitStillAnswers)
{
    // A cache below a file can never be made.
    const Finished unusable
        = quorvel({"fit", "--points", points_, "--time-limit", "0.3"}, points_ + "/cache");
    EXPECT_EQ(unusable.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(unusable.err),
              QStringLiteral("quorvel fit: cannot make the cache directory %1/cache/quorvel; fitting without "
                             "the atlas\n")
                  .arg(points_));
    EXPECT_FALSE(unusable.out.isEmpty());
    const Finished unused = fit({"--no-atlas"});
    EXPECT_EQ(unused.exitCode, 0);
    EXPECT_TRUE(unused.err.isEmpty()) << unused.err.constData();
    EXPECT_FALSE(QFileInfo::exists(cache_));
}

}  // namespace
