// The frames of the fixed-frame sub-system protocol: FD 31, a body of mostly 16-bit
// little-endian words, a length byte, an XOR checksum, FD 39. The four requests the engine
// sends and the tests of the four replies it accepts.
#pragma once

#include <array>
#include <cstdint>
#include <span>

using TFixedFrameBuf = std::array<uint8_t, 256>;

// The card's five-byte access password. Neither it nor the checksum of its frame holds 0xFD,
// so that frame is the same with or without stuffing.
constexpr std::array<uint8_t, 5> kFixedFramePassword = {0x46, 0x4C, 0x41, 0x53, 0x48};

constexpr int kFixedBlockData = 180;    // data bytes in one block request
constexpr int kFixedWordsPerBlock = 90; // the same, in 16-bit words
constexpr int kMaxFixedFrame = 255;     // the frame length travels as a byte

// XOR of buf[first] .. buf[last].
uint8_t XorChecksum(std::span<const uint8_t> buf, int first, int last);

// Each fills tx from its start (the rest zero) and returns the frame length. Every 0xFD
// between the start and the end pair is followed by a stuffing 0x00: in practice the data of
// a block, and a checksum that happens to be 0xFD.
int BuildFixedDetect(TFixedFrameBuf& tx);
int BuildFixedPassword(TFixedFrameBuf& tx);
// One block: the 180 data bytes as sent (pairs already exchanged) for the block at offset.
// Returns 0, tx cleared, when the stuffed frame would not fit kMaxFixedFrame bytes.
int BuildFixedBlock(TFixedFrameBuf& tx, std::span<const uint8_t, kFixedBlockData> data, uint16_t offset);
// The flash request after blocksSent blocks.
int BuildFixedFlash(TFixedFrameBuf& tx, int blocksSent);

enum class TFixedReply { Version, Password, BlockAck, Flash };

// The length of each reply, without a leading 0xFF.
int FixedReplyLength(TFixedReply kind);
// Tests the reply in rx (count bytes received; one leading 0xFF before the FD 31 is
// tolerated). prevOffset is the offset of the block an acknowledgement must name. For a
// version reply, version receives the card's version byte.
bool FixedReplyOk(TFixedReply kind, const TFixedFrameBuf& rx, int count, int prevOffset, uint8_t& version);
// 1 when rx starts with the tolerated 0xFF before the frame, else 0.
int FixedReplyLead(const TFixedFrameBuf& rx, int count);
