// Compares what a connected chip says about itself with what the loaded file says, before
// anything is erased: refuses a file built for other hardware, asks where a difference may be
// harmless, and decides whether the chip keeps its own calibration.
#pragma once

#include "image/ProductInfo.h"

#include <QString>
#include <cstdint>

class TOperatorQuestions;

enum CompatResult : uint8_t { crAbort = 0, crGo = 1, crGoKeepCalibration = 2 };

enum OperationKind : uint8_t { okProgram = 0, okErase = 1, okReadInfo = 2 };

// "program", "erase" or "read": the operation as the command line and the job log name it.
const char* OperationName(OperationKind kind);

// The check's result; a refusal carries the text the operator is to read. It is told by the
// caller once the operation is settled, never while the line is still live.
struct TCompatVerdict {
    CompatResult result = crAbort;
    QString refusal;
};

// Asks its own questions (the ones that may let the operation go on) through ui.
TCompatVerdict CheckCompatibility(const ProductInfo& file, const ProductInfo& chip, const TPage& chipPage,
                                  bool keepCalibration, TOperatorQuestions& ui);
// The refusal's box, with its caption; nothing when the operator refused a question himself.
void TellRefusal(const TCompatVerdict& verdict, TOperatorQuestions& ui);

// What the protocols keep about the chip they talk to.
struct TConnectedChip {
    TPage chipPage{};
    ProductInfo chipInfo;
    CompatResult compatResult = crAbort;
};

// Decodes chip.chipPage into chip.chipInfo and judges it against the file (chip.compatResult).
TCompatVerdict CheckConnectedProduct(const ProductInfo& file, MemoryLayout fileLayout, bool keepCalibration,
                                     TConnectedChip& chip, TOperatorQuestions& ui);
