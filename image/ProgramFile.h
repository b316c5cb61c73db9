// The loaded firmware file as the window and the command line program see it: the image, its
// product information and checksums, the ID code in use, and whether programming is offered.
#pragma once

#include "image/Compatibility.h"
#include "image/ProductInfo.h"
#include "image/ProgramImage.h"

#include <optional>
#include <string_view>

class TOperatorQuestions;

// Why info's calibration cannot be programmed where the firmware (its calibration area) and the
// product block (its copy) keep it, as the image is laid out; empty when it can.
QString CalibrationPlacementProblem(const ProgramImage& image, const ProductInfo& info);

class TProgramFile {
public:
    explicit TProgramFile(TOperatorQuestions& ui) : ui_(ui) {}

    ProgramImage image;
    ProductInfo fileInfo;
    uint32_t computedFileChecksum = 0;
    TIdCode imageIdCode{}; // kept until the next load of a non-sub-system image
    TIdCode idCodeInUse{};
    bool programmingActionsOn = false;
    bool pageVerify = false;
    // SHA-256 of the file's bytes as they were loaded, in hex; empty when nothing could be read.
    QString sha256;

    // Loads fileName ("bin" at the end: raw at 0x80000, else Intel HEX) and analyses it;
    // commandLineId, when given, replaces the image's ID code.
    void OpenProgramFile(const QString& fileName, const std::optional<TIdCode>& commandLineId = std::nullopt);
    // The same open sequence for a file's contents already in memory; fileName still decides
    // HEX or raw.
    void OpenProgramContents(const QString& fileName, std::string_view contents,
                             const std::optional<TIdCode>& commandLineId = std::nullopt);
    bool LoadedCleanly() const { return image.status == lsOk && fileInfo.areaErrors == 0; }
    int UsedPages() const { return image.CountUsedPages(); }

    // Repairs make sense only for an image whose product block was found and whose skip
    // areas are sound; anything else must never become programmable by a repair.
    bool CanRepair() const;
    // Writes the computed file checksum into the image; false when the file cannot be repaired.
    // Programming is on afterwards when the calibration checksum is right too.
    bool FixChecksum();
    // Recomputes the calibration checksum and puts the calibration into the image; false,
    // after telling the operator why, when it cannot be programmed as the file is laid out.
    // Programming is on afterwards when the file checksum is right too.
    bool FixCalChecksum();
    // The operator accepted edited calibration data: it is repaired and placed like FixCalChecksum.
    bool ApplyCalibrationEdit(const ProductInfo& accepted);
    // The chip keeps its own calibration: it replaces the file's in the record and the image.
    void CarryChipCalibration(const ProductInfo& chipInfo);

private:
    void AnalyseLoadedImage(const std::optional<TIdCode>& commandLineId);
    bool PlaceRepairedCalibration(const ProductInfo& calibration);
    void RefreshBlockCopy();

    TOperatorQuestions& ui_;
};
