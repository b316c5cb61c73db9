#include "image/ProgramFile.h"

#include "app/OperatorUi.h"
#include "image/Checksums.h"

namespace {

// "bin" at the very end, in lower case, without looking for a dot.
bool IsBinaryName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral("bin"), Qt::CaseSensitive);
}

} // namespace

void TProgramFile::OpenProgramFile(const QString& fileName, const std::optional<TIdCode>& commandLineId) {
    image.fileName = fileName;
    if (IsBinaryName(fileName))
        image.LoadBinaryFile();
    else
        image.LoadHexFile(ui_);
    AnalyseLoadedImage(commandLineId);
}

void TProgramFile::OpenProgramContents(const QString& fileName, std::string_view contents,
                                       const std::optional<TIdCode>& commandLineId) {
    image.fileName = fileName;
    if (IsBinaryName(fileName))
        image.LoadBinaryData(contents);
    else
        image.LoadHexText(contents, ui_);
    AnalyseLoadedImage(commandLineId);
}

void TProgramFile::AnalyseLoadedImage(const std::optional<TIdCode>& commandLineId) {
    programmingActionsOn = false;
    pageVerify = false;
    fileInfo = ProductInfo{};
    computedFileChecksum = 0;
    if (image.status != lsOk)
        return;
    if (!image.ClassifyLayout()) {
        image.status = lsUnknownLayout;
        return;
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

    if (image.status != lsOk) {
        ui_.ShowMessageForm(mkError, LoadStatusReport(image.status));
    } else if (fileInfo.areaErrors != 0) {
        ReportAreaErrors(fileInfo, ui_);
    } else {
        programmingActionsOn = true;
        pageVerify = true;
    }
}

bool TProgramFile::CanRepair() const {
    return (image.status == lsOk || image.status == lsChecksumMismatch) && fileInfo.areaErrors == 0;
}

bool TProgramFile::FixChecksum() {
    if (!CanRepair())
        return false;
    WriteFileChecksum(image, computedFileChecksum);
    fileInfo.checksum = computedFileChecksum;
    if (!CalibChecksumWrong(fileInfo))
        programmingActionsOn = true;
    return programmingActionsOn;
}

bool TProgramFile::FixCalChecksum() {
    if (!CanRepair())
        return false;
    StoreCalibChecksum(fileInfo, ComputeCalibChecksum(fileInfo));
    if (ReadStoredFileChecksum(image) == ComputeFileChecksum(image, fileInfo))
        programmingActionsOn = true;
    return programmingActionsOn;
}

void TProgramFile::ApplyCalibrationEdit(const ProductInfo& accepted) {
    fileInfo.calibData = accepted.calibData;
    fileInfo.calibLength = accepted.calibLength;
    WriteCalibrationToImage(image, fileInfo);
}

void TProgramFile::CarryChipCalibration(const ProductInfo& chipInfo) {
    ApplyCalibrationEdit(chipInfo);
}
