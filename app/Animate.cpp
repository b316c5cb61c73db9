/*
 * Plays the PNG frames of one resource folder, in name order, on a label, stepping one frame every
 * 110 ms on a timer. Open loads the frames and shows the first, Play and Stop start and halt the
 * timer, and Stop returns to the first frame.
 */
#include "app/Animate.h"

#include <QDir>

namespace {
constexpr int kFrameMs = 110;
} // namespace

TAnimate::TAnimate(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &TAnimate::NextFrame);
}

bool TAnimate::Open(const QString& name) {
    frames_.clear();
    const QDir dir(QStringLiteral(":/") + name);
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        frames_ << QPixmap(dir.filePath(file));
    frame_ = 0;
    if (!frames_.isEmpty()) {
        setFixedSize(frames_.first().size());
        setPixmap(frames_.first());
    }
    return !frames_.isEmpty();
}

void TAnimate::Play() {
    if (!frames_.isEmpty())
        timer_.start();
}

void TAnimate::Stop() {
    timer_.stop();
    frame_ = 0;
    if (!frames_.isEmpty())
        setPixmap(frames_.first());
}

void TAnimate::NextFrame() {
    // With 8 frames, frame 7 steps back to frame 0.
    frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
    setPixmap(frames_[frame_]);
}
