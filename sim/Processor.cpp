// The processor model: frame recognition on the received byte stream, the download, writes,
// probes, uploads, the faults and the paced output queue.
#include "sim/Processor.h"

#include <algorithm>
#include <utility>

namespace sim {

using core::BlockFrameSize;
using core::CommandFrameSize;

namespace {
constexpr std::size_t BlockHeaderSize = 5;
}  // namespace

Bytes Junk(JunkKind kind, int number, const Bytes& block) {
  // The same bytes every run: a fixed generator seeded by the block.
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(number * 7919);
  const auto random = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  };
  Bytes junk;
  switch (kind) {
    case JunkKind::BlockPiece:
      junk.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(std::min(BlockPieceSize, block.size())));
      break;
    case JunkKind::RandomBytes:
      junk.resize(30 + static_cast<std::size_t>(number * 37 % 90));
      for (auto& b : junk) b = random();
      break;
    case JunkKind::LongBurst:
      junk = {core::FrameStart, core::BlockFromDevice, 0xFF, 0xFF, 0xFF};
      while (junk.size() < LongBurstSize) junk.push_back(random());
      break;
    case JunkKind::BadReply: {
      const core::CommandFrame reply = core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, core::ReplyNext);
      junk.assign(reply.begin(), reply.end());
      junk.back() = static_cast<std::uint8_t>(junk.back() + 1);
      break;
    }
  }
  return junk;
}

Processor::Processor(core::ParamImage memory, core::ParamImage factory, Faults faults, int baud,
                     bool pace)
    : memory_(std::move(memory)),
      factory_(std::move(factory)),
      faults_(faults),
      baud_(baud > 0 ? baud : 57600),
      pace_(pace) {}

Time Processor::LineTime(std::size_t count) const {
  if (!pace_) return Time{0};
  return Time{static_cast<std::int64_t>(count) * 10'000'000 / baud_};
}

// A byte is handed to the line once its ten bit times have passed, as a UART would have
// finished it then; so the PC cannot answer a frame before its last byte has left.
Time Processor::DueTime(const Segment& s, std::size_t index) const { return s.start + LineTime(index + 1); }

int Processor::Mode(int group) const {
  if (group < core::MusicGroup || group > core::EffectGroup) return 0;
  const std::int32_t cell = memory_[core::CellIndex(core::SystemGroup, 0, 22 + group)];
  return std::clamp<std::int32_t>(cell, 0, core::HighestMode[static_cast<std::size_t>(group)]);
}

void Processor::Receive(const std::uint8_t* bytes, std::size_t count, Time now) {
  RunTimers(now);
  if (count == 0) return;
  // The PC's bytes take their line time too (a pseudo-terminal hands them over at once): a
  // frame is complete, and answered, when its last byte would have come over the cable.
  const Time arrived = std::max(now, inputFreeAt_) + LineTime(count);
  inputFreeAt_ = arrived;
  input_.insert(input_.end(), bytes, bytes + count);
  lastInput_ = arrived;
  Parse(arrived);
}

Bytes Processor::TakeOutput(Time now) {
  RunTimers(now);
  Bytes out;
  while (!output_.empty()) {
    Segment& s = output_.front();
    if (s.sent == 0 && DueTime(s, 0) <= now && log_) log_({s.start, LogKind::Sent, s.bytes});
    while (s.sent < s.bytes.size() && DueTime(s, s.sent) <= now) out.push_back(s.bytes[s.sent++]);
    if (s.sent < s.bytes.size()) break;
    output_.pop_front();
  }
  return out;
}

std::optional<Time> Processor::NextWake() const {
  std::optional<Time> wake;
  auto consider = [&wake](Time t) {
    if (!wake || t < *wake) wake = t;
  };
  if (!output_.empty()) consider(DueTime(output_.front(), output_.front().sent));
  if (resendAt_) consider(*resendAt_);
  if (!slowStarts_.empty()) consider(slowStarts_.front());
  if (!input_.empty()) consider(lastInput_ + StaleInputTimeout);
  return wake;
}

