#include "image/HexText.h"

#include <limits>

namespace {

int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

int PairValue(std::string_view s, size_t at) { return DigitValue(s[at]) * 16 + DigitValue(s[at + 1]); }

} // namespace

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsHexText(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!IsHexDigit(c))
            return false;
    return true;
}

uint64_t HexValue(std::string_view s) {
    uint64_t value = 0;
    for (char c : s) {
        if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            return std::numeric_limits<uint64_t>::max();
        value = value * 16 + static_cast<uint64_t>(DigitValue(c));
    }
    return value;
}

bool ValidateRecordLine(std::string_view line) {
    if (line.size() <= 10 || line[0] != ':' || line.size() % 2 == 0)
        return false;
    if (!IsHexText(line.substr(1)))
        return false;
    const size_t pairs = (line.size() - 3) / 2;
    unsigned sum = 0;
    for (size_t i = 0; i < pairs; ++i)
        sum += static_cast<unsigned>(PairValue(line, 1 + 2 * i));
    const unsigned expected = (256 - sum % 256) % 256;
    return expected == static_cast<unsigned>(PairValue(line, line.size() - 2));
}
