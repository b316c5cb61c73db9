// flashprog-cli doctor: checks what most often stops a serial flash on Linux and says how to
// fix each: membership of the serial ports' group, ModemManager, the kit adapter's udev rule
// and the access it grants, the USB serial ports' latency timers, and ports another program
// holds open. --root DIR reads /proc, /sys, /dev and /etc below DIR instead (for tests).
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>
#include <unistd.h>

namespace {

// The vendor and product strings are compared as text with the contents of sysfs idVendor and
// idProduct, and also searched for in rule files.
const QString kRuleName = QStringLiteral("70-flashprog-kit.rules");
const QString kKitVendor = QStringLiteral("3b7e");
const QString kKitProduct = QStringLiteral("0001");
const QString kReload = QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger");

// Only Fix counts as a problem for the summary and the exit code; Warn is printed but does not
// fail the run.
enum class TLevel { Ok, Warn, Fix };

// One printed row or JSON entry; an empty fix means no "how to fix" line is printed.
struct TCheck {
    explicit TCheck(const QString& n, TLevel l = TLevel::Ok, const QString& f = {})
        : name(n), level(l), finding(f) {}

    QString name;
    TLevel level;
    QString finding;
    QString fix;
};

// Every path goes through root_, so --root DIR makes "/proc" read as DIR/proc, and an empty root
// reads the real system.
class TSystem {
public:
    explicit TSystem(const QString& root) : root_(root) {}

