// Clip 1038: one full turn of a sample Stephenson III whose crank turns fully, solved by the
// linkage core and drawn by the animation page's own frame renderer (without its title line),
// encoded as RLE8 over a small exact palette.
#include "tools/resgen/resgen.h"

#include "animation/frame_renderer.h"
#include "animation/session.h"
#include "model/bounding_box.h"
#include "model/linkage.h"
#include "model/motion.h"
#include "tools/resgen/avi_writer.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr int ClipSide = 353;
constexpr int ClipFrames = 53;
constexpr std::uint32_t MicrosecondsPerFrame = 66667;  // 15 frames per second

// The renderer draws without antialiasing, so these few colours are every colour a frame holds:
// white ground, blue links and joints, red curve. Unused entries stay black.
std::array<std::uint32_t, 256> clipPalette()
{
    std::array<std::uint32_t, 256> palette{};
    palette.fill(0xFF000000u);
    palette[0] = 0xFFFFFFFFu;
    palette[1] = 0xFF0000FFu;
    palette[2] = 0xFFFF0000u;
    palette[3] = 0xFF00B43Cu;  // the title green, should a title ever be drawn
    return palette;
}

}  // namespace

bool writeClip(const QString& dir)
{
    // Dimensions chosen so that every link closes at every crank angle: the crank turns fully
    // and 53 evenly spaced frames of one turn loop without a jump.
    const DimensionSet dims{.a = 1,
                            .Bx = 4,
                            .f = 4,
                            .g = 4,
                            .h = 3,
                            .i = 3,
                            .By = 0,
                            .c = 4,
                            .b = 3,
                            .d = 2,
                            .e = 3,
                            .Gx = 6,
                            .Gy = 2};
    auto model = std::make_unique<LinkageModel>();  // too big for the stack
    const InputSketch sketch{};
    assembleModel(*model, dims, sketch);
    ViewState view;
    openAnimation(*model, view);
    runSweep(*model);
    const int steps = solvedSteps(*model);
    if (steps < ClipFrames) {
        QTextStream(stderr) << "the sample linkage gave only " << steps << " steps\n";
        return false;
    }

    // Fit every joint of the whole turn, and the ground pivots (the crank's at the origin), into
    // the square with a margin.
    BoundingBox box;
    box.add(0, 0);
    for (int s = 0; s < steps; ++s)
        for (int p = 1; p <= model->dyads[model->dyadCount].targetPoint; ++p)
            box.add(model->pointX[s][p], model->pointY[s][p]);
    view.viewWidth = ClipSide;
    view.viewHeight = ClipSide;
    const double margin = 20.0;
    const double wanted = (ClipSide - 2 * margin) / box.span();
    // placeView's pixelScale = side * zoom * GroundSpanOfView / unitLength * UnitLengthFactor,
    // solved for zoom.
    view.zoom = wanted * view.unitLength / (ClipSide * GroundSpanOfView * UnitLengthFactor);
    view.originX = int(ClipSide / 2.0 - wanted * (box.minX + box.maxX) / 2);
    view.originY = int(ClipSide / 2.0 + wanted * (box.minY + box.maxY) / 2);
    const DrawingPens pens = DrawingPens::standard();
    const std::array<std::uint32_t, 256> palette = clipPalette();

    std::vector<std::vector<std::uint8_t>> encoded;
    std::vector<std::uint8_t> previous;
    long inexact = 0;
    QImage target(ClipSide, ClipSide, QImage::Format_RGB32);
    for (int k = 0; k < ClipFrames; ++k) {
        model->currentFrame = int(std::lround(double(k) * steps / ClipFrames)) % steps;
        placeView(view);
        drawFrame(target, *model, view, pens, TitleLine::Hidden);
        const QImage frame = target.convertToFormat(QImage::Format_RGB32);
        std::vector<std::uint8_t> indices(std::size_t(ClipSide) * ClipSide);
        for (int y = 0; y < ClipSide; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < ClipSide; ++x) {
                const QRgb c = line[x] | 0xFF000000u;
                int best = 0;
                int bestDistance = std::numeric_limits<int>::max();
                for (int i = 0; i < 4; ++i) {
                    const QRgb q = palette[std::size_t(i)];
                    const int dr = qRed(c) - qRed(q), dg = qGreen(c) - qGreen(q), db = qBlue(c) - qBlue(q);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                inexact += bestDistance != 0;
                indices[std::size_t(y) * ClipSide + std::size_t(x)] = std::uint8_t(best);
            }
        }
        encoded.push_back(encodeRle8(indices, ClipSide, ClipSide, previous));
        previous = std::move(indices);
    }
    QTextStream(stdout) << "clip 1038: " << ClipFrames << " frames over " << steps
                        << " solved steps of one crank turn\n";
    if (inexact != 0)
        QTextStream(stderr) << "note: " << inexact << " pixels fell between palette colours\n";

    const std::vector<std::uint8_t> avi
        = writeRle8Avi(encoded, ClipSide, ClipSide, MicrosecondsPerFrame, palette);
    QFile file(dir + QStringLiteral("/clip/1038.avi"));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(avi.data()), qint64(avi.size())) != qint64(avi.size())) {
        QTextStream(stderr) << "cannot write " << file.fileName() << "\n";
        return false;
    }
    return true;
}
