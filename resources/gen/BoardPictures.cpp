/*
 * Turns a fixed table of pictured instructions into 260 x 260 board drawings. DrawBoardPicture
 * finds the table row for a number, draws the board with its title and a chip for orientation,
 * hands the header to the routine its kind selects, and finally adds the switch when the row names
 * one. PicturedInstructions lists the table's numbers in table order, so a caller can draw every
 * picture by passing each number back. All positions are fixed pixel coordinates on that canvas.
 */
#include "BoardPictures.h"

#include "Drawing.h"

#include <array>

using namespace art;

namespace {

// Each kind selects one drawing routine in DrawBoardPicture; kTwoSelectors ignores the row's
// header name and always draws J1 above J2.
enum TKind {
    kSelector,     // one three-pin header with PROG and RUN positions
    kTwoSelectors, // headers J1 and J2, both set alike
    kPl3,          // four-pin header PL3: a jumper on a pin pair, the top two pins touched
    kPairs,        // two-pin jumpers: J2 fitted or removed, J1 fitted briefly
};

// One row per pictured instruction. In every row of kPictures a number ending in 0 or 2 has prog
// true, and a number ending in 1 or 3 has prog false.
struct TPicture {
    int number;
    TKind kind;
    const char* header;     // header name on the silkscreen
    bool prog;              // PROG position (else RUN); for kPl3 the bottom pins (else next to bottom)
    const char* switchName; // nullptr: no switch to press
    const char* board;      // board title
};

// Find searches these rows in order, and PicturedInstructions lists them in the same order; a
// number missing here yields a blank picture. The rows for one board come in pairs that differ
// only in the number's last digit and in prog.
const TPicture kPictures[] = {
    {10130, kPl3, "PL3", true, nullptr, "PCB 1013"},
    {10131, kPl3, "PL3", false, nullptr, "PCB 1013"},
    {10160, kSelector, "J2", true, "REBOOT SWITCH", "PCB 1016"},
    {10161, kSelector, "J2", false, "REBOOT SWITCH", "PCB 1016"},
    {10220, kSelector, "J2", true, "REBOOT SWITCH", "PCB 1022"},
    {10221, kSelector, "J2", false, "REBOOT SWITCH", "PCB 1022"},
    {10270, kSelector, "J1", true, "REBOOT SWITCH", "PCB 1027"},
    {10271, kSelector, "J1", false, "REBOOT SWITCH", "PCB 1027"},
    {10400, kSelector, "J1", true, "REBOOT SWITCH", "PCB 1040"},
    {10401, kSelector, "J1", false, "REBOOT SWITCH", "PCB 1040"},
    {10520, kSelector, "MASTER PROGRAM", true, "REBOOT SWITCH", "PCB 1052"},
    {10521, kSelector, "MASTER PROGRAM", false, "REBOOT SWITCH", "PCB 1052"},
    {10522, kSelector, "SLAVE uC PROGRAM", true, nullptr, "PCB 1052 base card"},
    {10523, kSelector, "SLAVE uC PROGRAM", false, nullptr, "PCB 1052 base card"},
    {10750, kSelector, "J2", true, "REBOOT SWITCH", "PCB 1075"},
    {10751, kSelector, "J2", false, "REBOOT SWITCH", "PCB 1075"},
    {10790, kPairs, "J2", true, nullptr, "PCB 1079"},
    {10791, kPairs, "J2", false, nullptr, "PCB 1079"},
    {10820, kSelector, "J1", true, "REBOOT SWITCH", "PCB 1082"},
    {10821, kSelector, "J1", false, "REBOOT SWITCH", "PCB 1082"},
    {10840, kSelector, "J1", true, "REBOOT SWITCH", "PCB 1084"},
    {10841, kSelector, "J1", false, "REBOOT SWITCH", "PCB 1084"},
    {10890, kSelector, "J1", true, "REBOOT SWITCH", "PCB 1089"},
    {10891, kSelector, "J1", false, "REBOOT SWITCH", "PCB 1089"},
    {10950, kSelector, "J1", true, "RESET SWITCH", "PCB 1095"},
    {10951, kSelector, "J1", false, "RESET SWITCH", "PCB 1095"},
    {10990, kTwoSelectors, "J1", true, "REBOOT SWITCH", "PCB 1099"},
    {10991, kTwoSelectors, "J1", false, "REBOOT SWITCH", "PCB 1099"},
    {11090, kTwoSelectors, "J1", true, "REBOOT SWITCH", "PCB 1109"},
    {11091, kTwoSelectors, "J1", false, "REBOOT SWITCH", "PCB 1109"},
};

// kSize is the side of the square canvas in pixels; kPitch is the spacing between header pins, so
// a three-pin selector spans 2 x 56 = 112 pixels between its outer pin centres.
constexpr int kSize = 260;
constexpr qreal kPitch = 56;

// A horizontal three-pin header; PROG joins the left pair, RUN the right pair.
void DrawSelector(QPainter& p, qreal y, const QString& name, bool prog) {
    // The pins sit at x = 50, 106 and 162. The dark body reaches 22 pixels beyond the outer pins,
    // 156 pixels wide, and is drawn before the pins so they stay visible on top of it.
    const std::array<QPointF, 3> pins = {QPointF(50, y), QPointF(50 + kPitch, y),
                                         QPointF(50 + 2 * kPitch, y)};
    CentredText(p, QPointF(pins[1].x(), y - 26), name, 13, kSilk, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kHeaderBody);
    p.drawRect(QRectF(pins[0].x() - 22, y - 14, 2 * kPitch + 44, 28));
    for (const QPointF& pin : pins)
        DrawPin(p, pin);
    // Each label is centred between the two pins it names, PROG at x = 78 and RUN at x = 134; the
    // chosen one is drawn bold in the highlight colour.
    CentredText(p, QPointF(pins[0].x() + kPitch / 2, y + 26), QStringLiteral("PROG"), 11,
                prog ? kHighlight : kSilk, prog);
    CentredText(p, QPointF(pins[1].x() + kPitch / 2, y + 26), QStringLiteral("RUN"), 11,
                prog ? kSilk : kHighlight, !prog);
    // The solid jumper covers the pair that prog names: pins 0 and 1 for PROG, pins 1 and 2 for
    // RUN.
    if (prog)
        DrawJumper(p, pins[0], pins[1]);
    else
        DrawJumper(p, pins[1], pins[2]);
}

// Draws PL3 as a vertical column of four pins at y = 72, 110, 148 and 186, with its arrows and
// captions to the right between x = 130 and 182.
void DrawPl3(QPainter& p, bool bottom) {
    std::array<QPointF, 4> pins;
    for (int i = 0; i < 4; ++i)
        pins[i] = QPointF(70, 72 + 38 * i);
    CentredText(p, QPointF(70, 44), QStringLiteral("PL3"), 13, kSilk, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kHeaderBody);
    p.drawRect(QRectF(56, pins[0].y() - 18, 28, 3 * 38 + 36));
    for (const QPointF& pin : pins)
        DrawPin(p, pin);
    // The top two pins are joined only for a moment, like a reset.
    DrawJumper(p, pins[0], pins[1], true);
    DrawArrow(p, QPointF(130, pins[0].y() + 19), QPointF(90, pins[0].y() + 19));
    CentredText(p, QPointF(182, pins[0].y() + 12), QStringLiteral("TOUCH"), 11, kHighlight, true);
    CentredText(p, QPointF(182, pins[0].y() + 26), QStringLiteral("BRIEFLY"), 11, kHighlight, true);
    // bottom picks the pair for the fitted jumper. When true it is pins 2 and 3 (y 148 and 186,
    // midpoint 167); when false it is pins 1 and 2 (y 110 and 148, midpoint 129). The arrow and
    // its two-line caption are placed at that midpoint.
    const int first = bottom ? 2 : 1;
    DrawJumper(p, pins[first], pins[first + 1]);
    const qreal mid = (pins[first].y() + pins[first + 1].y()) / 2;
    DrawArrow(p, QPointF(130, mid), QPointF(90, mid));
    CentredText(p, QPointF(182, mid - 7), QStringLiteral("JUMPER"), 11, kHighlight, true);
    CentredText(p, QPointF(182, mid + 7),
                bottom ? QStringLiteral("BOTTOM PINS") : QStringLiteral("NEXT TO BOTTOM"), 11, kHighlight,
                true);
    CentredText(p, QPointF(130, 240), QStringLiteral("or power OFF then ON"), 12, kSilk);
}

// J2 selects boot mode by being fitted; J1 is fitted for a moment to restart the card.
void DrawPairs(QPainter& p, bool boot) {
    // J2 sits above J1, 82 pixels apart. Each header's body reaches 20 pixels beyond both pins,
    // and its name is drawn 40 pixels left of the first pin.
    const QPointF j2a(80, 100), j2b(120, 100), j1a(80, 182), j1b(120, 182);
    for (const auto& [a, b, name] : {std::tuple{j2a, j2b, "J2"}, std::tuple{j1a, j1b, "J1"}}) {
        CentredText(p, QPointF(a.x() - 40, a.y()), QString::fromLatin1(name), 13, kSilk, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kHeaderBody);
        p.drawRect(QRectF(a.x() - 20, a.y() - 14, b.x() - a.x() + 40, 28));
        DrawPin(p, a);
        DrawPin(p, b);
    }
    // In run mode no jumper is drawn on J2; instead an arrow pointing up and away from it shows
    // the link being pulled off.
    if (boot) {
        DrawJumper(p, j2a, j2b);
        CentredText(p, QPointF(198, 94), QStringLiteral("FIT JUMPER"), 11, kHighlight, true);
        CentredText(p, QPointF(198, 108), QStringLiteral("BOOT MODE"), 11, kHighlight, true);
    } else {
        DrawArrow(p, QPointF(100, 84), QPointF(100, 48));
        CentredText(p, QPointF(198, 94), QStringLiteral("REMOVE JUMPER"), 11, kHighlight, true);
        CentredText(p, QPointF(198, 108), QStringLiteral("RUN MODE"), 11, kHighlight, true);
    }
    // J1 is drawn dashed in both modes, because it is only fitted for a moment.
    DrawJumper(p, j1a, j1b, true);
    CentredText(p, QPointF(198, 176), QStringLiteral("FIT BRIEFLY,"), 11, kHighlight, true);
    CentredText(p, QPointF(198, 190), QStringLiteral("THEN REMOVE"), 11, kHighlight, true);
}

// Searches kPictures in order and returns the first row with the number, or nullptr when no row
// has it.
const TPicture* Find(int number) {
    for (const TPicture& picture : kPictures)
        if (picture.number == number)
            return &picture;
    return nullptr;
}

} // namespace

