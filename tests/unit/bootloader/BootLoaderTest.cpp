// The boot-loader engine against a fake card: the bytes it writes, what it tells the operator,
// the retry budget, the ID code it sends, the title, and the base card's exchange.
#include <gtest/gtest.h>

#include "tests/unit/bootloader/EngineRig.h"

namespace {

// Programs two pages and compares every write in order: sixteen zero bytes, B0 and B2, FB, the ID
// check carrying the rig's code, 70, the product page read, A7 D0 and 70, and then for each page
// its address, its data, 70 and FD.
TEST(BootLoader, DirectProgrammingFromSyncToCompletion) {
    TEngineRig rig(RigSpec(2));
    ASSERT_EQ(rig.Run(), TOperationOutcome::Completed);
    EXPECT_TRUE(rig.FlashHoldsFile());

    QStringList expected;
    // The sixteen single zero bytes come before any command.
    for (int i = 0; i < 16; ++i)
        expected << "00";
    expected << "B0" << "B2" << "FB" << "F5 DF FF 0F 07 11 22 33 44 55 66 77" << "70" << "FF 00 0C" << "A7 D0"
             << "70";
    // RigSpec(2) writes three pages: 0x0C00, 0x0C01 and the page at 0x0FFF, which the title test
    // below counts as the vector page.
    for (const char* page : {"41 00 0C", "41 01 0C", "41 FF 0F"}) {
        expected << page;
        expected << "(data)"
                 << "70"
                 << "FD";
    }
    // A 256-byte block in spaced hex is 256*3-1 = 767 characters long, so each data block is
    // replaced by a marker before the lists are compared.
    QStringList written = rig.Written().split(QLatin1Char('|'));
    for (QString& w : written)
        if (w.size() == 256 * 3 - 1)
            w = QStringLiteral("(data)");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(rig.card.Baud(), 38400); // switched once the boot loader echoed 0xB2

    const QStringList& e = rig.ui.events;
    // Progress counts the three pages, so 1/3 must appear and 3/3 must come last.
    EXPECT_EQ(rig.ui.Events("progress:").last(), "progress:3/3");
    EXPECT_TRUE(rig.ui.Events("progress:").contains("progress:1/3"));
    // The order of events around lock and close shows that the prompts surround the session: the
    // confirmation is the first event and close is the last.
    const qsizetype lock = e.indexOf("lock"), close = e.indexOf("close");
    EXPECT_EQ(e.first(), rig.ui.Events("confirm:").first());
    EXPECT_LT(e.indexOf("instruction:10220"), lock);    // boot mode before anything is sent
    EXPECT_GT(e.indexOf("instruction:10221"), lock);    // run mode after completion
    EXPECT_LT(e.indexOf("instruction:10221"), e.indexOf("reset"));
    EXPECT_EQ(e.indexOf("close"), e.size() - 1);
    EXPECT_GT(close, e.indexOf("stop:program"));
    EXPECT_EQ(rig.ui.Texts().last(), "Programming Complete");
    EXPECT_FALSE(rig.card.open);
}

// Write 16, the first one after the sixteen zeros, is B0 in every case; write 17 picks the rate:
// index 0 gives B1… no, index 0 gives B0 and 9600, index 1 gives B1 and 19200, and a listed USB
// adapter gives B2 and 38400 whatever the index.
TEST(BootLoader, BootSpeedFollowsTheInterface) {
    struct Case {
        const char* name;
        int baudIndex;
        bool usbAdapter;
        const char* command;
        int rate;
    };
    for (const Case c : {Case{"RS-232 9600", 0, false, "B0", 9600}, Case{"RS-232 19200", 1, false, "B1", 19200},
                         Case{"USB whatever the setting", 0, true, "B2", 38400}}) {
        SCOPED_TRACE(c.name);
        TEngineRig rig(RigSpec(1));
        rig.request.link.baudIndex = c.baudIndex;
        // With ignoreUsbPorts off and an adapter listed, the comms use usbCard, so the writes and
        // the baud rate are read from that card instead.
        if (c.usbAdapter) {
            rig.request.link.ignoreUsbPorts = false;
            rig.usbCard.adapters = {QStringLiteral("4660-kit")};
        }
        ASSERT_EQ(rig.Run(), TOperationOutcome::Completed);
        const TFakeBootCard& used = c.usbAdapter ? rig.usbCard : rig.card;
        // At least 18 writes must exist before writes[17] is read.
        ASSERT_GT(used.writes.size(), 17u);
        EXPECT_EQ(used.writes[16].toHex().toUpper(), "B0");
        EXPECT_EQ(used.writes[17].toHex().toUpper(), c.command);
        EXPECT_EQ(used.Baud(), c.rate);
    }
}

// Where each controller layout keeps the chip's product page, and the bank of its ID check.
TEST(BootLoader, LayoutAddressesTheProductPageAndTheIdCheck) {
    // The firmware's address range alone decides the layout. The ID check's fourth byte is 0F
    // except for 16K, where it is 00, and the product page read carries the bank: 0C, 0A and 08,
    // or C0 00 for 16K.
    struct Case {
        const char* name;
        int firstAddress;
        int lastAddress;
        MemoryLayout layout;
        const char* idCheck;
        const char* productPage;
    };
    const Case cases[] = {
        {"256K", 0xC0000, 0xC00FF, mlFlash256K, "F5 DF FF 0F 07", "FF 00 0C"},
        {"384K", 0xA0000, 0xA00FF, mlFlash384K, "F5 DF FF 0F 07", "FF 00 0A"},
        {"512K", 0x80000, 0x900FF, mlFlash512K, "F5 DF FF 0F 07", "FF 00 08"}, // beyond a sub-system's pages
        {"16K", 0x0C000, 0x0C0FF, mlFlash16K, "F5 DF FF 00 07", "FF C0 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExampleSpec firmware = RigSpec(1);
        firmware.firstAddress = c.firstAddress;
        firmware.lastAddress = c.lastAddress;
        TEngineRig rig(firmware);
        ASSERT_EQ(int(rig.file.image.layout), int(c.layout));
        // A read-info run still sends the ID check and the product page read, and the chip info it
        // shows has pcbNo 1022, read from the card.
        ASSERT_EQ(rig.Run(okReadInfo), TOperationOutcome::Completed);
        const QStringList written = rig.Written().split(QLatin1Char('|'));
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.idCheck) + " 11 22 33 44 55 66 77"))
            << qPrintable(rig.Written());
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.productPage))) << qPrintable(rig.Written());
        EXPECT_EQ(rig.ui.lastChipInfo.pcbNo, 1022); // the chip's own page was read
    }
}

