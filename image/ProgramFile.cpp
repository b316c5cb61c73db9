#include "image/ProgramFile.h"

#include "image/Checksums.h"
#include "operator/OperatorQuestions.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

namespace {

// "bin" at the very end, in lower case, without looking for a dot.
bool IsBinaryName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral("bin"), Qt::CaseSensitive);
}

// Read once more right after the load; the loaders keep no copy of the bytes.
QString FileSha256(const QString& fileName) {
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

TLoadResult TProgramFile::OpenProgramFile(const QString& fileName,
                                          const std::optional<TIdCode>& commandLineId) {
    image.fileName = fileName;
    const TLoadResult loaded = IsBinaryName(fileName) ? image.LoadBinaryFile() : image.LoadHexFile();
    // Only a file the loader opened: it has made sure that it is a regular file.
    sha256 = image.status == lsNotLoaded ? QString() : FileSha256(fileName);
    return AnalyseLoadedImage(loaded, commandLineId);
}

TLoadResult TProgramFile::OpenProgramContents(const QString& fileName, std::string_view contents,
                                              const std::optional<TIdCode>& commandLineId) {
    image.fileName = fileName;
    const TLoadResult loaded =
        IsBinaryName(fileName) ? image.LoadBinaryData(contents) : image.LoadHexText(contents);
    sha256 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(contents.data(), static_cast<qsizetype>(contents.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
    return AnalyseLoadedImage(loaded, commandLineId);
}

// A failed load keeps the loader's own finding; past the loader, the analysis finds what the
// operator is to read.
TLoadResult TProgramFile::AnalyseLoadedImage(const TLoadResult& loaded,
                                             const std::optional<TIdCode>& commandLineId) {
    programmingActionsOn = false;
    pageVerify = false;
    fileInfo = ProductInfo{};
    computedFileChecksum = 0;
    if (image.status != lsOk)
        return loaded;
    if (!image.ClassifyLayout()) {
        image.status = lsUnknownLayout;
        return {image.status, {}};
    }
    fileInfo = DecodeProductInfo(image.blockCopy, image.layout);
    computedFileChecksum = ComputeFileChecksum(image, fileInfo);
    if (image.layout != mlSubSystem)
        imageIdCode = image.ReadImageIdCode();
    idCodeInUse = commandLineId.value_or(imageIdCode);

    if (!fileInfo.guardBytes)
        image.status = lsNoProductInfo;
    else if (CalibChecksumWrong(fileInfo) || fileInfo.checksum != computedFileChecksum)
        image.status = lsChecksumMismatch;

    TLoadResult result{image.status, {}};
    if (image.status != lsOk) {
        result.messages.append({TLoadMessageKind::Error, LoadStatusReport(image.status)});
    } else if (fileInfo.areaErrors != 0) {
        result.messages = AreaErrorMessages(fileInfo);
    } else {
        programmingActionsOn = true;
        pageVerify = true;
    }
    return result;
}

QString CalibrationPlacementProblem(const ProgramImage& image, const ProductInfo& info) {
    if (image.layout == mlSubSystem || info.calibLength < 2)
        return QStringLiteral("the file has no calibration area with a checksum");
    const int64_t first = info.skipAreas[0].first;
    const int64_t last = first + info.calibLength - 1;
    const int64_t block = image.range.blockAddress;
    const int64_t copy = block + kCalibCopyOffset;
    const auto overlaps = [&](int64_t from, int64_t to) { return first <= to && from <= last; };
    if (first < image.range.start || last > image.range.top)
        return QStringLiteral("the calibration area lies outside the program");
    if (overlaps(block, copy - 1))
        return QStringLiteral("the calibration area overlaps the product information block");
    // The area may be the block's copy itself, but two different places must not share bytes.
    if (first != copy && overlaps(copy, copy + info.calibLength - 1))
        return QStringLiteral("the calibration area overlaps the block's copy of the calibration data");
    for (const int32_t address : image.range.idCodeAddresses)
        if (overlaps(address, address))
            return QStringLiteral("the calibration area overlaps the ID code");
    return {};
}

bool TProgramFile::CanRepair() const {
    return (image.status == lsOk || image.status == lsChecksumMismatch) && fileInfo.areaErrors == 0;
}

bool TProgramFile::FixChecksum() {
    if (!CanRepair())
        return false;
    WriteFileChecksum(image, computedFileChecksum);
    fileInfo.checksum = computedFileChecksum;
    RefreshBlockCopy();
    if (!CalibChecksumWrong(fileInfo)) {
        programmingActionsOn = true;
        pageVerify = true;
    }
    return true;
}

TRepairResult TProgramFile::FixCalChecksum() {
    return PlaceRepairedCalibration(fileInfo);
}

TRepairResult TProgramFile::ApplyCalibrationEdit(const ProductInfo& accepted) {
    return PlaceRepairedCalibration(accepted);
}

// The chip reports its calibration from the block's copy, and the firmware uses its calibration
// area: a repaired record goes into both. The copy lies where the file checksum sums, so a file
// checksum that was right is rewritten to stay right; a wrong one waits for its own repair.
TRepairResult TProgramFile::PlaceRepairedCalibration(const ProductInfo& calibration) {
    if (!CanRepair())
        return {};
    ProductInfo repaired = fileInfo;
    repaired.calibData = calibration.calibData;
    repaired.calibLength = calibration.calibLength;
    StoreCalibChecksum(repaired, ComputeCalibChecksum(repaired));
    if (const QString problem = CalibrationPlacementProblem(image, repaired); !problem.isEmpty()) {
        programmingActionsOn = false;
        return {false,
                {{TLoadMessageKind::Error,
                  QStringLiteral("The calibration data cannot be programmed: ") + problem}}};
    }
    const bool fileChecksumRight = ReadStoredFileChecksum(image) == ComputeFileChecksum(image, fileInfo);
    fileInfo = repaired;
    WriteCalibrationToImage(image, fileInfo);
    std::copy_n(fileInfo.calibData.begin(), fileInfo.calibLength,
                image.bytes.begin() + image.range.blockAddress + kCalibCopyOffset);
    computedFileChecksum = ComputeFileChecksum(image, fileInfo);
    if (fileChecksumRight) {
        WriteFileChecksum(image, computedFileChecksum);
        fileInfo.checksum = computedFileChecksum;
    }
    RefreshBlockCopy();
    programmingActionsOn = fileChecksumRight;
    if (programmingActionsOn)
        pageVerify = true;
    return {true, {}};
}

// The block as the image now holds it, for whatever decodes it again.
void TProgramFile::RefreshBlockCopy() {
    std::copy_n(image.bytes.begin() + image.range.start, kPageSize, image.blockCopy.begin());
}

void TProgramFile::CarryChipCalibration(const ProductInfo& chipInfo) {
    fileInfo.calibData = chipInfo.calibData;
    fileInfo.calibLength = chipInfo.calibLength;
    WriteCalibrationToImage(image, fileInfo);
}
