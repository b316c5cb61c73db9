// Compares what a connected chip says about itself with what the loaded file says, before
// anything is erased: refuses a file built for other hardware, asks where a difference may be
// harmless, and decides whether the chip keeps its own calibration.
#pragma once

#include <cstdint>

#include "image/ProductInfo.h"

class TOperatorUi;

enum CompatResult : uint8_t { crAbort = 0, crGo = 1, crGoKeepCalibration = 2 };

enum OperationKind : uint8_t { okProgram = 0, okErase = 1, okReadInfo = 2 };

// Asks its own questions through ui; a refusal has told the operator why.
CompatResult CheckCompatibility(const ProductInfo& file, const ProductInfo& chip, const TPage& chipPage,
                                bool keepCalibration, TOperatorUi& ui);

// What the protocols keep about the chip they talk to.
struct TConnectedChip {
    TPage chipPage{};
    ProductInfo chipInfo;
    CompatResult compatResult = crAbort;
};

// Decodes chip.chipPage, judges it against the file and, for a read, shows both side by side.
// Returns whether the operation goes on (a read that showed the chip is complete: false).
bool CheckConnectedProduct(const ProductInfo& file, MemoryLayout fileLayout, bool keepCalibration,
                           OperationKind operation, TConnectedChip& chip, TOperatorUi& ui);
