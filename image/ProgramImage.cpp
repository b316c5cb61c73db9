/*
 * Holds a byte image of kImageSize bytes, erased to 0xFF, loads it from Intel HEX text or raw
 * binary, and classifies it by where its used pages lie. A load resets status and the record flags
 * and ends in lsOk or a failure status. ClassifyLayout must follow a successful load: it sets
 * layout, range, blockCopy and the ID code addresses, which CountUsedPages, ReadImageIdCode and
 * the product block decoding all read.
 */
#include "image/ProgramImage.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <QFile>
#include <QFileInfo>

#include "image/HexText.h"

namespace {

constexpr int kScanFirstPage = 0x0C000;
constexpr int kScanLastPage = 0xFFF00;
constexpr int kMaxAddress = 0xFFFFF;
constexpr int kMaxExtendedBase = 0xF0000;

// Only a regular file can be read as firmware: a directory, a device or a pipe is treated
// like a missing file, so nothing can hang or exhaust memory on it.
bool OpenRegularFile(QFile& file) {
    const QFileInfo info(file.fileName());
    return info.exists() && info.isFile() && file.open(QIODevice::ReadOnly);
}

// Splits text into lines at CR LF, LF or a lone CR; a final line end adds no empty line.
template <typename Fn> bool ForEachLine(std::string_view text, Fn&& fn) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = lf ? lf : end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        const char* lineEnd = cr ? cr : stop;
        if (!fn(std::string_view(p, static_cast<size_t>(lineEnd - p))))
            return false;
        p = lineEnd + 1;
        // After a CR, an LF that follows at once is stepped over, so CR LF ends one line, not two.
        if (cr && p == lf)
            ++p;
    }
    return true;
}

struct LayoutRow {
    int32_t top;
    int32_t vectorPage;
    int32_t blockOffset;
};

LayoutRow RowOf(MemoryLayout layout) {
    switch (layout) {
    case mlFlash16K:
        return {0x0FFFF, 0x0FF00, 0};
    case mlSubSystem:
        return {0x8F7FD, 0x8FF00, 0x40};
    case mlFlash256K:
    case mlFlash512K:
    case mlFlash384K:
        break;
    }
    return {0xFFFFF, 0xFFF00, 0};
}

} // namespace

const char* MemoryLayoutName(MemoryLayout layout) {
    static const char* const names[] = {"mlFlash256K", "mlFlash16K", "mlFlash512K", "mlFlash384K",
                                        "mlSubSystem"};
    // The names array must follow the enum's order; a value past mlSubSystem gives "?".
    return layout <= mlSubSystem ? names[layout] : "?";
}

ProgramImage::ProgramImage() : bytes(kImageSize, 0xFF) {}

void ProgramImage::ClearImage() { std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF}); }

TLoadResult ProgramImage::LoadHexFile() {
    status = lsNotLoaded;
    eofSeen = false;
    nonZeroSegmentRecord = false;
    QFile file(fileName);
    if (!OpenRegularFile(file))
        return {status, {}};
    // Mapping keeps a large file off the heap; an empty file cannot be mapped and has no lines.
    const qint64 size = file.size();
    // The mapping, or the fallback copy, lives as long as file and fallback, which both outlast
    // the LoadHexText call below.
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    QByteArray fallback;
    if (size > 0 && !data) {
        fallback = file.readAll();
        data = reinterpret_cast<const uchar*>(fallback.constData());
    }
    return LoadHexText(
        std::string_view(reinterpret_cast<const char*>(data), data ? static_cast<size_t>(size) : 0));
}

TLoadResult ProgramImage::LoadHexText(std::string_view text) {
    TLoadMessages messages;
    status = lsNotLoaded;
    eofSeen = false;
    nonZeroSegmentRecord = false;
    // Every HEX load starts from an erased image and base 0, so bytes from an earlier load never
    // survive.
    ClearImage();
    extendedBase = 0;
    const bool complete = ForEachLine(text, [&](std::string_view line) {
        // A line that fails these checks stops the load with status still lsNotLoaded.
        if (!ValidateRecordLine(line)) {
            messages.append({TLoadMessageKind::Error, QStringLiteral("Invalid file record identifier")});
            return false;
        }
        const size_t count = HexPair(line, 1);
        const int32_t offset = HexPair(line, 3) << 8 | HexPair(line, 5);
        const uint8_t type = HexPair(line, 7);
        // A record is ':', count, four offset digits, type, 2 x count data digits and the checksum
        // pair, so count 0x10 needs 11 + 32 = 43 characters.
        if (count * 2 + 11 != line.size()) {
            messages.append({TLoadMessageKind::PlainBox, QStringLiteral("Invalid file record identifier")});
            status = lsBadRecord;
            return false;
        }
        const std::string_view data = line.substr(9, count * 2);
        switch (type) {
        case 0: {
            int32_t address = extendedBase + offset;
            for (size_t i = 0; i < count; ++i, ++address) {
                // Each byte is checked on its own. A record that starts at 0xFFFF8 with 16 bytes
                // fails at its ninth byte, 0x100000, after the first eight are written.
                if (address > kMaxAddress) {
                    messages.append(
                        {TLoadMessageKind::Error, QStringLiteral("Invlaid file record identifier")});
                    status = lsBadRecord;
                    return false;
                }
                bytes[static_cast<size_t>(address)] = HexPair(data, 2 * i);
            }
            break;
        }
        case 1:
            eofSeen = true;
            break;
        case 2:
            // A segment record only raises a flag; it never moves where data lands.
            if (HexValue(data) != 0)
                nonZeroSegmentRecord = true;
            break;
        case 4: {
            const uint64_t upper = HexValue(data);
            // Upper words 0 to 0xF are accepted: 0x000F sets the base to 0xF0000, while 0x0010
            // fails with lsBadAddress.
            if (upper > (kMaxExtendedBase >> 16)) {
                messages.append({TLoadMessageKind::Error, QStringLiteral("Extended address out of range")});
                status = lsBadAddress;
                return false;
            }
            extendedBase = static_cast<int32_t>(upper << 16);
            break;
        }
        default:
            break;
        }
        return true;
    });
    if (complete) {
        // An EOF record does not end the reading, so records after it still load; lsOk needs every
        // line accepted and an EOF seen.
        if (eofSeen) {
            status = lsOk;
        } else {
            status = lsNoEof;
            messages.append({TLoadMessageKind::Error, QStringLiteral("No EOF record found")});
        }
    }
    return {status, messages};
}

