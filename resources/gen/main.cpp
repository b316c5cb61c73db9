// resgen: draws the window's pictures and animations and renders the operator manual, at
// build time, so the repository holds their sources rather than binary files.
//   resgen pictures OUTDIR        pictures, animation frames and pictures.qrc into OUTDIR
//   resgen manual MD TXT PICDIR PDF
//   resgen icons OUTDIR           the program's icon at every theme size, OUTDIR/NxN/apps/flashprog.png
#include "Artwork.h"
#include "BoardPictures.h"
#include "ManualPdf.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& dir, const QString& name, QStringList& files) {
    if (!image.save(dir + QLatin1Char('/') + name, "PNG"))
        return false;
    files << name;
    return true;
}

int WritePictures(const QString& dir) {
    if (!QDir().mkpath(dir + QStringLiteral("/ProgramDevice")) ||
        !QDir().mkpath(dir + QStringLiteral("/EraseDevice")))
        return 1;
    QStringList files;
    bool ok = true;
    for (int number : PicturedInstructions())
        ok = ok && Save(DrawBoardPicture(number), dir, QStringLiteral("IMAGE_%1.png").arg(number), files);
    for (int i = 0; i < kAnimationFrames; ++i) {
        const QString frame = QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0'));
        ok = ok && Save(DrawProgramFrame(i), dir, QStringLiteral("ProgramDevice/") + frame, files);
        ok = ok && Save(DrawEraseFrame(i), dir, QStringLiteral("EraseDevice/") + frame, files);
    }
    for (const TIcon& icon : DrawIcons())
        ok = ok && Save(icon.image, dir, icon.name + QStringLiteral(".png"), files);
    if (!ok)
        return 1;

    QFile qrc(dir + QStringLiteral("/pictures.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/\">\n";
    for (const QString& file : files) {
        // The board pictures are looked up by their resource name alone: "IMAGE_" + number.
        const QString alias = file.startsWith(QLatin1String("IMAGE_")) ? file.chopped(4) : file;
        out << "    <file alias=\"" << alias << "\">" << file << "</file>\n";
    }
    out << "  </qresource>\n</RCC>\n";
    return 0;
}

int WriteProgramIcons(const QString& dir) {
    for (int size : kProgramIconSizes) {
        const QString sizeDir = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
        if (!QDir().mkpath(sizeDir) ||
            !DrawProgramIcon(size).save(sizeDir + QStringLiteral("/flashprog.png"), "PNG"))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv); // fonts need a GUI application, even offscreen
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("pictures"))
        return WritePictures(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("icons"))
        return WriteProgramIcons(args[1]);
    if (args.size() == 5 && args[0] == QLatin1String("manual"))
        return WriteManualPdf(args[1], args[2], args[3], args[4]) ? 0 : 1;
    std::fprintf(stderr,
                 "usage: resgen pictures OUTDIR | resgen icons OUTDIR | resgen manual MD TXT PICDIR PDF\n");
    return 2;
}
