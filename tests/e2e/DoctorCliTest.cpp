// flashprog-cli doctor against a made-up machine (its /proc, /sys, /dev and /etc under a
// temporary root): each finding and its fix, and the exit code that tells a script whether
// anything has to be fixed.
#include "tests/support/RunProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The rule file from the source tree; every fake machine copies it into etc/udev/rules.d, and the
// udev rule cases then remove or move that copy.
const QString kRule = QStringLiteral(FLASHPROG_SOURCE_DIR "/resources/udev/70-flashprog-kit.rules");

// Each instance owns its own temporary directory, removed with the object, so each case starts
// from the same healthy machine and no case's changes reach the next.
class TFakeMachine {
public:
    // A user in dialout, no ModemManager, the rule in place, the kit adapter plugged in as
    // ttyUSB0 with its latency timer at 1 ms, and no other program holding a port.
    TFakeMachine() {
        // Groups 20, 24 and 27 include 20, which etc/group below names dialout. Cases that drop 20
        // from this line separate "added after this login" (etc/group still lists the user) from
        // "not in dialout" (etc/group lists nobody).
        Write("proc/self/status", "Name:\tflashprog-cli\nUid:\t1000\t1000\t1000\t1000\nGroups:\t20 24 27\n");
        Write("etc/group", "root:x:0:\ndialout:x:20:alice\nplugdev:x:46:alice\n");
        Write("etc/passwd", "root:x:0:0::/root:/bin/sh\nalice:x:1000:1000::/home/alice:/bin/bash\n");
        // Gives the process scans one numbered directory besides self with a harmless name. Cases
        // add 812, 4321, 77 or 99 to plant ModemManager or a program holding a port.
        Write("proc/1/comm", "systemd\n");
        QDir().mkpath(Path("etc/udev/rules.d"));
        EXPECT_TRUE(QFile::copy(kRule, Path("etc/udev/rules.d/70-flashprog-kit.rules")));
        // idVendor and idProduct make this device the kit adapter, as the finding "3b7e:0001, the
        // kit adapter" shows. busnum 1 and devnum 5 match the node dev/bus/usb/001/005 written
        // below, which the missing-node case removes.
        const QString usb = QStringLiteral("sys/devices/pci0000:00/usb1/1-2");
        Write(usb + "/idVendor", "3b7e\n");
        Write(usb + "/idProduct", "0001\n");
        Write(usb + "/busnum", "1\n");
        Write(usb + "/devnum", "5\n");
        // 1 ms passes. The case writing 16 here expects a fix for the kit adapter, and a warn once
        // the ids are changed to another cable.
        Write(usb + "/1-2:1.0/ttyUSB0/latency_timer", "1\n");
        // The targets are relative, so they resolve inside the temporary root. The unplugged case
        // removes only this bus link and keeps the device directory.
        Link("sys/bus/usb/devices/1-2", "../../../devices/pci0000:00/usb1/1-2");
        Link("sys/bus/usb-serial/devices/ttyUSB0", "../../../devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0");
        // Empty files at the device paths; the adapter-node case removes the second one.
        Write("dev/ttyUSB0", "");
        Write("dev/bus/usb/001/005", "");
    }

    // Path(".") is the root itself, which Doctor passes as --root.
    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    // Creates the parent directories first, and WriteOnly truncates, so a case can replace a
    // baseline file such as etc/group whole. A failed ASSERT returns only from Write, not from the
    // test.
    void Write(const QString& relative, const QByteArray& text) {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(relative);
        file.write(text);
    }
    // QFile::link fails when the name already exists, so each link can be made once per machine.
    void Link(const QString& relative, const QString& target) {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        ASSERT_TRUE(QFile::link(target, Path(relative))) << qPrintable(relative);
    }
    // A failed remove is ignored, so removing an absent file is silent.
    void Remove(const QString& relative) { QFile::remove(Path(relative)); }
    // The destination directory is created first, because rename fails when it is missing.
    void Move(const QString& from, const QString& to) {
        QDir().mkpath(QFileInfo(Path(to)).path());
        ASSERT_TRUE(QFile::rename(Path(from), Path(to)));
    }

private:
    QTemporaryDir dir_;
};

