// The title page's animation control: plays an 8-bit AVI clip from the program's resources in a
// loop, at the clip's own frame rate, from the moment it is opened until it is destroyed.
#pragma once

#include "platform/avi_clip.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace platform {

class ClipPlayer : public QWidget {
    Q_OBJECT
public:
    explicit ClipPlayer(QWidget* parent = nullptr);

    // Opens a clip (a Qt resource path such as ":/clip/1038.avi") and, with autoplay, starts it
    // at its first frame. The control takes the size of the frames (plus its border) with its
    // top-left corner kept. A missing or malformed clip leaves the control empty: false.
    bool open(const QString& resourcePath);
    // Stops and empties the control.
    void close();

    void setAutoplay(bool on) { autoplay_ = on; }
    // A 1-pixel frame around the picture, as the page's template asks for.
    void setBorder(bool on);

    bool isOpen() const { return clip_.has_value(); }
    bool isPlaying() const { return ticker_.isActive(); }
    int frameCount() const;
    int currentFrame() const { return shownFrame_; }
    // The picture as it stands, without the border; null while empty.
    const QImage& frameImage() const { return picture_; }
    // Shows frame `index` (0-based) at once; the loop carries on from there.
    bool seek(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void advance();
    bool decodeUpTo(int index);
    void resizeToClip();

    std::vector<std::uint8_t> bytes_;
    std::optional<AviClip> clip_;
    std::vector<std::uint8_t> canvas_;  // palette indices of frame decodedFrame
    int decodedFrame_ = -1;
    int shownFrame_ = -1;
    QImage picture_;
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 clockFrameOffset_ = 0;  // frame shown when the clock was last started
    bool autoplay_ = true;
    bool border_ = false;
};

}  // namespace platform