    QString Path(const QString& absolute) const { return root_ + absolute; }
    QString Read(const QString& absolute) const {
        QFile file(Path(absolute));
        // A file that cannot be opened reads as an empty string, so a missing file and an empty
        // one look the same to the checks.
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
    }
    QStringList List(const QString& absolute, const QString& pattern = QStringLiteral("*")) const {
        return QDir(Path(absolute))
            .entryList({pattern}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    // The numeric entries of /proc, but not this process.
    QStringList Processes() const {
        QStringList pids =
            List(QStringLiteral("/proc")).filter(QRegularExpression(QStringLiteral("^[0-9]+$")));
        // The doctor's own process is left out, so its own status and open files are never
        // counted.
        pids.removeAll(QString::number(getpid()));
        return pids;
    }
    // A field of /proc/self/status ("Uid", "Groups"), split at blanks.
    QStringList Status(const QString& field) const {
        // Example: "Uid:\t1000\t1000\t1000\t1000" gives four entries; entry 1 is the effective
        // UID, as the Linux status file orders them.
        for (const QString& line : Read(QStringLiteral("/proc/self/status")).split(QLatin1Char('\n')))
            if (line.startsWith(field + QLatin1Char(':')))
                return line.mid(field.size() + 1)
                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        return {};
    }
    // The entry of name in a colon-separated database (/etc/group, /etc/passwd).
    QStringList Entry(const QString& database, int keyField, const QString& key) const {
        // The first line whose keyField matches wins; "dialout:x:20:u1,u2" splits into four
        // fields, the last being the comma-separated member list.
        for (const QString& line : Read(database).split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char(':'));
            if (fields.size() > keyField && fields[keyField] == key)
                return fields;
        }
        return {};
    }

private:
    QString root_;
};

TCheck SerialGroup(const TSystem& sys) {
    TCheck c(QStringLiteral("serial port group"));
    const QStringList uid = sys.Status(QStringLiteral("Uid"));
    // Root can open any port, so the group check stops here.
    if (uid.size() > 1 && uid[1] == QLatin1String("0")) {
        c.finding = QStringLiteral("running as root");
        return c;
    }
    const QStringList group = sys.Entry(QStringLiteral("/etc/group"), 0, QStringLiteral("dialout"));
    // Fewer than three fields covers both a missing dialout line and one too short to hold a group
    // ID in field 2.
    if (group.size() < 3) {
        c.level = TLevel::Warn;
        c.finding =
            QStringLiteral("this system has no dialout group; the serial ports' group decides access");
        c.fix = QStringLiteral("ls -l /dev/ttyS0 /dev/ttyUSB*  and join the group shown there");
        return c;
    }
    // The process's supplementary groups are numeric, so they are compared with the group's ID,
    // not its name.
    if (sys.Status(QStringLiteral("Groups")).contains(group[2])) {
        c.finding = QStringLiteral("member of dialout");
        return c;
    }
    // The user name comes from the passwd line whose UID field matches the real UID; when none
    // does, the message shows the literal "$USER".
    const QStringList user = sys.Entry(QStringLiteral("/etc/passwd"), 2, uid.value(0));
    const QString name = user.value(0, QStringLiteral("$USER"));
    c.level = TLevel::Fix;
    // Named in the group file but absent from this process's groups means the login predates the
    // change.
    if (group.value(3).split(QLatin1Char(',')).contains(name)) {
        c.finding =
            QStringLiteral("%1 was added to dialout after this login: serial ports cannot be opened yet")
                .arg(name);
        c.fix = QStringLiteral("log out and back in (or start a shell with: newgrp dialout)");
    } else {
        c.finding = QStringLiteral("%1 is not in the dialout group: serial ports cannot be opened").arg(name);
        c.fix = QStringLiteral("sudo usermod -aG dialout %1, then log out and back in").arg(name);
    }
    return c;
}

bool IsKitRule(const QString& text) {
    // A rule file counts only when it names the vendor, in any case, and also sets
    // ID_MM_DEVICE_IGNORE.
    return text.contains(kKitVendor, Qt::CaseInsensitive) &&
           text.contains(QStringLiteral("ID_MM_DEVICE_IGNORE"));
}

// Where the rule is, among the folders udev reads; inactive gets a copy it does not read.
QString FindRule(const TSystem& sys, QString& inactive) {
    // The folders are searched in this order and the first matching file is returned; the inactive
    // paths are looked at only when none matches.
    const QStringList active = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                "/lib/udev/rules.d"};
    for (const QString& dir : active)
        for (const QString& file : sys.List(dir, QStringLiteral("*.rules")))
            if (IsKitRule(sys.Read(dir + QLatin1Char('/') + file)))
                return dir + QLatin1Char('/') + file;
    // cmake --install under /usr/local, or beside this program.
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../lib/udev/rules.d/") + kRuleName);
    // When both places hold the rule, the later path overwrites inactive.
    for (const QString& path : {QStringLiteral("/usr/local/lib/udev/rules.d/") + kRuleName, installed})
        if (IsKitRule(sys.Read(path)))
            inactive = path;
    return {};
}

TCheck UdevRule(const TSystem& sys, bool& installed) {
    TCheck c(QStringLiteral("udev rule"));
    QString inactive;
    const QString rule = FindRule(sys, inactive);
    // The caller passes this flag on to the ModemManager check, which grades its finding by it.
    installed = !rule.isEmpty();
    if (installed) {
        c.finding = QStringLiteral("the kit adapter's rule is in %1").arg(rule);
    } else if (!inactive.isEmpty()) {
        c.level = TLevel::Fix;
        c.finding = QStringLiteral("the rule is installed as %1, where udev does not look").arg(inactive);
        c.fix = QStringLiteral("sudo cp %1 /etc/udev/rules.d/ && %2, then re-plug the adapter")
                    .arg(inactive, kReload);
    } else {
        c.level = TLevel::Fix;
        c.finding = QStringLiteral(
            "no udev rule for the kit adapter (3b7e:0001): it needs root, and ModemManager may probe it");
        c.fix =
            QStringLiteral(
                "sudo cmake --install build --prefix /usr (or copy resources/udev/%1 to /etc/udev/rules.d/), "
                "then %2")
                .arg(kRuleName, kReload);
    }
    return c;
}

TCheck ModemManager(const TSystem& sys, bool ruleInstalled) {
    TCheck c(QStringLiteral("ModemManager"));
    QString pid;
    // Process names are compared exactly; with several matches, the last one listed supplies the
    // PID shown.
    for (const QString& p : sys.Processes())
        if (sys.Read(QStringLiteral("/proc/%1/comm").arg(p)) == QLatin1String("ModemManager"))
            pid = p;
    if (pid.isEmpty()) {
        c.finding = QStringLiteral("not running");
        return c;
    }
    // With the rule installed, the kit adapter is kept out of ModemManager's reach, so it is only
    // a warning.
    c.level = ruleInstalled ? TLevel::Warn : TLevel::Fix;
    c.finding = ruleInstalled
                    ? QStringLiteral("running (PID %1); the udev rule keeps it off the kit adapter, "
                                     "but it may still probe RS-232 and other USB serial ports")
                          .arg(pid)
                    : QStringLiteral("running (PID %1) and nothing keeps it off the kit adapter: it probes "
                                     "new serial ports and swallows the first bytes of a session")
                          .arg(pid);
    c.fix = QStringLiteral("sudo systemctl disable --now ModemManager (if no modem needs it)");
    return c;
}

// The kit adapter on USB, and whether this user may open its device node.
TCheck KitAccess(const TSystem& sys, QString& node) {
    TCheck c(QStringLiteral("kit adapter"));
    // Only the first device with the kit's IDs is checked; the function returns inside the loop.
    for (const QString& dev : sys.List(QStringLiteral("/sys/bus/usb/devices"))) {
        const QString dir = QStringLiteral("/sys/bus/usb/devices/") + dev;
        if (sys.Read(dir + QStringLiteral("/idVendor")) != kKitVendor ||
            sys.Read(dir + QStringLiteral("/idProduct")) != kKitProduct)
            continue;
        // Bus and device numbers are padded to three digits: busnum 1 and devnum 5 give
        // /dev/bus/usb/001/005.
        node = QStringLiteral("/dev/bus/usb/%1/%2")
                   .arg(sys.Read(dir + QStringLiteral("/busnum")).toInt(), 3, 10, QLatin1Char('0'))
                   .arg(sys.Read(dir + QStringLiteral("/devnum")).toInt(), 3, 10, QLatin1Char('0'));
        // access() tests the real UID's read and write rights on the node under the root prefix;
        // the node is reported to the caller either way, for the held-ports check.
        if (access(qPrintable(sys.Path(node)), R_OK | W_OK) == 0) {
            c.finding = QStringLiteral("plugged in at USB %1 (%2), and this user may open it").arg(dev, node);
        } else {
            c.level = TLevel::Fix;
            c.finding = QStringLiteral("plugged in at USB %1, but this user may not open %2").arg(dev, node);
            c.fix = QStringLiteral("install the udev rule (above) and re-plug the adapter");
        }
        return c;
    }
    c.finding = QStringLiteral("not plugged in (nothing to check)");
    return c;
}

// Every USB serial port's latency timer: 16 ms holds back each short reply.
std::vector<TCheck> LatencyTimers(const TSystem& sys) {
    std::vector<TCheck> checks;
    for (const QString& tty : sys.List(QStringLiteral("/sys/bus/usb-serial/devices"))) {
        const QString entry = QStringLiteral("/sys/bus/usb-serial/devices/") + tty;
        const QString latency = sys.Read(entry + QStringLiteral("/latency_timer"));
        if (latency.isEmpty())
            continue; // not an FTDI port
        // The port sits on an interface of the USB device: two levels up.
        const QString device = QFileInfo(sys.Path(entry)).canonicalFilePath() + QStringLiteral("/../..");
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
        };
        const QString id = read(device + QStringLiteral("/idVendor")) + QLatin1Char(':') +
                           read(device + QStringLiteral("/idProduct"));
        const bool kit = id == kKitVendor + QLatin1Char(':') + kKitProduct;
        TCheck c(QStringLiteral("latency timer"));
        // toInt gives 0 for text that is not a number, so such a value also counts as fine; "16"
        // gives Fix on the kit adapter and Warn elsewhere.
        if (latency.toInt() <= 1) {
            c.finding = QStringLiteral("%1 (%2): %3 ms").arg(tty, id, latency);
        } else {
            c.level = kit ? TLevel::Fix : TLevel::Warn;
            c.finding = QStringLiteral("%1 (%2%3): %4 ms; each short reply waits that long")
                            .arg(tty, id, kit ? QStringLiteral(", the kit adapter") : QString(), latency);
            c.fix = QStringLiteral("echo 1 | sudo tee %1/latency_timer%2")
                        .arg(entry,
                             kit ? QStringLiteral(" (the udev rule does this on every plug-in)") : QString());
        }
        checks.push_back(c);
    }
    // The report always has at least one latency row, even with no matching port.
    if (checks.empty())
        checks.emplace_back(QStringLiteral("latency timer"), TLevel::Ok,
                            QStringLiteral("no USB serial ports with a latency timer"));
    return checks;
}