// exitCode is always overwritten by Doctor. `all` keeps every entry in the report's order,
// duplicates included, while `checks` keys them by name.
struct TDoctorRun {
    int exitCode = -1;
    std::map<QString, QJsonObject> checks; // by check name; the last of a name
    QJsonArray all;
};

// If stdout is not JSON, the document is null and `all` and `checks` come back empty, so the tests
// fail on the count or a missing name rather than here.
TDoctorRun Doctor(const TFakeMachine& machine, QStringList extra = {}) {
    const TProcessResult r = RunProcess(QStringLiteral(FLASHPROG_CLI),
                                        QStringList{"doctor", "--json", "--root", machine.Path(".")} + extra);
    TDoctorRun run;
    run.exitCode = r.exitCode;
    run.all = QJsonDocument::fromJson(r.out).object()["checks"].toArray();
    for (const QJsonValue& v : run.all)
        run.checks[v["check"].toString()] = v.toObject();
    return run;
}

TEST(DoctorCli, AWellSetUpMachinePasses) {
    TFakeMachine machine;
    const TDoctorRun run = Doctor(machine);
    EXPECT_EQ(run.exitCode, 0);
    for (const QJsonValue& v : run.all)
        EXPECT_EQ(v["status"].toString(), "ok")
            << qPrintable(v["check"].toString()) << ": " << qPrintable(v["finding"].toString());
    // Six entries, matching the six check names the cases below look up.
    EXPECT_EQ(run.all.size(), 6);
}