QList<int> PicturedInstructions() {
    QList<int> numbers;
    for (const TPicture& picture : kPictures)
        numbers << picture.number;
    return numbers;
}

// Every call returns a kSize x kSize image filled with white, so a number with no row still gives
// a blank picture of the same size.
QImage DrawBoardPicture(int number) {
    const TPicture* picture = Find(number);
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!picture)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The board is inset 3 pixels on every side so that its 3-pixel edge pen is not cut off at the
    // canvas border.
    DrawBoard(p, QRectF(3, 3, kSize - 6, kSize - 6), QString::fromLatin1(picture->board));
    DrawChip(p, QRectF(196, 34, 40, 40), QStringLiteral("uC"));
    const QString header = QString::fromLatin1(picture->header);
    const QString position = picture->prog ? QStringLiteral("PROG") : QStringLiteral("RUN");
    switch (picture->kind) {
    case kSelector:
        DrawSelector(p, 112, header, picture->prog);
        // Only the single-selector kind gets a caption line near the foot, such as "J2: PROG" for
        // 10160.
        CentredText(p, QPointF(130, 242), header + QStringLiteral(": ") + position, 12, kSilk);
        break;
    case kTwoSelectors:
        DrawSelector(p, 70, QStringLiteral("J1"), picture->prog);
        DrawSelector(p, 142, QStringLiteral("J2"), picture->prog);
        break;
    case kPl3:
        DrawPl3(p, picture->prog);
        break;
    case kPairs:
        DrawPairs(p, picture->prog);
        break;
    }
    // The switch sits at the right. With two selectors it drops from y = 186 to 205, which keeps
    // its PRESS caption clear of the second header's labels at y = 168.
    if (picture->switchName)
        DrawSwitch(p, QPointF(190, picture->kind == kTwoSelectors ? 205 : 186),
                   QString::fromLatin1(picture->switchName));
    return image;
}