TLoadResult ProgramImage::LoadBinaryFile() {
    status = lsNotLoaded;
    eofSeen = false;
    nonZeroSegmentRecord = false;
    QFile file(fileName);
    if (!OpenRegularFile(file))
        return {status, {}};
    const QByteArray data = file.read(kBinaryLoadLimit);
    return LoadBinaryData(std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

TLoadResult ProgramImage::LoadBinaryData(std::string_view data) {
    nonZeroSegmentRecord = false;
    ClearImage();
    // Raw data always loads at kBinaryLoadAddress, and anything past kBinaryLoadLimit is dropped.
    // It counts as complete, so it never ends in lsNoEof.
    if (!data.empty())
        std::memcpy(bytes.data() + kBinaryLoadAddress, data.data(), std::min<size_t>(data.size(), kBinaryLoadLimit));
    eofSeen = true;
    status = lsOk;
    return {status, {}};
}

bool ProgramImage::IsPageUsed(int address) const {
    const uint8_t* page = bytes.data() + address;
    const int length = std::min(kPageSize, kImageSize - address);
    return std::any_of(page, page + length, [](uint8_t b) { return b != 0xFF; });
}

bool ProgramImage::FirstUsedPage(int& address) const {
    // Only pages from 0x0C000 to 0xFFF00 are scanned, so bytes below 0x0C000 never make a first or
    // last used page.
    for (int a = kScanFirstPage; a <= kScanLastPage; a += kPageSize)
        if (IsPageUsed(a)) {
            address = a;
            return true;
        }
    return false;
}

bool ProgramImage::LastUsedPage(int& address) const {
    for (int a = kScanLastPage; a >= kScanFirstPage; a -= kPageSize)
        if (IsPageUsed(a)) {
            address = a;
            return true;
        }
    return false;
}

int ProgramImage::CountUsedPages() const {
    int count = 0;
    // Counts from the first used page up to the layout's top, so it relies on range as
    // ClassifyLayout last set it.
    for (int a = range.start; a < range.top; a += kPageSize)
        if (IsPageUsed(a))
            ++count;
    return count;
}

bool ProgramImage::ClassifyLayout() {
    int low = 0;
    int high = 0;
    if (!FirstUsedPage(low) || !LastUsedPage(high))
        return false;
    const auto within = [&](int first, int last) { return low >= first && high <= last; };
    // The order matters: 0xC0000-0xFFFFF lies inside the 384K window, so the narrower test comes
    // first. Example: low 0xA0000 with high 0xFFF00 gives mlFlash384K, and low 0x80000 with high
    // 0x8F000 gives mlSubSystem.
    if (within(0x0C000, 0x0FFFF))
        layout = mlFlash16K;
    else if (within(0xC0000, 0xFFFFF))
        layout = mlFlash256K;
    else if (within(0xA0000, 0xFFFFF))
        layout = mlFlash384K;
    else if (low >= 0x80000 && high <= 0x8FF00)
        layout = mlSubSystem;
    else if (low >= 0x80000)
        layout = mlFlash512K;
    else
        return false;

    const LayoutRow row = RowOf(layout);
    range.start = low;
    range.top = row.top;
    // The block sits at the first used page plus the row's offset. The file checksum sits at its
    // bytes 2 to 5, where Decode reads it.
    range.blockAddress = low + row.blockOffset;
    range.checksumAddress = range.blockAddress + 2;
    for (int i = 0; i < kIdCodeLength; ++i)
        range.idCodeAddresses[i] = row.vectorPage + kIdCodeOffsets[i];
    // blockCopy is the whole first used page, so for mlSubSystem the block lies 0x40 into it,
    // where DecodeProductInfo looks.
    std::copy_n(bytes.begin() + low, kPageSize, blockCopy.begin());
    return true;
}

TIdCode ProgramImage::ReadImageIdCode() const {
    TIdCode code{};
    for (int i = 0; i < kIdCodeLength; ++i)
        code[i] = bytes[static_cast<size_t>(range.idCodeAddresses[i])];
    return code;
}
