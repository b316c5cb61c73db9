// Hex text as firmware files and the command line write it: '0'-'9' and upper-case 'A'-'F'
// only, everywhere in the program.
#pragma once

#include <cstdint>
#include <string_view>

bool IsHexDigit(char c);
bool IsHexText(std::string_view s);
// Value of validated hex text, most significant digit first. Saturates at UINT64_MAX so that
// an overlong field cannot wrap round into a small, plausible value.
uint64_t HexValue(std::string_view s);
// The byte written as two validated hex digits at s[at], s[at + 1].
uint8_t HexPair(std::string_view s, size_t at);
// The record checks of an Intel HEX line: length, ':' lead, odd length, hex digits, checksum.
bool ValidateRecordLine(std::string_view line);
