// The window's own artwork: the two operation animations, the tool button pictures, the
// loaded-file picture and the two message window pictures.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

constexpr int kAnimationFrames = 12;

// Frame i of the animation played while a chip is programmed or erased.
QImage DrawProgramFrame(int frame);
QImage DrawEraseFrame(int frame);

struct TIcon {
    QString name;
    QImage image;
};
QList<TIcon> DrawIcons();
