// The DS521 processor as the simulator models it: a memory of 21 blocks, the download it runs
// after a connection request, parameter writes, presence probes, uploads and faults on demand.
// Bytes in, bytes out, on a clock the caller supplies, so tests drive it without any device.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/Frames.h"
#include "core/ParamImage.h"

namespace sim {

using Time = std::chrono::microseconds;  // since the simulator started
using Bytes = std::vector<std::uint8_t>;

// Faults on demand. Block numbers are those of the upload order (0..20); -1 is off.
// Every fault strikes once, so that the PC's recovery can then succeed.
struct Faults {
  int corruptBlock = -1;       // send this block with a wrong checksum
  int dropAck = -1;            // lose the acknowledgement of this block; send it again later
  int splitBlock = -1;         // send this block in two parts with a pause between them
  int silentAfterBlocks = -1;  // after this many blocks of a download answer nothing at all
  int rejectUpload = -1;       // answer "resend" to this uploaded block
  int silentAfterUploads = -1;  // after this many accepted blocks of an upload answer nothing at all
  bool noProbeReplies = false;  // never answer a presence probe (not once: always)
  int junkBefore = -1;          // send a 20-byte piece of this block JunkLead before the block
  bool junkAroundBlocks = false;  // junk of every kind before and right after every block (always)
  Time slowConnect{0};          // each connection request starts its download this late
};

// How long before a block the junk of a fault goes out: longer than the PC's 100 ms of silence,
// so that the junk reaches it as a delivery of its own.
inline constexpr Time JunkLead{150'000};
// The junk the processor sends around blocks, in turn.
enum class JunkKind { BlockPiece, RandomBytes, LongBurst, BadReply };
inline constexpr int JunkKinds = 4;
inline constexpr std::size_t BlockPieceSize = 20;
inline constexpr std::size_t LongBurstSize = 2048;
// The junk of `kind` sent around block `number` (whose frame is `block`): the block's first 20
// bytes; 30 to 119 random bytes; 2048 bytes starting FC B0 FF FF FF; a reply with a wrong sum.
Bytes Junk(JunkKind kind, int number, const Bytes& block);

// The block the processor offers again after it lost the acknowledgement, as a processor that
// retries on its own would; the PC stores and counts it a second time.
inline constexpr Time DropAckResendDelay{500'000};
// Pause between the two parts of a split block: longer than the PC's 100 ms of silence, so the
// parts reach it as two deliveries.
inline constexpr Time SplitPause{300'000};
// A frame queued while another is still going out follows it after this gap, so the PC still
// receives every frame as a delivery of its own.
inline constexpr Time FrameGap{150'000};
// Received bytes that have not made up a frame within this time are dropped.
inline constexpr Time StaleInputTimeout{500'000};
// Bytes of a split block's first part.
inline constexpr std::size_t SplitFirstPart = 72;

enum class LogKind { Received, Sent, Discarded };
struct LogEntry {
  Time time{};
  LogKind kind = LogKind::Received;
  Bytes bytes;
};

class Processor {
 public:
  // `memory` is what the processor holds at power-on; `factory` what "System Reset" restores.
  // With `pace` on, bytes leave at `baud` (10 bit times a byte); otherwise all at once.
  Processor(core::ParamImage memory, core::ParamImage factory, Faults faults = {},
            int baud = 57600, bool pace = true);

  // Called once per received frame, sent write (a split block is two) and discarded bytes.
  void SetLog(std::function<void(const LogEntry&)> log) { log_ = std::move(log); }

  // Bytes from the PC, read at `now`; with pacing they count as arriving at the line speed.
  // Times passed to the model never go backwards.
  void Receive(const std::uint8_t* bytes, std::size_t count, Time now);
  // Everything due on the line by `now`, in order.
  Bytes TakeOutput(Time now);
  // When the model next has something to do (a byte to send, a timer); none when idle.
  std::optional<Time> NextWake() const;

  const core::ParamImage& Memory() const { return memory_; }
  // Grows with every change of the memory, so that the caller knows when to save it.
  std::uint64_t Revision() const { return revision_; }
  // Mode that parameter writes of `group` go to: system offsets 23..25, kept in range.
  int Mode(int group) const;
  bool Downloading() const { return offered_ >= 0; }
  int DownloadsCompleted() const { return downloadsCompleted_; }
  // Duration of `count` bytes on the line at the configured speed.
  Time LineTime(std::size_t count) const;

 private:
  struct Segment {
    Time start{};
    Bytes bytes;
    std::size_t sent = 0;  // bytes already taken
  };

  void RunTimers(Time now);
  void Parse(Time now);
  void Discard(std::size_t count, Time now);
  void HandleCommand(const std::uint8_t* frame, Time now);
  void HandleUpload(const std::uint8_t* frame, std::size_t size, Time now);
  void StartDownload(Time now);
  void OfferBlock(Time now);
  void Queue(Bytes bytes, Time now);
  void QueueAfterPause(Bytes bytes, Time pause);
  void Reply(std::uint8_t code, Time now);
  void Store(const core::ParamImage& image);
  Time DueTime(const Segment& s, std::size_t index) const;

  core::ParamImage memory_;
  core::ParamImage factory_;
  Faults faults_;
  int baud_;
  bool pace_;
  std::function<void(const LogEntry&)> log_;

  Bytes input_;
  Time lastInput_{};
  Time inputFreeAt_{};  // when the PC's bytes received so far have all come over the line
  std::deque<Segment> output_;
  Time lineFreeAt_{};  // when the last queued byte has left

  int offered_ = -1;                // block waiting for its acknowledgement, -1 outside a download
  int blocksThisDownload_ = 0;      // block frames sent since the connection request
  bool silent_ = false;             // the silence fault holds until the next connection request
  int uploadsAccepted_ = 0;         // uploaded blocks stored since start or the last connection request
  std::optional<Time> resendAt_;    // the block whose acknowledgement was lost goes out again
  std::deque<Time> slowStarts_;     // downloads the slow connection requests start, in order
  int downloadsCompleted_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace sim
