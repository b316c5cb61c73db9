// The one place that tells the operator what opening a firmware file, its checks or a
// calibration repair found.
#pragma once

#include "image/LoadResult.h"

class TOperatorQuestions;

// Each message in the form it was found in, in order: the message window's error kind or the
// plain message box.
void TellLoadMessages(const TLoadMessages& messages, TOperatorQuestions& ui);
