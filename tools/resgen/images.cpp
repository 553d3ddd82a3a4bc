// The page images: captions of the three pages in a script face or in red italics, and the
// reference figure of the input page. All are 24-bit; those that sit on a page have the page's
// ground colour in every pixel the lettering does not cover. Each is also written at double size
// as <id>@2x.png, from the same drawing at device pixel ratio 2, for HiDPI screens.
#include "tools/resgen/resgen.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// The page background of every page (and so the ground of every image placed on one).
const QColor PageGround(180, 180, 230);

// Fonts by file, so that a missing package fails here instead of falling back to another face.
// URW's Z003 is the Zapf Chancery clone of fonts-urw-base35; Liberation comes from
// fonts-liberation2.
const char ScriptFontFile[] = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf";
const char ItalicFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf";
const char FigureFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const char FigureItalicFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf";

std::optional<QFont> loadFont(const char* file, bool italic, bool bold)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        QTextStream(stderr) << "font file missing or unreadable: " << file
                            << " (install fonts-urw-base35 and fonts-liberation2)\n";
        return std::nullopt;
    }
    QFont font(families.first());
    font.setItalic(italic);
    font.setBold(bold);
    font.setPixelSize(20);
    const QFontInfo info(font);
    // The database may name the face with its foundry, "Z003 [UKWN]", when the system has it too.
    const bool sameFace = info.family() == families.first()
        || info.family().startsWith(families.first() + QStringLiteral(" ["));
    if (!sameFace || info.italic() != italic) {
        QTextStream(stderr) << "font " << families.first() << " resolves to " << info.family()
                            << "; refusing to draw with a fallback face\n";
        return std::nullopt;
    }
    return font;
}

struct Fonts {
    QFont script;
    QFont italic;
    QFont figure;
    QFont figureItalic;
};

struct CaptionStyle {
    QFont font;
    QColor ink;
    QColor ground;
    std::optional<QColor> shadow;  // drawn 2 pixels down and right, under the ink
};

// The ink of `lines` at this size, relative to the first line's baseline at (0, 0).
QRectF inkRect(const QFont& font, const QStringList& lines, bool shadow)
{
    const QFontMetricsF metrics(font);
    QRectF ink;
    for (int i = 0; i < lines.size(); ++i)
        ink |= metrics.tightBoundingRect(lines[i]).translated(0, i * metrics.lineSpacing() * 0.85);
    if (shadow)
        ink |= ink.translated(2, 2);
    return ink;
}

