/*
 * Builds one finished job's record as a JSON object and appends it to a log file as a single
 * compact line, using POSIX calls so that it can fsync the file and its folder. BuildJobRecord
 * reads the program file, the boot loader's link and facts, and the job's end, and writes JSON
 * null for anything unknown or not applicable. OpenLog is shared by CanAppendJobRecords, a probe
 * that creates an empty log as a side effect, and AppendJobRecord. AppendJobRecord opens the log,
 * checks its last byte, writes, fsyncs and closes, then syncs the folder only when it created the
 * file.
 */
#include "joblog/JobRecord.h"

#include "app/Version.h"
#include "bootloader/BootLoader.h"
#include "image/ProgramFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ISO 8601 with the zone's offset always written out, "+00:00" included, so every line parses
// the same way wherever the depot's machines stand.
QString IsoTime(const QDateTime& t) {
    // offsetFromUtc is in seconds, so an offset of -19800 gives 330 minutes, the sign '-' and
    // "-05:30", while 0 gives "+00:00".
    const int offset = t.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Uses the effective user's password entry and falls back to USER when the lookup fails or has no
// name, so the result may be empty.
QString UserName() {
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The minor part is not padded: 3 and 5 give "3.5", and 3 and 50 give "3.50".
QString SoftVersion(const ProductInfo& info) {
    return QStringLiteral("%1.%2").arg(info.softVersionMajor).arg(info.softVersionMinor);
}

// Unknown values are written as JSON null rather than "".
QJsonValue OrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Only a program operation has a verify mode; other operations get null.
QJsonValue Verify(const TProgramFile& file, OperationKind kind) {
    if (kind != okProgram)
        return {};
    if (!file.pageVerify)
        return QStringLiteral("off");
    return file.fileInfo.verifyVariant ? QStringLiteral("check_data") : QStringLiteral("read_back");
}

QJsonValue Interface(TInterfaceKind kind) {
    switch (kind) {
    case ikRs232:
        return QStringLiteral("rs232");
    case ikUsb:
        return QStringLiteral("usb");
    default:
        return {};
    }
}

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// write may take fewer bytes than asked for, so the loop resumes from done until the whole line is
// out.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // An interrupted call is retried instead of being treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return sets no errno, so EIO is set here to give the caller a reason to report.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A new file's name is on the disk only once its folder is.
void SyncFolderOf(const QString& path) {
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    // The record itself is already fsynced, so a folder that cannot be opened is skipped without
    // an error.
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

} // namespace

QJsonObject BuildJobRecord(const TProgramFile& file, const TBootLoader& boot, const TJobEnd& end) {
    const ProductInfo& info = file.fileInfo;
    const QString& fileName = file.image.fileName;
    const TLinkState& link = boot.Link();
    const bool subSystem = file.image.layout == mlSubSystem;
    // Stays a null JSON value unless the boot loader reports that the chip was read.
    QJsonValue card;
    if (boot.Facts().chipRead) {
        const ProductInfo& chip = boot.Chip().chipInfo;
        card = QJsonObject{
            {"guard_bytes", chip.guardBytes},
            {"product_code", chip.productCode},
            {"pcb_no", chip.pcbNo},
            {"soft_version", SoftVersion(chip)},
        };
    }
    // An empty file name stays empty in "path", and "usb_location" is filled only for a USB link.
    return QJsonObject{
        {"start", IsoTime(end.started)},
        {"end", IsoTime(end.ended)},
        {"duration_ms", end.started.msecsTo(end.ended)},
        {"host", QSysInfo::machineHostName()},
        {"user", UserName()},
        {"program_version", ProgramVersion()},
        {"operation", OperationName(end.kind)},
        {"file",
         QJsonObject{
             {"path", fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath()},
             {"sha256", OrNull(file.sha256)},
             {"layout", MemoryLayoutName(file.image.layout)},
             {"product_code", info.productCode},
             {"pcb_no", info.pcbNo},
             {"soft_version", SoftVersion(info)},
         }},
        {"simulated_card", end.simulatedCard},
        {"interface", Interface(link.interfaceKind)},
        {"port", OrNull(link.portName)},
        {"usb_location", link.interfaceKind == ikUsb ? OrNull(link.usbSerialNumber) : QJsonValue()},
        {"boot_version", OrNull(boot.Facts().bootVersion)},
        {"card", card},
        {"verify", Verify(file, end.kind)},
        // A controller card is written a page at a time, a sub-system card a block at a time.
        {"pages_written", subSystem ? QJsonValue() : QJsonValue(boot.Facts().pagesWritten)},
        {"blocks_written", subSystem ? QJsonValue(boot.Facts().blocksWritten) : QJsonValue()},
        {"result", ExitCodeName(ExitCodeOf(end.outcome))},
        {"exit_code", ExitCodeOf(end.outcome)},
        {"message", end.lastMessage},
    };
}

namespace {

// Opens the log for appending, creating it when it is not there; -1, with the reason in error,
// when it cannot be written.
int OpenLog(const QString& path, QString& error) {
    // Non-blocking, so that a FIFO or a device in the record's place cannot hold the program.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    // A missing file is created with mode 0644, which the umask may narrow; any other open failure
    // is reported through strerror.
    if (fd < 0) {
        error = Reason(errno);
        return -1;
    }
    struct stat st {};
    // A FIFO, device or directory that opened is closed and rejected here, so nothing is ever
    // written to it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("not a regular file");
        return -1;
    }
    return fd;
}

} // namespace

// Opens the log and closes it at once, leaving an empty log behind when there was none.
bool CanAppendJobRecords(const QString& path, QString& error) {
    const int fd = OpenLog(path, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool AppendJobRecord(const QString& path, const QJsonObject& record, QString& error) {
    // Compact JSON has no newlines of its own, so each record takes exactly one line.
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // Checked before OpenLog, since O_CREAT would make the file exist afterwards; it decides
    // whether the folder needs syncing.
    const bool existed = QFileInfo::exists(path);
    const int fd = OpenLog(path, error);
    if (fd < 0)
        return false;
    struct stat st {};
    ::fstat(fd, &st);
    // A line cut short by a crash before stays as it is; this record starts on a line of its own.
    char last = '\n';
    // pread reads the last byte without moving the append offset; a file ending in '"' from a
    // cut-off line gets a '\n' prepended.
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        line.prepend('\n');
    // The first errno from the write or fsync is kept, and a close error is reported only when
    // nothing failed before it.
    int failure = 0;
    if (!WriteAll(fd, line) || ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        error = Reason(failure);
        return false;
    }
    // Only a newly created file needs its folder entry forced onto the disk.
    if (!existed)
        SyncFolderOf(path);
    return true;
}