// With the window minimised, the title shows the percentage two spaces after the name and ends
// with Done. Eight steps make each step 12.5 %, so 7/8 is 87.5 %, shown as 88.
TEST(BootLoader, TitleShowsProgressWhileMinimised) {
    TEngineRig rig(RigSpec(7)); // seven pages and the vector page
    rig.ui.minimised = true;
    ASSERT_EQ(rig.Run(), TOperationOutcome::Completed);
    const QStringList titles = rig.ui.Events("title:");
    // Halves go to the even neighbour: 1/8 is 12.5 %, 3/8 37.5 %, 5/8 62.5 %.
    for (const char* t : {"title:DO Rururiz  0%", "title:DO Rururiz  12%", "title:DO Rururiz  38%",
                          "title:DO Rururiz  62%", "title:DO Rururiz  88%"})
        EXPECT_TRUE(titles.contains(QString::fromLatin1(t))) << t;
    EXPECT_EQ(titles.last(), "title:DO Rururiz  Done");

    // Without minimising, only the plain title is set, however often that happens.
    TEngineRig restored(RigSpec(1));
    ASSERT_EQ(restored.Run(), TOperationOutcome::Completed);
    QStringList restoredTitles = restored.ui.Events("title:");
    restoredTitles.removeDuplicates();
    EXPECT_EQ(restoredTitles, QStringList{"title:DO Rururiz"});
}

