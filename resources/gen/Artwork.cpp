/*
 * Draws the application's pictures at run time with QPainter on transparent ARGB canvases: frames
 * of the program and erase animations, a list of named icons, and the program icon at any size.
 * DrawPage and DrawChipBody are the shared shapes that every picture reuses. Chip colour, frame
 * count and centred text come from the art namespace.
 */
#include "Artwork.h"

#include "Drawing.h"

#include <QPainter>
#include <QPainterPath>

using namespace art;

namespace {

constexpr int kFrameWidth = 140;
constexpr int kFrameHeight = 60;

// A new QImage holds undefined pixels, so each canvas is filled transparent before anything is
// drawn.
QImage Canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void DrawPage(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    p.setBrush(Qt::white);
    QPainterPath page;
    // One third of the width is cut off the top right corner; for a page 34 wide the cut is about
    // 11.3 px.
    const qreal fold = r.width() / 3;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(0x30, 0x60, 0xb0), 1.5));
    // Ruled lines lie 5 px apart below the fold; the frame's page (6, 8, 34, 44) gets six of them,
    // from y 22.3 to 47.3.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 3; y += 5)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// Pins are drawn first at each fifth, reaching 4 px past the body, and the filled body then covers
// them so that only the stubs show.
void DrawChipBody(QPainter& p, const QRectF& body) {
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    for (int i = 1; i <= 4; ++i) {
        const qreal x = body.left() + body.width() * i / 5;
        const qreal y = body.top() + body.height() * i / 5;
        p.drawLine(QPointF(x, body.top() - 4), QPointF(x, body.bottom() + 4));
        p.drawLine(QPointF(body.left() - 4, y), QPointF(body.right() + 4, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kChip);
    p.drawRect(body);
}

} // namespace

QImage DrawProgramFrame(int frame) {
    QImage image = Canvas(kFrameWidth, kFrameHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawPage(p, QRectF(6, 8, 34, 44));
    const QRectF chip(92, 12, 36, 36);
    DrawChipBody(p, chip);
    // Bits travel from the file into the chip, which fills up as the frames go by.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xa0, 0x40));
    for (int k = 0; k < 3; ++k) {
        // Three bits 14 px apart cycle across 40 px starting at x 46; at frame 3 they sit at 58,
        // 72 and 46.
        const qreal x = 46 + ((frame * 4 + k * 14) % 40);
        p.drawRect(QRectF(x, 26, 7, 7));
    }
    // The fill rises with each frame and reaches the chip's full 36 px on the last frame; the
    // height is kept at 2 px less and never below 0.
    const qreal level = chip.height() * (frame + 1) / kAnimationFrames;
    p.drawRect(
        QRectF(chip.left() + 4, chip.bottom() - level, chip.width() - 8, level - 2 > 0 ? level - 2 : 0));
    return image;
}

QImage DrawEraseFrame(int frame) {
    QImage image = Canvas(kFrameWidth, kFrameHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip(48, 8, 44, 44);
    DrawChipBody(p, chip);
    // A sweep clears the memory cells row by row.
    const int cleared = frame * 5 / kAnimationFrames + 1;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            p.setBrush(row < cleared ? QColor(0x70, 0x70, 0x78) : QColor(0xf0, 0x90, 0x20));
            p.drawRect(QRectF(chip.left() + 5 + col * 9.5, chip.top() + 5 + row * 9.5, 7, 7));
        }
    // The sweep sits just below the last cleared row: at chip top + 12.5 for one row and below the
    // chip at 50.5 for five.
    const qreal sweep = chip.top() + 3 + cleared * 9.5;
    p.setPen(QPen(QColor(0xe0, 0x20, 0x20), 3));
    p.drawLine(QPointF(chip.left() - 10, sweep), QPointF(chip.right() + 10, sweep));
    return image;
}

// Each icon is returned under the name the window looks it up by.
QList<TIcon> DrawIcons() {
    QList<TIcon> icons;

    QImage open = Canvas(24, 24);
    {
        QPainter p(&open);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x8a, 0x6a, 0x10), 1));
        p.setBrush(QColor(0xf0, 0xc8, 0x40));
        p.drawRect(QRectF(2, 7, 20, 14));
        p.drawRect(QRectF(2, 5, 8, 3));
        DrawPage(p, QRectF(8, 2, 12, 14));
        p.setBrush(QColor(0xf8, 0xd8, 0x60));
        p.drawRect(QRectF(2, 12, 20, 9));
    }
    icons.append({QStringLiteral("OpenFile"), open});

    // Kind 0 draws the program arrow, kind 1 the erase cross, and any other value the read arrow.
    const auto chipIcon = [](const QColor& mark, int kind) {
        QImage image = Canvas(24, 24);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawChipBody(p, QRectF(5, 5, 14, 14));
        p.setPen(QPen(mark, 3, Qt::SolidLine, Qt::RoundCap));
        if (kind == 0) { // program: arrow into the chip
            p.drawLine(QPointF(12, 2), QPointF(12, 15));
            p.drawLine(QPointF(8, 11), QPointF(12, 15));
            p.drawLine(QPointF(16, 11), QPointF(12, 15));
        } else if (kind == 1) { // erase: a cross
            p.drawLine(QPointF(7, 7), QPointF(17, 17));
            p.drawLine(QPointF(17, 7), QPointF(7, 17));
        } else { // read: arrow out of the chip
            p.drawLine(QPointF(12, 17), QPointF(12, 3));
            p.drawLine(QPointF(8, 7), QPointF(12, 3));
            p.drawLine(QPointF(16, 7), QPointF(12, 3));
        }
        return image;
    };
    icons.append({QStringLiteral("ProgramChip"), chipIcon(QColor(0x20, 0xb0, 0x40), 0)});
    icons.append({QStringLiteral("EraseChip"), chipIcon(QColor(0xe0, 0x30, 0x30), 1)});
    icons.append({QStringLiteral("ReadChip"), chipIcon(QColor(0x30, 0x80, 0xe0), 2)});

    // A white band over the lower ruled lines makes room for the HEX label.
    QImage file = Canvas(32, 40);
    {
        QPainter p(&file);
        p.setRenderHint(QPainter::Antialiasing);
        DrawPage(p, QRectF(2, 2, 28, 36));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 24, 24, 12));
        CentredText(p, QPointF(16, 30), QStringLiteral("HEX"), 9, QColor(0xb0, 0x20, 0x20), true);
    }
    icons.append({QStringLiteral("FilePicture"), file});

    // The error roundel gets a cross, the information roundel a dot above a stem.
    const auto roundel = [](const QColor& colour, bool cross) {
        QImage image = Canvas(33, 33);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour.darker(130), 1.5));
        p.setBrush(colour);
        p.drawEllipse(QRectF(1.5, 1.5, 30, 30));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        if (cross) {
            p.drawLine(QPointF(11, 11), QPointF(22, 22));
            p.drawLine(QPointF(22, 11), QPointF(11, 22));
        } else {
            p.drawPoint(QPointF(16.5, 9));
            p.drawLine(QPointF(16.5, 15), QPointF(16.5, 24));
        }
        return image;
    };
    icons.append({QStringLiteral("ErrorImage"), roundel(QColor(0xd0, 0x20, 0x20), true)});
    icons.append({QStringLiteral("InfoImage"), roundel(QColor(0x20, 0x60, 0xd0), false)});
    // 64 is the grid DrawProgramIcon is designed on, so no scaling takes place.
    icons.append({QStringLiteral("FlashProg"), DrawProgramIcon(64)});
    return icons;
}

QImage DrawProgramIcon(int size) {
    QImage image = Canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below uses 64-unit coordinates; a size of 32 halves them.
    p.scale(size / 64.0, size / 64.0); // drawn on a 64 x 64 grid
    p.setPen(QPen(QColor(0x80, 0x10, 0x10), 2));
    p.setBrush(QColor(0xc8, 0x20, 0x20));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    DrawChipBody(p, QRectF(17, 22, 30, 30));
    p.setPen(QPen(QColor(0x40, 0xe0, 0x60), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(32, 8), QPointF(32, 40));
    p.drawPolyline(QPolygonF({QPointF(22, 30), QPointF(32, 40), QPointF(42, 30)}));
    return image;
}