void Processor::RunTimers(Time now) {
  while (!slowStarts_.empty() && slowStarts_.front() <= now) {
    const Time at = slowStarts_.front();
    slowStarts_.pop_front();
    StartDownload(at);
  }
  if (resendAt_ && *resendAt_ <= now) {
    const Time at = *resendAt_;
    resendAt_.reset();
    if (offered_ >= 0 && !silent_) OfferBlock(at);
  }
  if (!input_.empty() && now - lastInput_ >= StaleInputTimeout) Discard(input_.size(), lastInput_ + StaleInputTimeout);
}

void Processor::Discard(std::size_t count, Time now) {
  if (count == 0) return;
  if (log_) log_({now, LogKind::Discarded, Bytes(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count))});
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
}

// Frames are found by their start byte and kind: a block to the device carries its own length,
// anything else is a 7-byte command. A command with a wrong checksum is taken for noise and the
// search goes on from the next byte; a block with a wrong checksum is answered "resend".
void Processor::Parse(Time now) {
  while (!input_.empty()) {
    const auto start = std::find(input_.begin(), input_.end(), core::FrameStart);
    Discard(static_cast<std::size_t>(start - input_.begin()), now);
    if (input_.size() < 2) return;
    if (input_[1] == core::BlockToDevice) {
      if (input_.size() < BlockHeaderSize) return;
      const std::size_t size = BlockHeaderSize + input_[4] + 1;
      if (input_.size() < size) return;
      Bytes frame(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(size));
      input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(size));
      if (log_) log_({now, LogKind::Received, frame});
      HandleUpload(frame.data(), frame.size(), now);
      continue;
    }
    if (input_.size() < CommandFrameSize) return;
    if (core::Checksum(input_.data(), CommandFrameSize - 1) != input_[CommandFrameSize - 1]) {
      Discard(1, now);
      continue;
    }
    Bytes frame(input_.begin(), input_.begin() + CommandFrameSize);
    input_.erase(input_.begin(), input_.begin() + CommandFrameSize);
    if (log_) log_({now, LogKind::Received, frame});
    HandleCommand(frame.data(), now);
  }
}

void Processor::HandleCommand(const std::uint8_t* frame, Time now) {
  const bool connectRequest = frame[1] == core::CmdWriteValue && frame[2] == 0 &&
                              frame[3] == core::ConnectAddress && frame[5] == 1 && frame[4] == 0;
  if (silent_) {
    if (!connectRequest) return;
    silent_ = false;
  }
  if (frame[1] != core::CmdWriteValue) return;  // the processor knows no other command
  const std::uint16_t address = static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
  const std::int32_t value = frame[4] << 8 | frame[5];

  if (address == core::ConnectAddress) {
    // A slow processor answers each request on its own, however many came meanwhile.
    if (value == 1 && faults_.slowConnect > Time{0}) slowStarts_.push_back(now + faults_.slowConnect);
    else if (value == 1) StartDownload(now);
    if (value == 2) {  // disconnect notice: whatever was on offer is withdrawn
      offered_ = -1;
      resendAt_.reset();
      slowStarts_.clear();
    }
    return;
  }
  if (address == core::FlowAddress) {
    switch (value) {
      case 1:  // block stored, next one
        if (offered_ < 0 || resendAt_) return;
        if (offered_ == faults_.dropAck) {
          faults_.dropAck = -1;
          resendAt_ = now + DropAckResendDelay;
          return;
        }
        if (++offered_ < core::BlockTotal) {
          OfferBlock(now);
        } else {
          offered_ = -1;
          ++downloadsCompleted_;
        }
        return;
      case 2:  // resend
        if (offered_ >= 0) {
          resendAt_.reset();
          OfferBlock(now);
        }
        return;
      case 3:
        if (!faults_.noProbeReplies) Reply(core::ReplyPresent, now);
        return;
      default:
        return;
    }
  }

  // A parameter write lands in the current mode of its group; offsets past the block would
  // reach into another mode's cells and are not parameters.
  const int group = address >> 8;
  const int offset = address & 0xFF;
  if (group >= core::GroupCount || offset >= core::ModeBlockSize) return;
  if (address == 0x0008 && value == 1) {  // "System Reset": back to the factory settings
    Store(factory_);
    return;
  }
  std::int32_t& cell = memory_[core::CellIndex(group, Mode(group), offset)];
  if (cell != value) {
    cell = value;
    ++revision_;
  }
}

