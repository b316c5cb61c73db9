// Regenerates the bundled example firmware: mkexamples [OUTDIR] (default: examples).
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The output directory is the first argument, otherwise "examples" relative to the working
    // directory.
    const QDir out(args.size() > 1 ? args[1] : QStringLiteral("examples"));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    for (const TExampleSpec& example : BundledExamples()) {
        QFile file(out.filePath(example.fileName));
        // Stops at the first file that can't be opened or written, leaving any earlier files in
        // place.
        if (!file.open(QIODevice::WriteOnly) || file.write(WriteIntelHex(BuildExampleImage(example))) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        // Each written path is printed as it completes.
        std::printf("%s\n", qPrintable(file.fileName()));
    }
    return 0;
}
