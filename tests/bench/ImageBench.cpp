// How fast a firmware file is loaded and judged: the whole 1 MiB image as HEX text, against
// srec_cat reading the same file.
//   build/tests/bench/bench_image
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "image/Checksums.h"
#include "image/ProgramFile.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

namespace {

// Every byte of the image used: 2.9 MB of HEX text.
const QString& FullImageFile() {
    static const QString path = [] {
        ProgramImage image;
        uint32_t state = 7;
        for (auto& b : image.bytes) {
            state = state * 1103515245 + 12345;
            b = static_cast<uint8_t>(state >> 16);
        }
        const QString p = QDir::temp().filePath(QStringLiteral("bench-full-image.hex"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(WriteIntelHex(image));
        return p;
    }();
    return path;
}

// The largest image a card takes: the 512K layout from 0x80000 to the top.
const QString& Largest512KFile() {
    static const QString path = [] {
        const TExampleSpec example = ControllerExample(2048, 0x80000);
        const QString p = QDir::temp().filePath(QStringLiteral("bench-512k.hex"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(WriteIntelHex(BuildExampleImage(example)));
        return p;
    }();
    return path;
}

// Each step of opening a file, on an image with every byte used. Such an image fits no
// layout, so the checksum runs over the whole image as if it did.
void BM_FullImageLoadClassifyDecodeChecksum(benchmark::State& state) {
    ProgramImage image;
    image.fileName = FullImageFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.LoadHexFile().status);
        benchmark::DoNotOptimize(image.ClassifyLayout());
        const ProductInfo info = DecodeProductInfo(image.blockCopy, mlFlash256K);
        image.range.start = 0;
        image.range.top = kImageSize - 1;
        benchmark::DoNotOptimize(ComputeFileChecksum(image, info));
    }
    state.SetBytesProcessed(state.iterations() * QFile(image.fileName).size());
}
BENCHMARK(BM_FullImageLoadClassifyDecodeChecksum)->Unit(benchmark::kMillisecond);

void BM_Open512KFile(benchmark::State& state) {
    TProgramFile file;
    for (auto _ : state) {
        if (file.OpenProgramFile(Largest512KFile()).status != lsOk || !file.LoadedCleanly())
            state.SkipWithError("the benchmark file did not load cleanly");
    }
    state.SetBytesProcessed(state.iterations() * QFile(Largest512KFile()).size());
}
BENCHMARK(BM_Open512KFile)->Unit(benchmark::kMillisecond);

void BM_SrecCatSameFile(benchmark::State& state) {
    const QString srecCat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srecCat.isEmpty()) {
        state.SkipWithError("srec_cat not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(srecCat, {FullImageFile(), QStringLiteral("-intel"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-binary")});
        p.waitForFinished(-1);
    }
}
BENCHMARK(BM_SrecCatSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