// Each case breaks one thing on a fresh machine. A status of "fix" must give exit 1; "warn" and
// "ok" give 0. An empty expected fix passes any fix text, because contains("") is true.
TEST(DoctorCli, EachFindingWithItsFix) {
    struct TCase {
        const char* name;
        std::function<void(TFakeMachine&)> breakIt;
        const char* check;
        const char* status;
        const char* finding; // a part of it
        const char* fix;     // a part of it
    };
    const std::vector<TCase> cases = {
        {"not in dialout",
         [](TFakeMachine& m) {
             // Both files are overwritten: etc/group lists nobody in dialout and status lacks
             // group 20.
             m.Write("etc/group", "dialout:x:20:\n");
             m.Write("proc/self/status", "Uid:\t1000\t1000\nGroups:\t27\n");
         },
         "serial port group", "fix", "alice is not in the dialout group", "sudo usermod -aG dialout alice"},
        {"added to dialout after logging in",
         [](TFakeMachine& m) { m.Write("proc/self/status", "Uid:\t1000\t1000\nGroups:\t27\n"); },
         "serial port group", "fix", "added to dialout after this login", "log out and back in"},
        {"root needs no group",
         [](TFakeMachine& m) { m.Write("proc/self/status", "Uid:\t0\t0\nGroups:\t0\n"); },
         "serial port group", "ok", "running as root", ""},
        {"no rule anywhere", [](TFakeMachine& m) { m.Remove("etc/udev/rules.d/70-flashprog-kit.rules"); },
         "udev rule", "fix", "no udev rule for the kit adapter", "udevadm control --reload-rules"},
        {"rule where udev does not look",
         [](TFakeMachine& m) {
             // Moved to a directory the expected finding says udev does not read; the expected fix
             // copies it back to /etc/udev/rules.d.
             m.Move("etc/udev/rules.d/70-flashprog-kit.rules",
                    "usr/local/lib/udev/rules.d/70-flashprog-kit.rules");
         },
         "udev rule", "fix", "/usr/local/lib/udev/rules.d/70-flashprog-kit.rules, where udev does not look",
         "sudo cp /usr/local/lib/udev/rules.d/70-flashprog-kit.rules /etc/udev/rules.d/"},
        {"rule from a package",
         [](TFakeMachine& m) {
             // The packaged location counts as installed, so the check stays ok.
             m.Move("etc/udev/rules.d/70-flashprog-kit.rules", "usr/lib/udev/rules.d/70-flashprog-kit.rules");
         },
         "udev rule", "ok", "/usr/lib/udev/rules.d/70-flashprog-kit.rules", ""},
        {"ModemManager with the rule in place",
         [](TFakeMachine& m) { m.Write("proc/812/comm", "ModemManager\n"); }, "ModemManager", "warn",
         "running (PID 812); the udev rule keeps it off the kit adapter",
         "systemctl disable --now ModemManager"},
        {"ModemManager without the rule",
         [](TFakeMachine& m) {
             // The same ModemManager process as the case above, but without the rule, which turns
             // its warn into a fix.
             m.Write("proc/812/comm", "ModemManager\n");
             m.Remove("etc/udev/rules.d/70-flashprog-kit.rules");
         },
         "ModemManager", "fix", "nothing keeps it off the kit adapter",
         "systemctl disable --now ModemManager"},
        {"adapter node missing", [](TFakeMachine& m) { m.Remove("dev/bus/usb/001/005"); }, "kit adapter",
         "fix", "may not open /dev/bus/usb/001/005", "re-plug the adapter"},
        {"adapter unplugged", [](TFakeMachine& m) { m.Remove("sys/bus/usb/devices/1-2"); }, "kit adapter",
         "ok", "not plugged in", ""},
        {"kit adapter's latency timer at 16 ms",
         [](TFakeMachine& m) {
             // Only the timer changes; the ids still name the kit adapter.
             m.Write("sys/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer", "16\n");
         },
         "latency timer", "fix", "ttyUSB0 (3b7e:0001, the kit adapter): 16 ms",
         "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer"},
        {"another FTDI cable at 16 ms",
         [](TFakeMachine& m) {
             // New ids make the same port another FTDI cable, so 16 ms is only a warn and the exit
             // code stays 0.
             m.Write("sys/devices/pci0000:00/usb1/1-2/idVendor", "0403\n");
             m.Write("sys/devices/pci0000:00/usb1/1-2/idProduct", "6001\n");
             m.Write("sys/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer", "16\n");
         },
         "latency timer", "warn", "ttyUSB0 (0403:6001): 16 ms", "latency_timer"},
        {"port held by a terminal program",
         [](TFakeMachine& m) {
             // The fd link's absolute target is the port path; the expected finding quotes that
             // path, the PID and the comm name.
             m.Write("proc/4321/comm", "minicom\n");
             m.Link("proc/4321/fd/3", "/dev/ttyUSB0");
         },
         "ports in use", "fix", "/dev/ttyUSB0 by PID 4321 (minicom)", "close that program"},
        {"adapter held through libusb",
         [](TFakeMachine& m) {
             // Holds the adapter's USB node, not its serial port.
             m.Write("proc/77/comm", "other-flasher\n");
             m.Link("proc/77/fd/9", "/dev/bus/usb/001/005");
         },
         "ports in use", "fix", "/dev/bus/usb/001/005 by PID 77 (other-flasher)", "kill PID"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeMachine machine;
        c.breakIt(machine);
        const TDoctorRun run = Doctor(machine);
        // An ASSERT ends the whole test, so the remaining cases do not run once a check name is
        // missing.
        ASSERT_TRUE(run.checks.count(c.check));
        const QJsonObject check = run.checks.at(c.check);
        EXPECT_EQ(check["status"].toString(), c.status);
        EXPECT_TRUE(check["finding"].toString().contains(c.finding))
            << qPrintable(check["finding"].toString());
        EXPECT_TRUE(check["fix"].toString().contains(c.fix)) << qPrintable(check["fix"].toString());
        EXPECT_EQ(run.exitCode, QLatin1String(c.status) == "fix" ? 1 : 0);
    }
}

// /dev/ttyS3 is neither in the fake /dev nor a usb-serial device. The first run therefore exits 0
// despite PID 99. Naming the port with --port adds it to the ports-in-use check and gives exit 1.
TEST(DoctorCli, PortNamedOnTheCommandLineIsCheckedToo) {
    TFakeMachine machine;
    machine.Write("proc/99/comm", "screen\n");
    machine.Link("proc/99/fd/4", "/dev/ttyS3");
    EXPECT_EQ(Doctor(machine).exitCode, 0);
    const TDoctorRun run = Doctor(machine, {"--port", "/dev/ttyS3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.checks.at("ports in use")["finding"].toString().contains("/dev/ttyS3 by PID 99 (screen)"));
    // An unknown option exits 2, apart from the 1 that means something needs fixing.
    EXPECT_EQ(RunProcess(QStringLiteral(FLASHPROG_CLI), {"doctor", "--bogus"}).exitCode, 2);
}

} // namespace
