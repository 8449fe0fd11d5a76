// Byte layout of every frame on the serial line, shared by the program and the simulator.
// Frames start with FrameStart and end with the sum of all earlier bytes modulo 256;
// 16-bit fields go high byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ParamImage.h"

namespace core {

inline constexpr std::uint8_t FrameStart = 0xFC;
inline constexpr std::uint8_t CmdWriteValue = 0xA1;
inline constexpr std::uint8_t BlockFromDevice = 0xB0;
inline constexpr std::uint8_t BlockToDevice = 0xB1;
inline constexpr std::uint16_t ConnectAddress = 0x0002;  // value 1 connect, 2 disconnect
inline constexpr std::uint16_t FlowAddress = 0x0003;     // value 1 next, 2 resend, 3 probe

inline constexpr std::size_t CommandFrameSize = 7;
inline constexpr std::size_t BlockDataBytes = 2 * ModeBlockSize;         // 138
inline constexpr std::size_t BlockFrameSize = 5 + BlockDataBytes + 1;    // 144

using CommandFrame = std::array<std::uint8_t, CommandFrameSize>;
using BlockFrame = std::array<std::uint8_t, BlockFrameSize>;

// Reply codes in byte 5 of a reply frame from the processor.
enum ReplyCode : std::uint8_t { ReplyNext = 1, ReplyResend = 2, ReplyPresent = 3 };

std::uint8_t Checksum(const std::uint8_t* bytes, std::size_t count);

// A 16-bit field from a signed value: low byte of (v div 256), then low byte of (v mod 256),
// both truncating toward zero. 0..65535 come out as plain big-endian; -1 gives 00 FF.
std::array<std::uint8_t, 2> Encode16(std::int32_t value);

CommandFrame MakeCommandFrame(std::uint8_t command, std::uint16_t address, std::int32_t value);

// A full block frame of `kind` (BlockFromDevice or BlockToDevice) holding the 69 cells of
// (group, mode) of the image.
BlockFrame MakeBlockFrame(std::uint8_t kind, const ParamImage& image, int group, int mode);

// The 21 blocks in upload order: 0 system, 1..6 music 0..5, 7..12 microphone 0..5,
// 13..20 effect 0..7. Any other number stands for the system block.
struct BlockId {
  int group = 0;
  int mode = 0;
  bool operator==(const BlockId&) const = default;
};
BlockId UploadBlockId(int number);
int UploadBlockNumber(BlockId id);  // inverse for the 21 real blocks, -1 otherwise

// A 7-byte delivery with a right checksum and address 00 03 is a reply; its code is byte 5.
std::optional<std::uint8_t> ReplyCodeOf(const std::uint8_t* bytes, std::size_t count);

// The length of the frame that the received bytes start with, as far as its first bytes tell:
// a block carries its data length in byte 4 (5 header bytes, n data bytes, the checksum),
// anything else starting with FrameStart is a 7-byte command. 0 when the bytes start with no
// frame or its header is still incomplete; the result may exceed `count`.
std::size_t FrameLengthAt(const std::uint8_t* bytes, std::size_t count);

// Whether the `length` bytes are one frame whose last byte is the sum of the others.
bool FrameChecksOut(const std::uint8_t* bytes, std::size_t length);

// The number of the block whose header the bytes start with, when it is a block of a download
// as the processor sends them: start byte, kind B0, one of the 21 blocks, 138 data bytes.
std::optional<int> DownloadBlockNumber(const std::uint8_t* bytes, std::size_t count);

// Cuts the received byte stream into deliveries. A frame goes on as soon as its last byte is
// in; bytes that make no frame wait for the line's silence (or MaxChunk of them). Noise in
// front of a frame that checks out goes on as a delivery of its own, so that it never swallows
// the frame behind it: a stray start byte, a piece of a block, a burst of junk.
class ReceiveSplitter {
 public:
  using Chunk = std::vector<std::uint8_t>;
  static constexpr std::size_t MaxChunk = 2048;

  void Append(const std::uint8_t* bytes, std::size_t count);
  // The next delivery that is due now; false when what is left waits for more bytes or silence.
  bool Next(Chunk& out);
  // The line has fallen silent: what is left goes on (at most MaxChunk bytes).
  bool Rest(Chunk& out);
  bool Empty() const { return bytes_.empty(); }
  void Clear() { bytes_.clear(); }

 private:
  void Take(std::size_t count, Chunk& out);

  std::vector<std::uint8_t> bytes_;
};

}  // namespace core