// Ports another program holds open: it would take the replies, or keep the port from opening.
TCheck PortsHeld(const TSystem& sys, QStringList devices) {
    // The list starts with the --port value and the kit node; either is empty when not given or
    // not found, and is dropped below.
    TCheck c(QStringLiteral("ports in use"));
    for (const QString& pattern : {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")})
        for (const QString& name : sys.List(QStringLiteral("/dev"), pattern))
            devices << QStringLiteral("/dev/") + name;
    devices.removeAll(QString());
    devices.removeDuplicates();
    QStringList held;
    for (const QString& pid : sys.Processes()) {
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : sys.List(fdDir)) {
            // The descriptor's link target is matched both as written and resolved, so a port
            // given by a symlink still matches.
            const QString target = QFile::symLinkTarget(sys.Path(fdDir + QLatin1Char('/') + fd));
            if (devices.contains(target) || devices.contains(QFileInfo(target).canonicalFilePath())) {
                held << QStringLiteral("%1 by PID %2 (%3)")
                            .arg(target, pid, sys.Read(QStringLiteral("/proc/%1/comm").arg(pid)));
                // One entry per process is enough, so the scan of its descriptors stops at the
                // first match.
                break;
            }
        }
    }
    if (held.isEmpty()) {
        c.finding =
            devices.isEmpty()
                ? QStringLiteral("no USB serial ports")
                : QStringLiteral("none of %1 is open elsewhere").arg(devices.join(QStringLiteral(", ")));
        return c;
    }
    // The same port can be held by several processes' lines; exact repeats are dropped.
    held.removeDuplicates();
    c.level = TLevel::Fix;
    c.finding = QStringLiteral("held open: ") + held.join(QStringLiteral("; "));
    c.fix = QStringLiteral("close that program (a terminal emulator, another flash tool), or: kill PID");
    return c;
}

const char* LevelName(TLevel level) {
    switch (level) {
    case TLevel::Warn:
        return "warn";
    case TLevel::Fix:
        return "fix";
    case TLevel::Ok:
        break;
    }
    return "ok";
}

} // namespace

