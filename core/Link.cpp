// Writing frames to the processor and taking its deliveries apart.
#include "core/Link.h"

#include <algorithm>
#include <cstring>

namespace core {

BlockResult ParseBlock(ParamImage& image, BlockCounts& counts, const ReceiveBuffer& buffer,
                       std::size_t count) {
  if (buffer[0] != FrameStart || buffer[1] != BlockFromDevice) return BlockResult::NotABlock;

  const unsigned mode = buffer[2];
  const unsigned group = buffer[3];
  const unsigned n = buffer[4];
  if (mode > 8 || group > 4 || count < n || count < 50) return BlockResult::BadHeader;
  // A block must stay inside its own row: one that ran past column 600 would overwrite the
  // first cells of the next group.
  const unsigned values = n / 2;
  if (mode * ModeBlockSize + values > static_cast<unsigned>(GroupRowSize)) return BlockResult::BadHeader;

  // A short delivery's tail is read from what the buffer held before; 5 + n < buffer size.
  if (Checksum(buffer.data(), 5 + n) != buffer[5 + n]) return BlockResult::BadChecksum;

  for (unsigned j = 0; j < values; ++j) {
    const int flat = CellIndex(static_cast<int>(group), static_cast<int>(mode), static_cast<int>(j));
    image[flat] = buffer[5 + 2 * j] * 256 + buffer[6 + 2 * j];
  }
  if (group < GroupCount) ++counts[group];
  return BlockResult::Stored;
}

namespace {

// Which result the answer goes by when two deliveries come before it.
int Rank(BlockResult result) {
  switch (result) {
    case BlockResult::Stored: return 4;
    case BlockResult::Repeated: return 3;
    case BlockResult::BadChecksum: return 2;
    case BlockResult::Cut: return 1;
    default: return 0;
  }
}

}  // namespace

Link::Link(ParamImage& image, ISerialPort& port, ITimer& presenceProbe)
    : image_(image), port_(port), presenceProbe_(presenceProbe) {}

void Link::Write(const std::uint8_t* bytes, std::size_t count) {
  lastWrittenLength_ = std::min(count, lastWritten_.size());
  std::copy_n(bytes, lastWrittenLength_, lastWritten_.begin());
  port_.WriteBytes(bytes, count);  // fire and forget: a closed port loses it
}

bool Link::IsEcho(const std::uint8_t* bytes, std::size_t count) const {
  return count == lastWrittenLength_ && std::equal(bytes, bytes + count, lastWritten_.begin());
}

void Link::SendCommand(std::uint8_t command, std::uint16_t address, std::int32_t value) {
  const CommandFrame frame = MakeCommandFrame(command, address, value);
  Write(frame.data(), frame.size());
  if (address == ConnectAddress) ClearBlockCounts();
}

void Link::ClearBlockCounts() {
  BlockCount.fill(0);
  BlockStored.fill(false);
}

void Link::SendBlock(std::uint8_t mode, std::uint8_t group) {
  presenceProbe_.Stop();
  const BlockFrame frame = MakeBlockFrame(BlockToDevice, image_, group, mode);
  Write(frame.data(), frame.size());
}

void Link::SendUploadBlock(int number) {
  UploadReply = 0;
  ProbeMisses = 0;
  const BlockId id = UploadBlockId(number);
  SendBlock(static_cast<std::uint8_t>(id.mode), static_cast<std::uint8_t>(id.group));
}

void Link::ReceiveData(const std::uint8_t* buffer, std::uint16_t length) {
  LastDeliveryLength = length;
  if (length == 0 || buffer == nullptr) return;

  // No frame is longer than 261 bytes; the rest of an over-long delivery is dropped.
  const std::size_t kept = std::min<std::size_t>(length, Buffer.size());
  std::memcpy(Buffer.data(), buffer, kept);

  // Our own frame coming back is no answer: the port check must not stop at a loop-back plug.
  // Replies are still taken from it, as the processor's answer to a probe reads like the probe.
  const bool echo = IsEcho(Buffer.data(), kept);
  if (echo) EchoSeen = true;

  if (length == CommandFrameSize) {
    FrameSeen = FrameSeen || !echo;
    std::copy_n(Buffer.begin(), CommandFrameSize, LastShortDelivery.begin());
    if (const auto code = ReplyCodeOf(Buffer.data(), CommandFrameSize)) {
      if (*code == ReplyNext) UploadReply = 1;
      else if (*code == ReplyResend) UploadReply = 2;
      else if (*code == ReplyPresent) PresenceAnswer = true;
    }
    return;
  }

  if (Buffer[0] != FrameStart) return;
  FrameSeen = FrameSeen || !echo;
  const std::optional<int> number = DownloadBlockNumber(Buffer.data(), kept);
  if (!number) return;  // a stray piece, a spare group or mode: not the processor's answer
  const auto slot = static_cast<std::size_t>(*number);
  BlockResult result = BlockResult::Repeated;
  if (BlockStored[slot]) {
    if (kept < BlockFrameSize || !FrameChecksOut(Buffer.data(), BlockFrameSize)) return;  // a bad copy of a stored block
  } else if (kept < BlockFrameSize) {
    result = BlockResult::Cut;
  } else {
    result = ParseBlock(image_, BlockCount, Buffer, length);
    BlockStored[slot] = result == BlockResult::Stored;
  }
  // The processor waits for each answer, so one result is pending at most; noise arriving
  // before the tick answers must not hide a stored block behind a lesser result.
  if (Rank(result) > Rank(LastBlockResult)) LastBlockResult = result;
}

}  // namespace core
