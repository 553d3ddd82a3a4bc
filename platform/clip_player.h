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

    void setAutoplay(bool on) { autoplay = on; }
    // A 1-pixel frame around the picture, as the page's template asks for.
    void setBorder(bool on);

    bool isOpen() const { return clip.has_value(); }
    bool isPlaying() const { return ticker.isActive(); }
    int frameCount() const;
    int currentFrame() const { return shownFrame; }
    // The picture as it stands, without the border; null while empty.
    const QImage& frameImage() const { return picture; }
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

    std::vector<std::uint8_t> bytes;
    std::optional<AviClip> clip;
    std::vector<std::uint8_t> canvas;   // palette indices of frame decodedFrame
    int decodedFrame = -1;
    int shownFrame = -1;
    QImage picture;
    QTimer ticker;
    QElapsedTimer clock;
    qint64 clockFrameOffset = 0;   // frame shown when the clock was last started
    bool autoplay = true;
    bool border = false;
};