int RunDoctor(const TCommandArgs& args) {
    // Doctor takes no positional arguments, and any unknown or malformed option shows the usage.
    if (!args.Unexpected().isEmpty() || !args.Positional().isEmpty()) {
        std::fprintf(stderr, "usage: flashprog-cli doctor [--port PATH] [--json] [--root DIR]\n");
        return exUsageOrFile;
    }
    // With no --root, cleanPath leaves the empty string, so the real system is read.
    const QString root = QDir::cleanPath(args.Value("root"));
    const QString port = args.Value("port");
    const bool json = args.IsSet("json");
    const TSystem sys(root);
    std::vector<TCheck> checks;
    // The order matters: UdevRule sets ruleInstalled before ModemManager reads it, and KitAccess
    // sets kitNode before PortsHeld uses it.
    checks.push_back(SerialGroup(sys));
    bool ruleInstalled = false;
    checks.push_back(UdevRule(sys, ruleInstalled));
    checks.push_back(ModemManager(sys, ruleInstalled));
    QString kitNode;
    checks.push_back(KitAccess(sys, kitNode));
    for (const TCheck& c : LatencyTimers(sys))
        checks.push_back(c);
    checks.push_back(PortsHeld(sys, {port, kitNode}));

    int problems = 0;
    QJsonArray list;
    for (const TCheck& c : checks) {
        // The comparison adds 1 for each Fix row.
        problems += c.level == TLevel::Fix;
        list.append(QJsonObject{
            {"check", c.name}, {"status", LevelName(c.level)}, {"finding", c.finding}, {"fix", c.fix}});
        if (!json) {
            // The level and the name are padded to fixed widths, so findings start in one column
            // and the fix line lines up beneath them.
            std::printf("%-5s %-18s %s\n", LevelName(c.level), qPrintable(c.name), qPrintable(c.finding));
            if (!c.fix.isEmpty())
                std::printf("      %-18s %s\n", "how to fix:", qPrintable(c.fix));
        }
    }
    // In JSON mode the text rows were skipped above, and only the document is printed, with no
    // summary line.
    if (json)
        std::printf(
            "%s", QJsonDocument(QJsonObject{{"checks", list}, {"problems", problems}}).toJson().constData());
    else
        std::printf("%s\n", problems == 0 ? "Nothing found that would stop a flash."
                                          : "Fix the lines marked \"fix\" first.");
    // Any Fix row makes the exit code a failure; warnings alone do not.
    return problems == 0 ? exCompleted : exFailed;
}
