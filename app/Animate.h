// A small animation played from a resource folder of frames (":/ProgramDevice/00.png", ...),
// shown while a chip is programmed or erased.
#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QTimer>

class TAnimate : public QLabel {
    Q_OBJECT
public:
    explicit TAnimate(QWidget* parent = nullptr);

    // Loads the frames of the resource folder name; false when it holds none.
    bool Open(const QString& name);
    void Play();
    void Stop();
    bool Playing() const { return timer_.isActive(); }

private:
    void NextFrame();

    QList<QPixmap> frames_;
    int frame_ = 0;
    QTimer timer_;
};
