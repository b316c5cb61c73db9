// The board pictures of the operator instructions: one 260 x 260 picture for each
// instruction that has one, showing the header or jumper it names in the position it asks
// for and the switch to press.
#pragma once

#include <QImage>
#include <QList>

// The instruction numbers (pcbNo * 10 + v) that have a picture.
QList<int> PicturedInstructions();
QImage DrawBoardPicture(int number);