// Ten retries are granted between two clearings, and only a verified page clears them.
TEST(BootLoader, RetryBudgetSpansPagesWithoutPageVerify) {
    // There are eleven busy answers in all, six before a ready and five after it. With page
    // verify, the ready clears the count after six, so the five that follow fit within the ten.
    // Without page verify, the count runs on past the ready and stops at ten, and the status check
    // fails.
    for (const bool pageVerify : {false, true}) {
        SCOPED_TRACE(pageVerify ? "page verify" : "no page verify");
        TEngineRig rig(RigSpec(2));
        rig.file.pageVerify = pageVerify;
        const QByteArray ready = QByteArray::fromHex("800C"), busy = QByteArray::fromHex("000C");
        rig.card.statusAnswers = {ready, ready};
        for (int i = 0; i < 6; ++i)
            rig.card.statusAnswers.push_back(busy);
        rig.card.statusAnswers.push_back(ready);
        for (int i = 0; i < 5; ++i)
            rig.card.statusAnswers.push_back(busy);
        const TOperationOutcome outcome = rig.Run();
        if (pageVerify) {
            EXPECT_EQ(outcome, TOperationOutcome::Completed);
            EXPECT_TRUE(rig.FlashHoldsFile());
        } else {
            EXPECT_EQ(outcome, TOperationOutcome::Failed);
            EXPECT_EQ(rig.ui.Texts().last(), "Operation failed performing \" Check program status \"");
            EXPECT_EQ(rig.boot.State().retryCount, 10);
        }
    }
}

// An operation that used up its retries leaves the next one a budget of its own.
TEST(BootLoader, EveryOperationHasItsOwnRetryBudget) {
    // Two ready answers followed by eleven busy ones use up all ten retries.
    TEngineRig rig(RigSpec(2));
    rig.file.pageVerify = false;
    const QByteArray ready = QByteArray::fromHex("800C"), busy = QByteArray::fromHex("000C");
    rig.card.statusAnswers = {ready, ready};
    for (int i = 0; i < 11; ++i)
        rig.card.statusAnswers.push_back(busy);
    ASSERT_EQ(rig.Run(), TOperationOutcome::Failed);
    ASSERT_EQ(rig.boot.State().retryCount, 10);

    // Run loops until outcome is set, so it has to be cleared here, or the second Run would return
    // the first outcome at once. The single busy answer then fits within the fresh budget.
    rig.outcome.reset();
    rig.card.statusAnswers = {ready, ready, busy, ready};
    EXPECT_EQ(rig.Run(), TOperationOutcome::Completed) << qPrintable(rig.ui.Texts().join(" | "));
    EXPECT_TRUE(rig.FlashHoldsFile());
}

