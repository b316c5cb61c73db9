/*
 * Passes each load message to the operator in order, errors to the message window and plain boxes
 * to the plain box.
 */
#include "operator/LoadReport.h"

#include "operator/OperatorQuestions.h"

void TellLoadMessages(const TLoadMessages& messages, TOperatorQuestions& ui) {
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
