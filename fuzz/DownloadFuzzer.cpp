// Fuzz target of whole downloads on a noisy line: a processor that answers every request of
// the session's link, its frames put on the line whole, and the script's junk at any point
// between them; the line is cut into deliveries as the serial port cuts it, and answered on
// delivery as the program does. Invariants: no group's count passes its target; every frame of
// the processor reaches the link whole; a download that completes holds exactly the
// processor's 21 blocks; and once the junk stops, a running download completes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "DownloadScript.h"
#include "FuzzCheck.h"
#include "SessionRig.h"
#include "core/Frames.h"
#include "core/Link.h"
#include "core/LinkControl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The processor: one block per acknowledgement, the same block again on a resend request.
// What it sends waits in `outbox` until the script puts it on the line.
class Processor {
 public:
  Processor() {
    for (int g = 0; g < core::GroupCount; ++g)
      for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m)
        for (int o = 0; o < core::ModeBlockSize; ++o)
          memory[core::CellIndex(g, m, o)] = (g * 20011 + m * 1409 + o * 263 + 17) & 0xFFFF;
  }
  void Hear(const Bytes& frame) {
    if (frame.size() != core::CommandFrameSize || frame[2] != 0x00) return;
    if (frame[3] == 0x02 && frame[5] == 1) Offer(offered = 0);
    if (frame[3] != 0x03 || offered < 0) return;
    if (frame[5] == 1 && ++offered < core::BlockTotal) Offer(offered);
    else if (frame[5] == 1) offered = -1;  // the download is done on this side
    else if (frame[5] == 2) Offer(offered);
  }

  core::ParamImage memory;
  std::deque<Bytes> outbox;
  int offered = -1;

 private:
  void Offer(int number) {
    const core::BlockId id = core::UploadBlockId(number);
    const core::BlockFrame f = core::MakeBlockFrame(core::BlockFromDevice, memory, id.group, id.mode);
    outbox.emplace_back(f.begin(), f.end());
  }
};

// The 100 ms pauses a script may make: fewer than a download's give-up, so that only a stall
// of the link could make it fail.
constexpr int MaxScriptPauses = 15;

class Run {
 public:
  // Every cell -1, so that a cell the download did not write shows.
  Run() { image.cells().fill(-1); }

  // False when the script forged a frame: junk that itself checks out as a frame is no noise.
  bool Play(const std::uint8_t* data, std::size_t size) {
    session.Connect();  // the request goes out at once: the short waits pass at once here
    Hear();
    int pauses = 0;
    for (std::size_t at = 0; at < size;) {
      switch (static_cast<fuzz::DownloadOp>(data[at++] % fuzz::DownloadOpCount)) {
        case fuzz::DownloadOp::Junk: {
          if (at + 2 > size) return true;
          std::size_t length = fuzz::DeliveryLength(data[at], data[at + 1]);
          at += 2;
          length = std::min(length, size - at);
          if (!PutOnLine(Bytes(data + at, data + at + length), false)) return false;
          at += length;
          break;
        }
        case fuzz::DownloadOp::Frame:
          if (!SendFrame()) return false;
          break;
        case fuzz::DownloadOp::Pause:
          if (!Pause(++pauses <= MaxScriptPauses)) return false;
          break;
      }
      Check();
    }
    // The junk is over: frames go out as they come, and the download must end well.
    for (int step = 0; step < 400 && download.IsActive(); ++step) {
      if (!(device.outbox.empty() ? Pause(true) : SendFrame())) return false;
      Check();
    }
    if (!Pause(false)) return false;  // what is left on the line goes on
    FUZZ_CHECK(!download.IsActive(), "the download never ended");
    FUZZ_CHECK(rig.observer.notices == std::vector<std::string>{"Connection is successful!"},
               "a download on a noisy line did not complete");
    FUZZ_CHECK(onLine.empty(), "a frame of the processor never reached the link whole");
    FUZZ_CHECK(link.BlockCount == core::FullDownload, "a completed download without every block");
    int written = 0;
    for (int number = 0; number < core::BlockTotal; ++number) {
      const core::BlockId id = core::UploadBlockId(number);
      for (int j = 0; j < core::ModeBlockSize; ++j)
        FUZZ_CHECK(image.Cell(id.group, id.mode, j) == device.memory.Cell(id.group, id.mode, j),
                   "a completed download holds a value the processor did not send");
    }
    for (const std::int32_t cell : image.cells()) written += cell != -1;
    FUZZ_CHECK(written == core::BlockTotal * core::ModeBlockSize, "a cell outside the 21 blocks was written");
    return true;
  }

 private:
  bool SendFrame() {
    if (device.outbox.empty()) return true;
    Bytes frame = std::move(device.outbox.front());
    device.outbox.pop_front();
    return PutOnLine(std::move(frame), true);
  }

  // Bytes onto the line, and what the port hands on at once.
  bool PutOnLine(Bytes bytes, bool processorFrame) {
    if (bytes.empty()) return true;
    line.Append(bytes.data(), bytes.size());
    if (processorFrame) onLine.push_back(std::move(bytes));
    core::ReceiveSplitter::Chunk chunk;
    while (line.Next(chunk))
      if (!Deliver(chunk)) return false;
    return true;
  }

  // 100 ms pass: the line's silence ends what is left, and the download timer ticks.
  bool Pause(bool tick) {
    core::ReceiveSplitter::Chunk chunk;
    while (line.Rest(chunk))
      if (!Deliver(chunk)) return false;
    if (tick) {
      session.DownloadTick();
      Hear();
    }
    return true;
  }

  bool Deliver(const Bytes& chunk) {
    if (!onLine.empty() && chunk == onLine.front()) {
      onLine.pop_front();
    } else {
      for (const Bytes& frame : onLine) FUZZ_CHECK(chunk != frame, "a frame of the processor went on out of turn");
      const std::size_t length = core::FrameLengthAt(chunk.data(), chunk.size());
      if (length != 0 && length <= chunk.size() && core::FrameChecksOut(chunk.data(), length))
        return false;  // the junk made up a frame of its own
    }
    port.Deliver(chunk);
    Hear();
    return true;
  }

  // The processor takes in what the link wrote since it last listened.
  void Hear() {
    while (heard < port.written.size()) device.Hear(port.written[heard++]);
  }

  void Check() { rig.CheckCountsWithinTargets(); }

  fuzz::SessionRig rig{false};
  core::Session& session = rig.session;
  core::ParamImage& image = session.WindowParams().image();
  fuzz::RigPort& port = rig.port;
  core::ManualTimer& download = rig.download;
  core::Link& link = rig.link();
  Processor device;
  core::ReceiveSplitter line;
  std::deque<Bytes> onLine;  // the processor's frames on the line, not yet handed on
  std::size_t heard = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run;
  const bool played = run.Play(data, size);
  // AEC_FUZZ_TRACE=1 tells whether an input was played to the end or made up a frame.
  if (std::getenv("AEC_FUZZ_TRACE") != nullptr) std::fprintf(stderr, played ? "played\n" : "junk made up a frame\n");
  return 0;
}