// Recovery 1 sends all FF and recovery 2 all 00. An unchecked box, Default or a closed dialog
// sends the file's own code, and a command-line ID is sent without showing the dialog.
TEST(BootLoader, IdCodeSentFollowsTheChoice) {
    struct Case {
        const char* name;
        bool recoveryChecked;
        std::optional<TIdCodeChoice> choice;
        std::optional<TIdCode> commandLine;
        const char* sent;
        bool dialogShown;
    };
    const TIdCode cmd{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    const Case cases[] = {
        {"unchecked", false, TIdCodeChoice::Recovery2, std::nullopt, "11 22 33 44 55 66 77", false},
        {"recovery 1", true, TIdCodeChoice::Recovery1, std::nullopt, "FF FF FF FF FF FF FF", true},
        {"recovery 2", true, TIdCodeChoice::Recovery2, std::nullopt, "00 00 00 00 00 00 00", true},
        {"default chosen", true, TIdCodeChoice::Default, std::nullopt, "11 22 33 44 55 66 77", true},
        {"dialog closed", true, std::nullopt, std::nullopt, "11 22 33 44 55 66 77", true},
        {"command line wins", true, TIdCodeChoice::Recovery1, cmd, "A1 A2 A3 A4 A5 A6 A7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEngineRig rig(RigSpec(1));
        rig.card.idCode.fill(0xEE); // refused: the run ends at the ID check's status
        rig.request.useRecoveryIdCode = c.recoveryChecked;
        rig.ui.idCodeChoice = c.choice;
        rig.request.commandLineId = c.commandLine;
        EXPECT_EQ(rig.Run(), TOperationOutcome::Failed);
        EXPECT_TRUE(rig.Written().contains(QStringLiteral("F5 DF FF 0F 07 ") + c.sent)) << qPrintable(rig.Written());
        EXPECT_EQ(rig.ui.events.contains("idcode"), c.dialogShown);
        // The refusal as the status register tells it, and the step it failed at.
        EXPECT_TRUE(rig.ui.events.contains("status:80  04 FAILED"));
        EXPECT_EQ(rig.ui.Texts().last(), "Operation failed performing \" ID code check status \"");
        // The file's ID code stays the same whatever code was sent.
        EXPECT_EQ(rig.file.imageIdCode, (TIdCode{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    }
}

// A false answer to the boot-mode instruction gives Refused before the port is locked or anything
// is written, and no message box appears.
TEST(BootLoader, DeclinedBootModeInstructionSendsNothing) {
    TEngineRig rig(RigSpec(1));
    rig.ui.instructionAnswers = {false};
    EXPECT_EQ(rig.Run(), TOperationOutcome::Refused);
    EXPECT_TRUE(rig.card.writes.empty());
    EXPECT_FALSE(rig.ui.events.contains("lock"));
    EXPECT_FALSE(rig.card.open);
    EXPECT_TRUE(rig.ui.shown.empty());
}

// An erase leaves the whole image at 0xFF and sends no page write (41). A chip read leaves the
// flash as it was, sends no A7 D0, and shows the chip info exactly once.
TEST(BootLoader, EraseAndReadStopWhereTheyShould) {
    {
        TEngineRig rig(RigSpec(1));
        ASSERT_EQ(rig.Run(okErase), TOperationOutcome::Completed);
        EXPECT_EQ(rig.card.flash, std::vector<uint8_t>(kImageSize, 0xFF));
        EXPECT_FALSE(rig.Written().contains(QStringLiteral("41 ")));
        EXPECT_EQ(rig.ui.Texts().last(), "Erase Complete");
        EXPECT_FALSE(rig.ui.events.contains("instruction:10221")); // no run-mode instruction after an erase
        EXPECT_TRUE(rig.ui.events.contains("start:erase"));
    }
    {
        TEngineRig rig(RigSpec(1));
        const std::vector<uint8_t> before = rig.card.flash;
        ASSERT_EQ(rig.Run(okReadInfo), TOperationOutcome::Completed);
        EXPECT_EQ(rig.card.flash, before);
        EXPECT_FALSE(rig.Written().contains(QStringLiteral("A7 D0")));
        EXPECT_EQ(rig.ui.chipInfoShown, 1);
        EXPECT_EQ(rig.ui.lastChipInfo.pcbNo, 1022);
        EXPECT_EQ(rig.ui.Texts().last(), "Chip Read Complete");
    }
}

// Through the base card: the rig's file asks for programming mode 1 with no flags, so the
// operator puts the device into boot mode when the base card has prepared it.
class BaseCardRig : public TEngineRig {
public:
    // The default interrogation reply is a 0x33 frame that names the sub-system CARD; the test
    // below expects pcbNo 0x3FE from it.
    explicit BaseCardRig(const QByteArray& list = TFakeBootCard::ReplyFrame(
                             0x33, QByteArray::fromHex("140B0101FE0300") + QByteArray("CARD", 4)))
        : TEngineRig(BaseCardFirmware()) {
        card.interrogationReply = list;
    }
    // The only change from RigSpec(1) is the program mode.
    static TExampleSpec BaseCardFirmware() {
        TExampleSpec s = RigSpec(1);
        s.programMode = 1;
        return s;
    }
};

TEST(BootLoaderBaseCard, ProgramsThroughTheBaseCard) {
    BaseCardRig rig;
    ASSERT_EQ(rig.Run(), TOperationOutcome::Completed);
    EXPECT_TRUE(rig.FlashHoldsFile());
    EXPECT_TRUE(rig.ui.events.contains("subsystem:CARD"));
    EXPECT_EQ(rig.boot.SubSystem().pcbNo, 0x3FE);
    // No synchronisation: the prepare request, the slave's boot mode, then the version.
    const QString written = rig.Written();
    // The prepare packet is rebuilt with BuildPacket and formatted the way Written formats it, so
    // the match also requires the writes 06 and FB to follow it directly.
    EXPECT_TRUE(written.contains(QString::fromLatin1(BuildPacket(0x32, 0, QByteArray::fromHex("1301")).toHex(' ').toUpper()) +
                                 "|06|FB|"))
        << qPrintable(written);
}

// A reply holding only four payload bytes still lets the run complete, with pcbNo 0 and an empty
// name.
TEST(BootLoaderBaseCard, AShortSubSystemListReadsAsZeros) {
    BaseCardRig rig(TFakeBootCard::ReplyFrame(0x33, QByteArray::fromHex("140B0101")));
    ASSERT_EQ(rig.Run(), TOperationOutcome::Completed);
    EXPECT_EQ(rig.boot.SubSystem().pcbNo, 0);
    EXPECT_EQ(rig.boot.SubSystem().name, QString());
}

// The operator's answer decides the outcome, except that a second base-card reply while the
// instruction is open closes the dialog and fails the run; in neither failing case is 06 written.
TEST(BootLoaderBaseCard, BootModeInstructionAtPrepare) {
    struct Case {
        const char* name;
        bool secondReply; // the base card answers again while the instruction is open
        bool operatorOk;
        TOperationOutcome outcome;
    };
    for (const Case c : {Case{"confirmed", false, true, TOperationOutcome::Completed},
                         Case{"cancelled", false, false, TOperationOutcome::Refused},
                         Case{"closed by a second reply", true, true, TOperationOutcome::Failed}}) {
        SCOPED_TRACE(c.name);
        BaseCardRig rig;
        rig.ui.instructionAnswers = {c.operatorOk};
        if (c.secondReply) {
            // A modal dialog runs the event loop: the next reply is handled while it is open.
            rig.ui.whileInstructionOpen = [&rig] {
                rig.card.Inject(QByteArray(1, char(0x06)));
                // At most 1000 turns of 5 ms each on the skipped clock, until the UI reports that
                // the dialog was closed from outside.
                for (int turn = 0; turn < 1000 && !rig.ui.instructionClosedFromOutside; ++turn)
                    TEngineRig::Turn();
            };
        }
        EXPECT_EQ(rig.Run(), c.outcome);
        EXPECT_EQ(rig.ui.events.contains("closeprompt"), c.secondReply);
        if (c.outcome != TOperationOutcome::Completed) {
            EXPECT_EQ(rig.ui.Texts().last(), "Operation failed performing \" Initialising via basecard\"");
            EXPECT_FALSE(rig.Written().contains(QStringLiteral("|06|")));
        }
    }
}

// A byte that arrives while a command waits out its pause is no reply to it.
TEST(BootLoaderBaseCard, ByteBeforeTheCommandIsNotItsReply) {
    // The stray 0x15 arrives 100 ms of skipped clock after the slave boot-mode step starts, inside
    // that command's pause; the run must still complete and program the flash.
    BaseCardRig rig;
    QObject::connect(&rig.boot, &TBootLoader::StepEntered, [&rig](int step) {
        if (step == stSetPeripheralBootMode)
            QTimer::singleShot(100, [&rig] { rig.card.Inject(QByteArray(1, char(0x15))); });
    });
    EXPECT_EQ(rig.Run(), TOperationOutcome::Completed);
    EXPECT_TRUE(rig.FlashHoldsFile());
}

} // namespace
