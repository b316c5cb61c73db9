#include "image/HexText.h"

#include <array>
#include <limits>

namespace {

// Value of each upper-case hex digit; -1 for every other character.
constexpr std::array<int8_t, 256> MakeDigitTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<int8_t>(c - 'A' + 10);
    return t;
}

constexpr std::array<int8_t, 256> kDigit = MakeDigitTable();

int Digit(char c) { return kDigit[static_cast<uint8_t>(c)]; }

// HexValue's rule for characters outside the digits: code - 55.
int LooseDigit(char c) {
    const int d = Digit(c);
    return d >= 0 ? d : static_cast<uint8_t>(c) - 55;
}

} // namespace

bool IsHexDigit(char c) { return Digit(c) >= 0; }

bool IsHexText(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (Digit(c) < 0)
            return false;
    return true;
}

uint64_t HexValue(std::string_view s) {
    uint64_t value = 0;
    for (char c : s) {
        if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            return std::numeric_limits<uint64_t>::max();
        value = value * 16 + static_cast<uint64_t>(LooseDigit(c));
    }
    return value;
}

uint8_t HexPair(std::string_view s, size_t at) {
    return static_cast<uint8_t>(Digit(s[at]) << 4 | Digit(s[at + 1]));
}

bool ValidateRecordLine(std::string_view line) {
    if (line.size() <= 10 || line[0] != ':' || line.size() % 2 == 0)
        return false;
    // Pairs from the second character on; the last one is the record's checksum.
    unsigned sum = 0;
    for (size_t i = 1; i < line.size(); i += 2) {
        const int high = Digit(line[i]);
        const int low = Digit(line[i + 1]);
        if ((high | low) < 0)
            return false;
        sum += static_cast<unsigned>(high << 4 | low);
    }
    // Adding the stored checksum to the sum of the other bytes gives 0 modulo 256 exactly
    // when it equals 256 - (sum mod 256), or 0 when that sum is 0 modulo 256.
    return sum % 256 == 0;
}
