// Icon 128: a red closed curve on a green field, 32 x 32 and 16 x 16 in the sixteen colours of
// the classic 4-bit palette, written as one .ico and as two PNGs.
#include "tools/resgen/resgen.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// The sixteen colours every 4-bit display shows alike.
constexpr std::array<QRgb, 16> ClassicPalette
    = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
       0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Drawn without antialiasing, so every pixel is already one of the sixteen colours.
QImage iconImage(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, side - 1, side - 1);
    // A coupler-like loop with a waist, as a six-bar's coupler point traces.
    QPainterPath curve;
    const double s = side / 32.0;
    for (int k = 0; k <= 96; ++k) {
        const double t = 2 * std::numbers::pi * k / 96;
        const QPointF at(16 * s + 10 * s * std::cos(t) + 2.5 * s * std::cos(2 * t),
                         16 * s + 7 * s * std::sin(t) - 3.5 * s * std::sin(2 * t));
        k == 0 ? curve.moveTo(at) : curve.lineTo(at);
    }
    p.setPen(QPen(QColor(255, 0, 0), side >= 32 ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.end();

    QImage indexed(side, side, QImage::Format_Indexed8);
    indexed.setColorTable(QList<QRgb>(ClassicPalette.begin(), ClassicPalette.end()));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const QRgb c = image.pixel(x, y);
            int best = 0;
            int bestDistance = 1 << 30;
            for (int i = 0; i < 16; ++i) {
                const QRgb q = ClassicPalette[std::size_t(i)];
                const int dr = qRed(c) - qRed(q), dg = qGreen(c) - qGreen(q), db = qBlue(c) - qBlue(q);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            indexed.setPixel(x, y, uint(best));
        }
    return indexed;
}

void putU16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

// One icon image as the .ico container stores it: a BITMAPINFOHEADER of twice the height (colour
// bitmap plus mask), the 16-colour palette, the 4-bit rows bottom line first, then the AND mask.
std::vector<std::uint8_t> iconDib(const QImage& image)
{
    const int side = image.width();
    const int colourStride = ((side * 4 + 31) / 32) * 4;
    const int maskStride = ((side + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    putU32(out, 40);
    putU32(out, std::uint32_t(side));
    putU32(out, std::uint32_t(2 * side));
    putU16(out, 1);
    putU16(out, 4);
    putU32(out, 0);
    putU32(out, std::uint32_t((colourStride + maskStride) * side));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 16);
    putU32(out, 0);
    for (QRgb c : ClassicPalette) {
        out.push_back(std::uint8_t(qBlue(c)));
        out.push_back(std::uint8_t(qGreen(c)));
        out.push_back(std::uint8_t(qRed(c)));
        out.push_back(0);
    }
    for (int y = side - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(std::size_t(colourStride), 0);
        for (int x = 0; x < side; ++x)
            row[std::size_t(x / 2)] |= std::uint8_t(image.pixelIndex(x, y) << (x % 2 == 0 ? 4 : 0));
        out.insert(out.end(), row.begin(), row.end());
    }
    // An all-zero mask: every pixel of the square is opaque.
    out.insert(out.end(), std::size_t(maskStride) * std::size_t(side), 0);
    return out;
}

}  // namespace

bool writeIcon(const QString& dir)
{
    const QImage large = iconImage(32);
    const QImage small = iconImage(16);
    const std::vector<std::uint8_t> images[2] = {iconDib(large), iconDib(small)};

    std::vector<std::uint8_t> ico;
    putU16(ico, 0);
    putU16(ico, 1);  // an icon, not a cursor
    putU16(ico, 2);
    std::uint32_t offset = 6 + 2 * 16;
    for (int k = 0; k < 2; ++k) {
        const int side = k == 0 ? 32 : 16;
        ico.push_back(std::uint8_t(side));
        ico.push_back(std::uint8_t(side));
        ico.push_back(16);  // colours
        ico.push_back(0);
        putU16(ico, 1);
        putU16(ico, 4);
        putU32(ico, std::uint32_t(images[k].size()));
        putU32(ico, offset);
        offset += std::uint32_t(images[k].size());
    }
    for (const auto& image : images)
        ico.insert(ico.end(), image.begin(), image.end());

    QFile file(dir + QStringLiteral("/icons/128.ico"));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(ico.data()), qint64(ico.size())) != qint64(ico.size())) {
        QTextStream(stderr) << "cannot write " << file.fileName() << "\n";
        return false;
    }
    file.close();
    if (!large.save(dir + QStringLiteral("/icons/128-32.png"), "PNG")
        || !small.save(dir + QStringLiteral("/icons/128-16.png"), "PNG")) {
        QTextStream(stderr) << "cannot write the icon PNGs\n";
        return false;
    }
    return true;
}
