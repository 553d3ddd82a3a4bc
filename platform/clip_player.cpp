// The clip player: reads the whole clip once, checks it by decoding every frame, then shows the
// frame due by a steady clock so that a late or skipped tick never slows the loop down.
#include "platform/clip_player.h"

#include <QFile>
#include <QPainter>

namespace platform {

namespace {

// A clip larger than this is not one of ours; refusing it keeps a bad resource from using memory.
constexpr qint64 MaxClipBytes = 64 * 1024 * 1024;

}  // namespace

ClipPlayer::ClipPlayer(QWidget* parent) : QWidget(parent)
{
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &ClipPlayer::advance);
}

bool ClipPlayer::open(const QString& resourcePath)
{
    close();
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxClipBytes)
        return false;
    const QByteArray data = file.readAll();
    bytes_.assign(data.begin(), data.end());
    clip_ = parseAvi(bytes_);
    if (!clip_) {
        close();
        return false;
    }
    // Every frame is decoded once now, so a clip that fails half-way is refused as a whole
    // instead of freezing on its first bad frame.
    std::vector<std::uint8_t> scratch;
    for (int k = 0; k < frameCount(); ++k) {
        if (!decodeFrame(*clip_, bytes_, k, scratch)) {
            close();
            return false;
        }
    }
    if (!decodeUpTo(0)) {
        close();
        return false;
    }
    resizeToClip();
    if (autoplay_) {
        clockFrameOffset_ = 0;
        clock_.start();
        // The frame shown is worked out from the clock; the tick only asks for it to be shown.
        ticker_.start(std::max(1, int(clip_->microsecondsPerFrame / 1000)));
    }
    update();
    return true;
}

void ClipPlayer::close()
{
    ticker_.stop();
    clip_.reset();
    bytes_.clear();
    canvas_.clear();
    decodedFrame_ = -1;
    shownFrame_ = -1;
    picture_ = QImage();
    update();
}

void ClipPlayer::setBorder(bool on)
{
    border_ = on;
    if (clip_)
        resizeToClip();
    update();
}

int ClipPlayer::frameCount() const { return clip_ ? int(clip_->frames.size()) : 0; }

bool ClipPlayer::seek(int index)
{
    if (!clip_ || index < 0 || index >= frameCount())
        return false;
    if (!decodeUpTo(index))
        return false;
    clockFrameOffset_ = index;
    clock_.restart();
    update();
    return true;
}

QSize ClipPlayer::sizeHint() const
{
    const int edge = border_ ? 2 : 0;
    if (!clip_)
        return QWidget::sizeHint();
    return {clip_->width + edge, clip_->height + edge};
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
    if (!clip_ || !isVisible() || !clock_.isValid())
        return;
    const qint64 elapsedFrames = clock_.nsecsElapsed() / 1000 / qint64(clip_->microsecondsPerFrame);
    const int due = int((clockFrameOffset_ + elapsedFrames) % frameCount());
    if (due != shownFrame_ && decodeUpTo(due))
        update();
}

bool ClipPlayer::decodeUpTo(int index)
{
    if (!clip_ || index < 0 || index >= frameCount())
        return false;
    // Frames after the first may change only some pixels, so going back starts from the first.
    if (index < decodedFrame_ || decodedFrame_ < 0) {
        canvas_.assign(std::size_t(clip_->width) * std::size_t(clip_->height), 0);
        decodedFrame_ = -1;
    }
    while (decodedFrame_ < index) {
        if (!decodeFrame(*clip_, bytes_, decodedFrame_ + 1, canvas_)) {
            close();
            return false;
        }
        ++decodedFrame_;
    }
    picture_ = QImage(clip_->width, clip_->height, QImage::Format_RGB32);
    for (int y = 0; y < clip_->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        const std::uint8_t* source = canvas_.data() + std::size_t(y) * std::size_t(clip_->width);
        for (int x = 0; x < clip_->width; ++x)
            line[x] = clip_->palette[source[x]];
    }
    shownFrame_ = index;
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
    const int edge = border_ ? 1 : 0;
    if (border_) {
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    // The clip's frames are a fixed-size video: on a HiDPI screen each of its pixels becomes a
    // block of device pixels, never a blend that would blur its one-pixel lines.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!picture_.isNull())
        painter.drawImage(edge, edge, picture_);
}

}  // namespace platform
