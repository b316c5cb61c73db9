/*
 * Helpers shared by the board pictures draw each part straight onto the caller's QPainter at fixed
 * pixel sizes. Several of them leave the painter's pen, brush or font changed, so callers set what
 * they need before each shape. Only DrawJumper saves and restores the painter's state.
 */
#include "Drawing.h"

#include <QPainterPath>
#include <QtMath>

namespace art {

void CentredText(QPainter& p, QPointF centre, const QString& text, int pixelSize, const QColor& colour,
                 bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    // A box 400 pixels wide and two text heights tall, centred on the point, lets AlignCenter
    // centre the text both ways without measuring it.
    const QRectF box(centre.x() - 200, centre.y() - pixelSize, 400, 2 * pixelSize);
    p.drawText(box, Qt::AlignCenter, text);
}

void DrawBoard(QPainter& p, const QRectF& area, const QString& title) {
    p.setPen(QPen(kBoardEdge, 3));
    p.setBrush(kBoard);
    p.drawRoundedRect(area, 10, 10);
    p.setPen(Qt::NoPen);
    // Four grey mounting holes of radius 5 are drawn, each 12 pixels in from a corner of area.
    p.setBrush(QColor(0xc8, 0xc8, 0xc8));
    const qreal r = 5;
    for (const QPointF& c : {area.topLeft() + QPointF(12, 12), area.topRight() + QPointF(-12, 12),
                             area.bottomLeft() + QPointF(12, -12), area.bottomRight() + QPointF(-12, -12)})
        p.drawEllipse(c, r, r);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kSilk);
    // The title strip starts 24 pixels in, past the top-left hole, and is 18 pixels high.
    p.drawText(QRectF(area.left() + 24, area.top() + 4, area.width() - 48, 18),
               Qt::AlignLeft | Qt::AlignVCenter, title);
}

void DrawChip(QPainter& p, const QRectF& body, const QString& name) {
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 2));
    // There are five legs on each side, spaced in steps of 1/6 of the body; on a 40-pixel body
    // they fall about 6.7, 13.3, 20, 26.7 and 33.3 pixels along. The legs are drawn first, and the
    // body is filled over them.
    const int legs = 5;
    for (int i = 0; i < legs; ++i) {
        const qreal y = body.top() + body.height() * (i + 1) / (legs + 1);
        const qreal x = body.left() + body.width() * (i + 1) / (legs + 1);
        p.drawLine(QPointF(body.left() - 5, y), QPointF(body.left(), y));
        p.drawLine(QPointF(body.right(), y), QPointF(body.right() + 5, y));
        p.drawLine(QPointF(x, body.top() - 5), QPointF(x, body.top()));
        p.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 5));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kChip);
    p.drawRect(body);
    CentredText(p, body.center(), name, 11, QColor(0xd0, 0xd0, 0xd0), true);
}

void DrawPin(QPainter& p, QPointF centre) {
    p.setPen(QPen(QColor(0x80, 0x60, 0x10), 1));
    p.setBrush(kPin);
    p.drawRect(QRectF(centre.x() - 5, centre.y() - 5, 10, 10));
}

void DrawJumper(QPainter& p, QPointF a, QPointF b, bool dashed) {
    const QLineF axis(a, b);
    // The link overhangs each pin centre by 12 pixels, which is enough to cover the 10-pixel pin
    // squares.
    const qreal length = axis.length() + 24;
    p.save();
    p.translate((a + b) / 2);
    // QLineF::angle counts degrees counter-clockwise, while rotate turns clockwise on the y-down
    // canvas; hence the minus sign. The save and restore keep this transform out of later drawing.
    p.rotate(-axis.angle());
    const QRectF shape(-length / 2, -11, length, 22);
    if (dashed) {
        p.setPen(QPen(kHighlight, 3, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(QPen(kHighlight, 3));
        p.setBrush(kJumper);
    }
    p.drawRoundedRect(shape, 5, 5);
    p.restore();
}

void DrawArrow(QPainter& p, QPointF tail, QPointF head, const QColor& colour) {
    // The line runs from head back to tail, so its angle points away from the tip. The two barb
    // corners lie 11 pixels along that direction, turned 0.45 radians either way, with the sine
    // negated for the y-down canvas. For tail (130, y) and head (90, y) the angle is 0, and the
    // corners fall near (99.9, y - 4.8) and (99.9, y + 4.8).
    const QLineF line(head, tail);
    const qreal angle = qDegreesToRadians(line.angle());
    const qreal size = 11;
    const QPointF left = head + QPointF(std::cos(angle + 0.45) * size, -std::sin(angle + 0.45) * size);
    const QPointF right = head + QPointF(std::cos(angle - 0.45) * size, -std::sin(angle - 0.45) * size);
    // The shaft is drawn twice, black and wide, then coloured and narrow, to give it an outline.
    // It stops at the middle of the barbs' base so its round cap stays under the tip.
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tail, (left + right) / 2);
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tail, (left + right) / 2);
    QPainterPath tip;
    tip.moveTo(head);
    tip.lineTo(left);
    tip.lineTo(right);
    tip.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(colour);
    p.drawPath(tip);
}

void DrawSwitch(QPainter& p, QPointF centre, const QString& name) {
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(QColor(0xc0, 0xc0, 0xc8));
    p.drawRect(QRectF(centre.x() - 16, centre.y() - 16, 32, 32));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(centre, 9, 9);
    CentredText(p, centre + QPointF(0, 29), name, 11, kSilk, true);
    // The arrow runs from 66 to 20 pixels left of the centre, ending just outside the switch box,
    // whose left edge is 16 pixels out.
    DrawArrow(p, centre + QPointF(-66, 0), centre + QPointF(-20, 0));
    CentredText(p, centre + QPointF(-52, -15), QStringLiteral("PRESS"), 11, kHighlight, true);
}

} // namespace art
