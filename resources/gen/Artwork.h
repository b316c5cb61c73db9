// The window's own artwork: the two operation animations, the tool button pictures, the
// loaded-file picture, the two message window pictures and the program's icon.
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

// The program's icon, size x size pixels: a chip being programmed on a fire-alarm red tile.
QImage DrawProgramIcon(int size);
// The sizes the desktop's icon theme gets it in.
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
