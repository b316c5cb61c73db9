// The boot-loader engine wired to a fake card and a scripted operator, with a loaded file;
// Run starts a command and turns the event loop on the skipped clock until the operation has
// ended, so its pauses and time-outs cost no real time.
#pragma once

#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QTimer>

#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"
#include "tests/support/ClockSkip.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/TempFiles.h"
#include "tests/unit/bootloader/FakeBootCard.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

inline TExampleSpec RigSpec(int pages = 2) {
    TExampleSpec s = ControllerExample(pages);
    s.verifyVariant = true;
    s.idCode = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    return s;
}

class TEngineRig {
public:
    TScriptedOperatorUi ui;
    TProgramFile file;
    TFakeBootCard card;
    TFakeBootCard usbCard; // the kit adapter, found only when it lists an adapter
    TSerialUsbComms comms{&card, &usbCard};
    TBootLoader boot{file, comms, ui, ui};
    TOperationRequest request;
    std::optional<TOperationOutcome> outcome;

    explicit TEngineRig(const TExampleSpec& firmware = RigSpec()) {
        TellLoadMessages(file.OpenProgramFile(files_.Write(QStringLiteral("rig.hex"),
                                                           WriteIntelHex(BuildExampleImage(firmware))))
                             .messages,
                         ui);
        // The card in for service runs an older build of the same product.
        card.flash = usbCard.flash = OlderBuildOf(firmware);
        card.idCode = usbCard.idCode = firmware.idCode;
        request.link.port.devicePath = QStringLiteral("/dev/fake");
        request.link.ignoreUsbPorts = true;
        QObject::connect(&boot, &TBootLoader::OperationEnded, [this](TOperationOutcome how) { outcome = how; });
    }

    TOperationOutcome Run(OperationKind kind = okProgram) {
        boot.Run(kind, request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!outcome && std::chrono::steady_clock::now() < deadline)
            Turn();
        return outcome.value_or(TOperationOutcome::Failed);
    }

    // One turn of the event loop, then the clock 5 ms on.
    static void Turn() {
        QCoreApplication::processEvents();
        SkipMonotonicTime(std::chrono::milliseconds(5));
    }

    bool FlashHoldsFile() const { return card.flash == file.image.bytes; }

    // All that was written, as one string of hex pairs.
    QString Written() const {
        QStringList parts;
        for (const QByteArray& w : card.writes)
            parts << QString::fromLatin1(w.toHex(' ').toUpper());
        return parts.join(QLatin1Char('|'));
    }

private:
    TTempFiles files_;
};