void Processor::HandleUpload(const std::uint8_t* frame, std::size_t size, Time now) {
  if (uploadsAccepted_ == faults_.silentAfterUploads) {
    faults_.silentAfterUploads = -1;
    silent_ = true;
  }
  if (silent_) return;
  if (core::Checksum(frame, size - 1) != frame[size - 1]) {
    Reply(core::ReplyResend, now);
    return;
  }
  const core::BlockId id{frame[3], frame[2]};
  const int number = core::UploadBlockNumber(id);
  if (number < 0 || frame[4] != core::BlockDataBytes) {
    Reply(core::ReplyResend, now);
    return;
  }
  if (number == faults_.rejectUpload) {
    faults_.rejectUpload = -1;
    Reply(core::ReplyResend, now);
    return;
  }
  core::ParamImage updated = memory_;
  for (int j = 0; j < core::ModeBlockSize; ++j)
    updated[core::CellIndex(id.group, id.mode, j)] = frame[5 + 2 * j] << 8 | frame[6 + 2 * j];
  Store(updated);
  ++uploadsAccepted_;
  Reply(core::ReplyNext, now);
}

void Processor::Store(const core::ParamImage& image) {
  if (image == memory_) return;
  memory_ = image;
  ++revision_;
}

void Processor::StartDownload(Time now) {
  offered_ = 0;
  blocksThisDownload_ = 0;
  uploadsAccepted_ = 0;
  resendAt_.reset();
  OfferBlock(now);
}

void Processor::OfferBlock(Time now) {
  if (blocksThisDownload_ == faults_.silentAfterBlocks) {
    faults_.silentAfterBlocks = -1;
    silent_ = true;
    offered_ = -1;
    resendAt_.reset();
    return;
  }
  ++blocksThisDownload_;
  const core::BlockId id = core::UploadBlockId(offered_);
  const core::BlockFrame frame = core::MakeBlockFrame(core::BlockFromDevice, memory_, id.group, id.mode);
  Bytes bytes(frame.begin(), frame.end());
  if (offered_ == faults_.corruptBlock) {
    faults_.corruptBlock = -1;
    bytes.back() = static_cast<std::uint8_t>(bytes.back() + 1);
  }
  if (offered_ == faults_.junkBefore || faults_.junkAroundBlocks) {
    const int number = offered_;
    const auto kind = [number](int shift) { return static_cast<JunkKind>((number + shift) % JunkKinds); };
    if (number == faults_.junkBefore) faults_.junkBefore = -1;
    Queue(Junk(faults_.junkAroundBlocks ? kind(0) : JunkKind::BlockPiece, number, bytes), now);
    QueueAfterPause(bytes, JunkLead);
    if (faults_.junkAroundBlocks) QueueAfterPause(Junk(kind(2), number, bytes), Time{0});  // right behind it
    return;
  }
  if (offered_ == faults_.splitBlock) {
    faults_.splitBlock = -1;
    Bytes rest(bytes.begin() + SplitFirstPart, bytes.end());
    bytes.resize(SplitFirstPart);
    Queue(std::move(bytes), now);
    QueueAfterPause(std::move(rest), SplitPause);
    return;
  }
  Queue(std::move(bytes), now);
}

void Processor::Reply(std::uint8_t code, Time now) {
  const core::CommandFrame frame = core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, code);
  Queue(Bytes(frame.begin(), frame.end()), now);
}

void Processor::Queue(Bytes bytes, Time now) {
  const Time start = lineFreeAt_ > now ? lineFreeAt_ + FrameGap : now;
  lineFreeAt_ = start + LineTime(bytes.size());
  output_.push_back({start, std::move(bytes)});
}

void Processor::QueueAfterPause(Bytes bytes, Time pause) {
  const Time start = lineFreeAt_ + pause;
  lineFreeAt_ = start + LineTime(bytes.size());
  output_.push_back({start, std::move(bytes)});
}

}  // namespace sim
