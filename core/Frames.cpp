// Building and recognising the frames of the serial protocol.
#include "core/Frames.h"

#include <algorithm>

namespace core {

std::uint8_t Checksum(const std::uint8_t* bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

std::array<std::uint8_t, 2> Encode16(std::int32_t value) {
  // C++ division truncates toward zero and % takes the dividend's sign, as the wire expects.
  const std::int32_t high = value / 256;
  const std::int32_t low = value % 256;
  return {static_cast<std::uint8_t>(high & 0xFF), static_cast<std::uint8_t>(low & 0xFF)};
}

CommandFrame MakeCommandFrame(std::uint8_t command, std::uint16_t address, std::int32_t value) {
  CommandFrame f{};
  f[0] = FrameStart;
  f[1] = command;
  f[2] = static_cast<std::uint8_t>(address >> 8);
  f[3] = static_cast<std::uint8_t>(address & 0xFF);
  const auto v = Encode16(value);
  f[4] = v[0];
  f[5] = v[1];
  f[6] = Checksum(f.data(), 6);
  return f;
}

BlockFrame MakeBlockFrame(std::uint8_t kind, const ParamImage& image, int group, int mode) {
  BlockFrame f{};
  f[0] = FrameStart;
  f[1] = kind;
  f[2] = static_cast<std::uint8_t>(mode);
  f[3] = static_cast<std::uint8_t>(group);
  f[4] = static_cast<std::uint8_t>(BlockDataBytes);
  for (int j = 0; j < ModeBlockSize; ++j) {
    const int flat = CellIndex(group, mode, j);
    const auto v = Encode16(ParamImage::Contains(flat) ? image[flat] : 0);
    f[5 + 2 * j] = v[0];
    f[6 + 2 * j] = v[1];
  }
  f[BlockFrameSize - 1] = Checksum(f.data(), BlockFrameSize - 1);
  return f;
}

BlockId UploadBlockId(int number) {
  if (number >= 1 && number <= 6) return {MusicGroup, number - 1};
  if (number >= 7 && number <= 12) return {MicGroup, number - 7};
  if (number >= 13 && number <= 20) return {EffectGroup, number - 13};
  return {SystemGroup, 0};
}

int UploadBlockNumber(BlockId id) {
  if (id.group < 0 || id.group >= GroupCount || id.mode < 0 || id.mode > HighestMode[id.group])
    return -1;
  static constexpr int first[GroupCount] = {0, 1, 7, 13};
  return first[id.group] + id.mode;
}

std::optional<std::uint8_t> ReplyCodeOf(const std::uint8_t* bytes, std::size_t count) {
  if (count != CommandFrameSize) return std::nullopt;
  if (Checksum(bytes, 6) != bytes[6] || bytes[2] != 0x00 || bytes[3] != 0x03) return std::nullopt;
  return bytes[5];
}

std::size_t FrameLengthAt(const std::uint8_t* bytes, std::size_t count) {
  if (count < 2 || bytes[0] != FrameStart) return 0;
  if (bytes[1] == BlockFromDevice || bytes[1] == BlockToDevice) return count < 5 ? 0 : 5 + std::size_t{bytes[4]} + 1;
  return CommandFrameSize;
}

}  // namespace core

namespace core {

bool FrameChecksOut(const std::uint8_t* bytes, std::size_t length) {
  return length >= 2 && Checksum(bytes, length - 1) == bytes[length - 1];
}

std::optional<int> DownloadBlockNumber(const std::uint8_t* bytes, std::size_t count) {
  if (count < 5 || bytes[0] != FrameStart || bytes[1] != BlockFromDevice || bytes[4] != BlockDataBytes)
    return std::nullopt;
  const int number = UploadBlockNumber({bytes[3], bytes[2]});
  if (number < 0) return std::nullopt;
  return number;
}

namespace {

// A frame to keep apart from what surrounds it: one that checks out, or a whole block of a
// download with a wrong sum, which the link asks for again.
bool KeptApart(const std::uint8_t* bytes, std::size_t length) {
  return FrameChecksOut(bytes, length) || (length == BlockFrameSize && DownloadBlockNumber(bytes, length));
}

// The first start byte at or after `from` that begins a complete frame kept apart; 0 for none.
std::size_t FrameAfter(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  for (std::size_t at = from; at < size; ++at) {
    if (bytes[at] != FrameStart) continue;
    const std::size_t length = FrameLengthAt(bytes + at, size - at);
    if (length != 0 && length <= size - at && KeptApart(bytes + at, length)) return at;
  }
  return 0;
}

// Whether a start byte in [from, to) begins a frame that is still coming in.
bool FrameStillComingIn(const std::uint8_t* bytes, std::size_t size, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at) {
    if (bytes[at] != FrameStart) continue;
    const std::size_t length = FrameLengthAt(bytes + at, size - at);
    if (length == 0 || length > size - at) return true;
  }
  return false;
}

}  // namespace

void ReceiveSplitter::Append(const std::uint8_t* bytes, std::size_t count) {
  bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void ReceiveSplitter::Take(std::size_t count, Chunk& out) {
  out.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
}

bool ReceiveSplitter::Next(Chunk& out) {
  const std::size_t size = bytes_.size();
  if (size == 0) return false;
  const std::uint8_t* b = bytes_.data();
  const std::size_t length = b[0] == FrameStart ? FrameLengthAt(b, size) : 0;
  const bool complete = length != 0 && length <= size;
  std::size_t cut = 0;
  if (complete && FrameChecksOut(b, length)) {
    cut = length;
  } else if (const std::size_t frame = FrameAfter(b, size, 1); frame != 0) {
    cut = frame;  // what stands in front of a frame is noise
  } else if (complete && !FrameStillComingIn(b, size, 1, length)) {
    cut = length;  // a damaged frame: no good one can start inside it any more
  } else if (size >= MaxChunk) {
    cut = MaxChunk;
  }
  if (cut == 0) return false;
  Take(cut, out);
  return true;
}

bool ReceiveSplitter::Rest(Chunk& out) {
  if (bytes_.empty()) return false;
  Take(std::min(bytes_.size(), MaxChunk), out);
  return true;
}

}  // namespace core
