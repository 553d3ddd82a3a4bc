// The clip player: reads the whole clip once, checks it by decoding every frame, then shows the
// frame due by a steady clock so that a late or skipped tick never slows the loop down.
#include "platform/clip_player.h"

#include <QFile>
#include <QPainter>

namespace {

// A clip larger than this is not one of ours; refusing it keeps a bad resource from using memory.
constexpr qint64 MaxClipBytes = 64 * 1024 * 1024;

} // namespace

ClipPlayer::ClipPlayer(QWidget* parent) : QWidget(parent)
{
    ticker.setTimerType(Qt::PreciseTimer);
    connect(&ticker, &QTimer::timeout, this, &ClipPlayer::advance);
}

bool ClipPlayer::open(const QString& resourcePath)
{
    close();
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxClipBytes)
        return false;
    const QByteArray data = file.readAll();
    bytes.assign(data.begin(), data.end());
    clip = parseAvi(bytes);
    if (!clip) {
        close();
        return false;
    }
    // Every frame is decoded once now, so a clip that fails half-way is refused as a whole
    // instead of freezing on its first bad frame.
    std::vector<std::uint8_t> scratch;
    for (int k = 0; k < frameCount(); ++k) {
        if (!decodeFrame(*clip, bytes, k, scratch)) {
            close();
            return false;
        }
    }
    if (!decodeUpTo(0)) {
        close();
        return false;
    }
    resizeToClip();
    if (autoplay) {
        clockFrameOffset = 0;
        clock.start();
        // The frame shown is worked out from the clock; the tick only asks for it to be shown.
        ticker.start(std::max(1, int(clip->microsecondsPerFrame / 1000)));
    }
    update();
    return true;
}

void ClipPlayer::close()
{
    ticker.stop();
    clip.reset();
    bytes.clear();
    canvas.clear();
    decodedFrame = -1;
    shownFrame = -1;
    picture = QImage();
    update();
}

void ClipPlayer::setBorder(bool on)
{
    border = on;
    if (clip)
        resizeToClip();
    update();
}

int ClipPlayer::frameCount() const
{
    return clip ? int(clip->frames.size()) : 0;
}

bool ClipPlayer::seek(int index)
{
    if (!clip || index < 0 || index >= frameCount())
        return false;
    if (!decodeUpTo(index))
        return false;
    clockFrameOffset = index;
    clock.restart();
    update();
    return true;
}

QSize ClipPlayer::sizeHint() const
{
    const int edge = border ? 2 : 0;
    if (!clip)
        return QWidget::sizeHint();
    return {clip->width + edge, clip->height + edge};
}

void ClipPlayer::resizeToClip()
{
    // Only the size changes: the control's top-left corner stays where its page put it.
    resize(sizeHint());
    updateGeometry();
}

void ClipPlayer::advance()
{
    // A hidden control skips decoding; the clock still runs, so the frame due is shown on return.
    if (!clip || !isVisible() || !clock.isValid())
        return;
    const qint64 elapsedFrames = clock.nsecsElapsed() / 1000 / qint64(clip->microsecondsPerFrame);
    const int due = int((clockFrameOffset + elapsedFrames) % frameCount());
    if (due != shownFrame && decodeUpTo(due))
        update();
}

bool ClipPlayer::decodeUpTo(int index)
{
    if (!clip || index < 0 || index >= frameCount())
        return false;
    // Frames after the first may change only some pixels, so going back starts from the first.
    if (index < decodedFrame || decodedFrame < 0) {
        canvas.assign(std::size_t(clip->width) * std::size_t(clip->height), 0);
        decodedFrame = -1;
    }
    while (decodedFrame < index) {
        if (!decodeFrame(*clip, bytes, decodedFrame + 1, canvas)) {
            close();
            return false;
        }
        ++decodedFrame;
    }
    picture = QImage(clip->width, clip->height, QImage::Format_RGB32);
    for (int y = 0; y < clip->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const std::uint8_t* source = canvas.data() + std::size_t(y) * std::size_t(clip->width);
        for (int x = 0; x < clip->width; ++x)
            line[x] = clip->palette[source[x]];
    }
    shownFrame = index;
    return true;
}

void ClipPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    advance();
}

void ClipPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int edge = border ? 1 : 0;
    if (border) {
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    // The clip's frames are a fixed-size video: on a HiDPI screen each of its pixels becomes a
    // block of device pixels, never a blend that would blur its one-pixel lines.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!picture.isNull())
        painter.drawImage(edge, edge, picture);
}