// An image of `width` x `height` logical pixels at the given device pixel ratio: the drawing
// below stays in logical pixels and the painter scales it to the device.
QImage canvas(int width, int height, int ratio)
{
    QImage image(width * ratio, height * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The caption centred as large as it fits, two pixels clear of every edge so the corners keep
// the ground colour whatever the face's swashes do. The size is fitted in logical pixels, so the
// double-size image has the same layout as the plain one.
QImage caption(int width, int height, const QString& text, const CaptionStyle& style, int ratio)
{
    QImage image = canvas(width, height, ratio);
    image.fill(style.ground);
    const QStringList lines = text.split('\n');
    QFont font = style.font;
    QRectF ink;
    for (int size = height; size >= 6; --size) {
        font.setPixelSize(size);
        ink = inkRect(font, lines, style.shadow.has_value());
        if (ink.width() <= width - 6 && ink.height() <= height - 6)
            break;
    }
    const QPointF origin((width - ink.width()) / 2 - ink.left(), (height - ink.height()) / 2 - ink.top());
    const QFontMetricsF metrics(font);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        // Each line centred on its own ink; the shadow's two pixels are shared out on both sides.
        const QRectF lineInk = metrics.tightBoundingRect(lines[i]);
        const double shadowWidth = style.shadow ? 2.0 : 0.0;
        const QPointF at((width - lineInk.width() - shadowWidth) / 2 - lineInk.left(),
                         origin.y() + i * metrics.lineSpacing() * 0.85);
        if (style.shadow) {
            painter.setPen(*style.shadow);
            painter.drawText(at + QPointF(2, 2), lines[i]);
        }
        painter.setPen(style.ink);
        painter.drawText(at, lines[i]);
    }
    painter.end();
    return image;
}

bool save(const QImage& image, const QString& dir, int id, int ratio)
{
    const QString suffix = ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio);
    const QString path = QStringLiteral("%1/images/%2%3.png").arg(dir).arg(id).arg(suffix);
    // 24-bit, as the pages' bitmaps are: no alpha channel and no palette.
    if (!image.convertToFormat(QImage::Format_RGB888).save(path, "PNG")) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

// A ground joint: a ring with a hatched base under it, as an engineering figure shows a pivot.
void groundMark(QPainter& p, QPointF at)
{
    p.save();
    p.setPen(QPen(QColor(40, 40, 40), 1));
    const double y = at.y() + 8;
    p.drawLine(QPointF(at.x() - 8, y), QPointF(at.x() + 8, y));
    for (int k = -8; k < 8; k += 4)
        p.drawLine(QPointF(at.x() + k, y + 4), QPointF(at.x() + k + 4, y));
    p.restore();
}

QImage referenceFigure(const Fonts& fonts, int ratio)
{
    QImage image = canvas(193, 193, ratio);
    image.fill(QColor(224, 255, 255));  // pale cyan
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Figure joints 1 to 8 (index 0 unused): ground joints 1, 4 and 7 along the bottom, the
    // ternary link 2-3-5 over the crank and 5-6-8 above it with the coupler point 8 on top.
    const QPointF j[9]
        = {{}, {22, 163}, {36, 118}, {96, 112}, {112, 163}, {64, 76}, {134, 86}, {170, 146}, {104, 28}};
    const QColor linkInk(20, 20, 120);
    const QColor shade(190, 230, 90);  // yellow-green of the ternary links

    // Axes through joint 1.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(8, j[1].y()), QPointF(188, j[1].y()));
    p.drawLine(QPointF(j[1].x(), 186), QPointF(j[1].x(), 6));
    p.setBrush(Qt::black);
    p.drawPolygon(
        QPolygonF({QPointF(188, j[1].y()), QPointF(182, j[1].y() - 3), QPointF(182, j[1].y() + 3)}));
    p.drawPolygon(QPolygonF({QPointF(j[1].x(), 4), QPointF(j[1].x() - 3, 10), QPointF(j[1].x() + 3, 10)}));
    QFont axisFont = fonts.figureItalic;
    axisFont.setPixelSize(12);
    p.setFont(axisFont);
    p.drawText(QPointF(181, j[1].y() - 5), QStringLiteral("x"));
    p.drawText(QPointF(j[1].x() + 5, 12), QStringLiteral("y"));

    p.setPen(QPen(linkInk, 2));
    p.setBrush(shade);
    p.drawPolygon(QPolygonF({j[2], j[3], j[5]}));
    p.drawPolygon(QPolygonF({j[5], j[6], j[8]}));
    for (auto [from, to] : {std::pair{1, 2}, {3, 4}, {6, 7}})
        p.drawLine(j[from], j[to]);

    for (int g : {4, 7})
        groundMark(p, j[g]);
    p.setPen(QPen(linkInk, 1.2));
    p.setBrush(Qt::white);
    for (int g : {1, 4, 7}) {
        p.drawEllipse(j[g], 6, 6);
        p.drawEllipse(j[g], 3, 3);
    }
    for (int m : {2, 3, 5, 6})
        p.drawEllipse(j[m], 3.5, 3.5);

    // Link names in red at the middle of each link, pushed off the line to one side.
    QFont nameFont = fonts.figureItalic;
    nameFont.setPixelSize(13);
    p.setFont(nameFont);
    p.setPen(QColor(220, 0, 0));
    struct Name {
        const char* text;
        int from, to;
        QPointF push;
    };
    const Name names[] = {{"a", 1, 2, {-12, 2}}, {"c", 2, 3, {-2, 14}}, {"b", 3, 4, {8, 2}},
                          {"d", 2, 5, {-12, 0}}, {"e", 3, 5, {-10, 6}}, {"f", 5, 6, {0, -10}},
                          {"g", 6, 7, {6, -2}},  {"h", 5, 8, {-12, 0}}, {"i", 6, 8, {6, -2}}};
    for (const Name& n : names) {
        const QPointF mid = (j[n.from] + j[n.to]) / 2 + n.push;
        p.drawText(mid + QPointF(-3, 4), QString::fromUtf8(n.text));
    }

    // Joint numbers in green beside each joint.
    QFont numberFont = fonts.figure;
    numberFont.setPixelSize(12);
    p.setFont(numberFont);
    p.setPen(QColor(0, 140, 0));
    const QPointF numberAt[9]
        = {{}, {-16, -6}, {-14, -4}, {8, -6}, {8, -8}, {-14, -6}, {7, -5}, {6, -9}, {7, 4}};
    for (int k = 1; k <= 8; ++k)
        p.drawText(j[k] + numberAt[k], QString::number(k));

    QFont coordFont = fonts.figureItalic;
    coordFont.setPixelSize(11);
    p.setFont(coordFont);
    p.setPen(Qt::black);
    p.drawText(j[4] + QPointF(-48, 16), QStringLiteral("Bx, By"));
    p.drawText(j[7] + QPointF(-22, 30), QStringLiteral("Gx, Gy"));
    p.end();
    return image;
}

}  // namespace

