// The embedded page images and icon 128: sizes, 24-bit storage and the page-coloured ground.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The tests load the embedded pictures by resource path and check them at two levels: raw PNG
// header bytes for the storage format, and decoded pixels for size and colour. Pictures that sit
// on a page must have this exact colour along their whole outline, or a visible box would show
// around the lettering. The reference figure and the icon have their own tests, which count
// colours or compare the icon with PNG copies of its images.
const QRgb PageGround = qRgb(180, 180, 230);

struct ImageCase {
    int id;
    int width, height;
    bool onPage;  // sits on a page, so its ground must be the page colour
};

// A row with false is checked for storage format and size only; the outline and lettering checks
// pass it by.
const ImageCase Images[] = {
    {154, 600, 40, true},   {161, 150, 40, true},  {163, 100, 40, true},  {167, 80, 30, true},
    {183, 60, 30, true},    {140, 60, 30, true},   {166, 100, 40, true},  {160, 50, 25, true},
    {173, 50, 25, true},    {158, 50, 25, true},   {179, 50, 25, true},   {159, 50, 25, true},
    {180, 50, 25, true},    {174, 50, 25, true},   {157, 50, 25, true},   {156, 50, 25, true},
    {175, 50, 25, true},    {176, 50, 25, true},   {178, 50, 25, true},   {177, 50, 25, true},
    {187, 193, 193, false}, {139, 100, 30, false}, {141, 100, 30, false}, {142, 100, 30, false},
    {185, 100, 30, false},  {188, 50, 25, true},   {189, 50, 25, true},   {192, 60, 40, true},
    {193, 60, 40, true},    {194, 70, 25, true},   {195, 70, 25, true},   {196, 260, 25, true},
};

}  // namespace

TEST(PageImages, SizeDepthAndGround)
{
    for (const ImageCase& c : Images) {
        SCOPED_TRACE(c.id);
        const QString path = QStringLiteral(":/images/%1.png").arg(c.id);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();
        // Bytes 24 and 25 are read next. They follow the 8-byte signature, the header chunk's
        // length and type, and the 4-byte width and height: 8 + 8 + 8 = 24.
        ASSERT_GT(png.size(), 26);
        EXPECT_EQ(png[24], 8);  // bits per sample
        EXPECT_EQ(png[25], 2);  // colour type 2: RGB, no alpha, no palette
        const QImage image(path);
        // Fatal on a mismatch, since the loops below take their pixel coordinates from the table's
        // width and height.
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        if (!c.onPage)
            continue;
        // The lettering keeps clear of the edges, so the whole outline is ground.
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(image.pixel(x, 0), PageGround) << "x " << x;
            ASSERT_EQ(image.pixel(x, c.height - 1), PageGround) << "x " << x;
        }
        for (int y = 0; y < c.height; ++y) {
            ASSERT_EQ(image.pixel(0, y), PageGround) << "y " << y;
            ASSERT_EQ(image.pixel(c.width - 1, y), PageGround) << "y " << y;
        }
        // Something is written on it.
        int lettering = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                lettering += image.pixel(x, y) != PageGround;
        // More than a fiftieth of the pixels must differ from the ground: over 480 for a 600 x 40
        // picture, over 25 for a 50 x 25 one. A blank picture would pass the outline check but not
        // this.
        EXPECT_GT(lettering, c.width * c.height / 50);
    }
}

TEST(PageImages, ReferenceFigureHasItsColours)
{
    const QImage figure(QStringLiteral(":/images/187.png"));
    ASSERT_FALSE(figure.isNull());
    EXPECT_EQ(figure.pixel(0, 0), qRgb(224, 255, 255));  // pale cyan ground
    int red = 0, green = 0, shade = 0;
    for (int y = 0; y < figure.height(); ++y)
        for (int x = 0; x < figure.width(); ++x) {
            const QRgb p = figure.pixel(x, y);
            // Red and green are matched by ranges, so somewhat blended pixels of the lettering
            // count too; the shade below must match exactly.
            red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            green += qGreen(p) > 110 && qRed(p) < 60 && qBlue(p) < 60;
            shade += p == qRgb(190, 230, 90);
        }
    EXPECT_GT(red, 40);      // link names
    EXPECT_GT(green, 40);    // joint numbers
    EXPECT_GT(shade, 1500);  // the two ternary links
}

TEST(Icon, TwoSixteenColourImagesOfARedCurveOnGreen)
{
    QImageReader reader(QStringLiteral(":/icons/128.ico"));
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    ASSERT_EQ(reader.imageCount(), 2);
    // The order matters: image 0 in the icon must be the 32-pixel one and image 1 the 16-pixel
    // one.
    const int sides[] = {32, 16};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(sides[k]);
        ASSERT_TRUE(reader.jumpToImage(k));
        const QImage fromIco = reader.read();
        const QImage fromPng(QStringLiteral(":/icons/128-%1.png").arg(sides[k]));
        ASSERT_EQ(fromIco.size(), QSize(sides[k], sides[k]));
        ASSERT_EQ(fromPng.size(), fromIco.size());
        QSet<QRgb> colours;
        for (int y = 0; y < sides[k]; ++y)
            for (int x = 0; x < sides[k]; ++x) {
                // Setting the alpha bits makes the comparison one of colour alone, whatever
                // transparency either file gives a pixel.
                colours.insert(fromIco.pixel(x, y) | 0xFF000000u);
                EXPECT_EQ(fromIco.pixel(x, y) | 0xFF000000u, fromPng.pixel(x, y) | 0xFF000000u);
            }
        // This counts the distinct colours in the decoded pixels, not the bit depth stored in the
        // icon.
        EXPECT_LE(colours.size(), 16);
        EXPECT_TRUE(colours.contains(qRgb(255, 0, 0)));
        // A point near the top, halfway across: (16, 2) in the large image and (8, 2) in the small
        // one, where the green ground must show.
        EXPECT_EQ(fromIco.pixel(sides[k] / 2, 2) | 0xFF000000u, qRgb(0, 128, 0));
    }
}
