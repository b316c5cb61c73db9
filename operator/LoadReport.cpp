#include "operator/LoadReport.h"

#include "operator/OperatorUi.h"

void TellLoadMessages(const TLoadMessages& messages, TOperatorUi& ui) {
    for (const TLoadMessage& message : messages) {
        switch (message.kind) {
        case TLoadMessageKind::Error:
            ui.ShowMessageForm(mkError, message.text);
            break;
        case TLoadMessageKind::PlainBox:
            ui.ShowPlainMessage(message.text);
            break;
        }
    }
}