bool writeImages(const QString& dir)
{
    const auto script = loadFont(ScriptFontFile, true, false);
    const auto italic = loadFont(ItalicFontFile, true, false);
    const auto figure = loadFont(FigureFontFile, false, true);
    const auto figureItalic = loadFont(FigureItalicFontFile, true, true);
    if (!script || !italic || !figure || !figureItalic)
        return false;
    const Fonts fonts{*script, *italic, *figure, *figureItalic};

    const QColor red(210, 0, 0);
    const CaptionStyle banner{*script, red, PageGround, QColor(40, 20, 20)};
    auto onPage = [&](QColor ink) { return CaptionStyle{*script, ink, PageGround, std::nullopt}; };
    const CaptionStyle label{*italic, red, PageGround, std::nullopt};
    const CaptionStyle command{*script, QColor(220, 0, 220), QColor(200, 245, 200), std::nullopt};

    struct Item {
        int id;
        int width;
        int height;
        const char* text;
        CaptionStyle style;
    };
    const Item items[] = {
        // Title page.
        {154, 600, 40, "Animation of Stephenson-III Six-bar Linkages", banner},
        {161, 150, 40, "Continue", onPage(QColor(0, 140, 0))},
        {163, 100, 40, "Help", onPage(QColor(0, 0, 230))},
        // Input page.
        {167, 80, 30, "Submit", onPage(red)},
        {183, 60, 30, "Clear", onPage(QColor(0, 0, 230))},
        {140, 60, 30, "Exit", onPage(QColor(0, 140, 0))},
        {166, 100, 40, "Help", onPage(QColor(0, 0, 130))},
        {160, 50, 25, "a =", label},
        {173, 50, 25, "Bx =", label},
        {158, 50, 25, "f =", label},
        {179, 50, 25, "g =", label},
        {159, 50, 25, "h =", label},
        {180, 50, 25, "i =", label},
        {174, 50, 25, "By =", label},
        {157, 50, 25, "c =", label},
        {156, 50, 25, "b =", label},
        {175, 50, 25, "d =", label},
        {176, 50, 25, "e =", label},
        {178, 50, 25, "Gx =", label},
        {177, 50, 25, "Gy =", label},
        // Animation page.
        {139, 100, 30, "Back", command},
        {141, 100, 30, "Animate", command},
        {142, 100, 30, "Stop", command},
        {185, 100, 30, "Exit", command},
        {188, 50, 25, "Slow", label},
        {189, 50, 25, "Fast", label},
        {192, 60, 40, "Smooth\n(slow)", label},
        {193, 60, 40, "Rough\n(fast)", label},
        {194, 70, 25, "Zoom in", label},
        {195, 70, 25, "Zoom out", label},
        {196, 260, 25, "PAN (Hold the left button and drag)", label},
    };
    for (int ratio : {1, 2}) {
        for (const Item& item : items)
            if (!save(caption(item.width, item.height, QString::fromUtf8(item.text), item.style, ratio), dir,
                      item.id, ratio))
                return false;
        if (!save(referenceFigure(fonts, ratio), dir, 187, ratio))
            return false;
    }
    return true;
}
