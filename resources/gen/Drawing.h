// Shared drawing vocabulary of the generated artwork: colours and the few parts (board,
// pins, jumpers, switches, arrows) that every board picture is made of.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace art {

inline const QColor kBoard(0x1f, 0x6f, 0x3a);
inline const QColor kBoardEdge(0x0f, 0x44, 0x22);
inline const QColor kSilk(0xf4, 0xf4, 0xf0);
inline const QColor kPin(0xe0, 0xb0, 0x30);
inline const QColor kHeaderBody(0x20, 0x20, 0x20);
inline const QColor kJumper(0xd0, 0x20, 0x20);
inline const QColor kHighlight(0xff, 0xd8, 0x00);
inline const QColor kChip(0x2a, 0x2a, 0x2e);

// Text of the given pixel size, centred on a point.
void CentredText(QPainter& p, QPointF centre, const QString& text, int pixelSize, const QColor& colour,
                 bool bold = false);
// The green board with its title in the top left corner and four mounting holes.
void DrawBoard(QPainter& p, const QRectF& area, const QString& title);
// A microcontroller package, for orientation only.
void DrawChip(QPainter& p, const QRectF& body, const QString& name);
// One square header pin.
void DrawPin(QPainter& p, QPointF centre);
// A jumper link covering the two pin centres a and b; dashed when it is only touched briefly.
void DrawJumper(QPainter& p, QPointF a, QPointF b, bool dashed = false);
// A thick arrow from tail to head with its tip at head.
void DrawArrow(QPainter& p, QPointF tail, QPointF head, const QColor& colour = kHighlight);
// A push switch with its name under it and a "PRESS" arrow pointing at it.
void DrawSwitch(QPainter& p, QPointF centre, const QString& name);

} // namespace art
