// The clip player as the title page uses it: it opens the embedded clip at its template corner,
// plays it in a loop, keeps time while hidden, and stays empty on any bad clip.
#include "platform/clip_player.h"
#include "tests/resources/clip_bytes.h"
#include "tests/support/gui_kit.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace cliptest;
using platform::ClipPlayer;

namespace {
// The embedded clip's frame period: 66667 microseconds, 15 frames a second.
constexpr int ClipFrameMs = 67;
}  // namespace

class PlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeClip(const QString& name, const std::vector<std::uint8_t>& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

private slots:
    // Each test destroys its widgets: none may be left, shown or hidden.
    void cleanup()
    {
        testkit::verifyNoWindowLeft();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void opensTheClipAtItsCornerAndPlaysIt()
    {
        auto page = std::make_unique<QWidget>();
        page->resize(640, 480);
        auto* player = new ClipPlayer(page.get());
        player->setGeometry(21, 70, 208, 247);  // the template's place, before the clip sizes it
        player->setBorder(true);
        QVERIFY(player->open(QStringLiteral(":/clip/1038.avi")));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        QCOMPARE(player->geometry(), QRect(21, 70, 355, 355));
        QCOMPARE(player->frameCount(), 53);
        QVERIFY(player->isPlaying());
        const QImage shot = player->grab().toImage();
        QCOMPARE(shot.pixel(0, 0) | 0xFF000000u, qRgb(0, 0, 0));        // the 1-pixel border
        QCOMPARE(shot.pixel(1, 1) | 0xFF000000u, qRgb(255, 255, 255));  // white ground
        int red = 0;
        for (int y = 1; y < 354; ++y)
            for (int x = 1; x < 354; ++x)
                red += (shot.pixel(x, y) | 0xFF000000u) == qRgb(255, 0, 0);
        QVERIFY(red > 200);

        // From the last frame the loop goes back to the first.
        QVERIFY(player->seek(52));
        QTRY_VERIFY_WITH_TIMEOUT(player->currentFrame() < 52, 2000);
        page.reset();
    }

    void keepsTimeWhileHidden()
    {
        auto page = std::make_unique<QWidget>();
        auto* player = new ClipPlayer(page.get());
        QVERIFY(player->open(QStringLiteral(":/clip/1038.avi")));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(player->seek(0));
        QElapsedTimer sinceSeek;
        sinceSeek.start();
        page->hide();
        // Six frame periods pass, proven by a timer of that period: the player's own ticks came.
        QVERIFY(testkit::periodsPass(ClipFrameMs, 6));
        QCOMPARE(player->currentFrame(), 0);  // nothing decoded while hidden
        const qint64 framesBefore = sinceSeek.elapsed() / ClipFrameMs;
        page->show();
        const qint64 framesAfter = sinceSeek.elapsed() / ClipFrameMs + 1;
        // The frame due by the clock is shown as soon as the page is back, however long the wait.
        const int frame = player->currentFrame();
        bool due = false;
        for (qint64 n = framesBefore; n <= framesAfter; ++n)
            due = due || frame == int(n % player->frameCount());
        QVERIFY2(due && framesBefore >= 5,
                 qPrintable(QStringLiteral("frame %1 after %2 to %3 periods")
                                .arg(frame)
                                .arg(framesBefore)
                                .arg(framesAfter)));
        page.reset();
    }

    void decodesTheFramesThatWereEncoded()
    {
        const QString path = writeClip(QStringLiteral("small.avi"), smallClip());
        ClipPlayer player;
        player.setAutoplay(false);
        QVERIFY(player.open(path));
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.size(), QSize(SmallWidth, SmallHeight));
        const auto frames = smallFrames();
        const auto palette = greyPalette();
        // Backwards as well, which must start again from the full first frame.
        for (int k : {0, 1, 2, 1, 0, 2}) {
            QVERIFY(player.seek(k));
            const QImage image = player.frameImage();
            for (int y = 0; y < SmallHeight; ++y)
                for (int x = 0; x < SmallWidth; ++x)
                    QCOMPARE(image.pixel(x, y),
                             palette[frames[std::size_t(k)][std::size_t(y * SmallWidth + x)]]);
        }
    }

    void badClipsLeaveTheControlEmpty_data()
    {
        QTest::addColumn<QString>("path");
        const auto good = smallClip();
        const auto frames = smallFrames();
        auto withFrame = [&](std::vector<std::uint8_t> codes) {
            return smallClip({encodeRle8(frames[0], SmallWidth, SmallHeight), std::move(codes)});
        };
        QTest::newRow("missing") << QStringLiteral(":/clip/none.avi");
        QTest::newRow("truncated header")
            << writeClip("a.avi", std::vector<std::uint8_t>(good.begin(), good.begin() + 40));
        QTest::newRow("truncated frames")
            << writeClip("b.avi", std::vector<std::uint8_t>(good.begin(), good.end() - 30));
        QTest::newRow("run past the line end") << writeClip("c.avi", withFrame({9, 5, 0, 1}));
        QTest::newRow("absolute run past the data") << writeClip("d.avi", withFrame({0, 5, 1, 2}));
        auto lying = good;
        putU32(lying, dataOf(lying, "avih") + 16, 9);
        QTest::newRow("frame count that lies") << writeClip("e.avi", lying);
    }

    void badClipsLeaveTheControlEmpty()
    {
        QFETCH(QString, path);
        auto page = std::make_unique<QWidget>();
        auto* player = new ClipPlayer(page.get());
        player->setGeometry(21, 70, 208, 247);
        // A good clip first, so that refusing the bad one is seen to empty the control.
        QVERIFY(player->open(QStringLiteral(":/clip/1038.avi")));
        QVERIFY(!player->open(path));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(!player->isOpen());
        QVERIFY(!player->isPlaying());
        QVERIFY(player->frameImage().isNull());
        QCOMPARE(player->frameCount(), 0);
        QCOMPARE(player->pos(), QPoint(21, 70));
        // Ticks of the good clip's period pass: none may touch the emptied control.
        QVERIFY(testkit::periodsPass(ClipFrameMs, 2));
        QVERIFY(player->frameImage().isNull());
        page.reset();
    }
};

QUORVEL_GUI_TEST_MAIN(PlayerTest)
#include "player_test.moc"
