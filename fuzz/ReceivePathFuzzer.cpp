// Fuzz target of the receive path: arbitrary deliveries fed to the receive handler with the
// download, upload and probe ticks interleaved, checked against a small model of the receive
// rules. Invariants: cells outside rows 0..3 never change; a row changes only through the
// first whole copy of one of the 21 blocks since the counts were cleared, which writes exactly
// its data cells; BlockCount grows only by one per such block and never passes its target; the
// ticks write only the frames the protocol allows for the state they find.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "LinkRig.h"
#include "ReceiveScript.h"
#include "core/Link.h"
#include "core/LinkControl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int WrittenRows = 4;  // only the 21 blocks of groups 0..3 are stored

using Rig = fuzz::LinkRig;

bool SameCells(const core::ParamImage& a, const core::ParamImage& b) {
  return std::memcmp(a.cells().data(), b.cells().data(), sizeof(core::ParamImage::Cells)) == 0;
}

// --- The rules, written out plainly ------------------------------------------------------

std::uint8_t Sum(const std::uint8_t* b, std::size_t n) {
  unsigned s = 0;
  for (std::size_t i = 0; i < n; ++i) s += b[i];
  return static_cast<std::uint8_t>(s % 256);
}

Bytes Command(std::uint8_t addrLow, std::uint8_t value) {
  Bytes f{0xFC, 0xA1, 0x00, addrLow, 0x00, value};
  f.push_back(Sum(f.data(), f.size()));
  return f;
}

// Upload order: 0 system, 1..6 music 0..5, 7..12 microphone 0..5, 13..20 effect 0..7.
void BlockOfNumber(int number, int& group, int& mode) {
  if (number >= 1 && number <= 6) { group = 1; mode = number - 1; }
  else if (number >= 7 && number <= 12) { group = 2; mode = number - 7; }
  else if (number >= 13 && number <= 20) { group = 3; mode = number - 13; }
  else { group = 0; mode = 0; }
}

Bytes UploadFrame(const core::ParamImage& image, int number) {
  int group = 0, mode = 0;
  BlockOfNumber(number, group, mode);
  Bytes f{0xFC, 0xB1, static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(group), 138};
  for (int j = 0; j < 69; ++j) {
    const std::int32_t v = image[group * 601 + mode * 69 + j];
    f.push_back(static_cast<std::uint8_t>((v / 256) & 0xFF));  // both truncate toward zero
    f.push_back(static_cast<std::uint8_t>((v % 256) & 0xFF));
  }
  f.push_back(Sum(f.data(), f.size()));
  return f;
}

// What one delivery must do, worked out from the state before it.
struct ModelLink {
  std::array<std::uint8_t, 1001> buffer{};
  std::array<bool, 21> stored{};  // blocks stored since the counts were cleared
  int result = 0;                 // the pending block result
  // The download tick's own state: the awaited block asked for again, ticks a cut block waited.
  bool resendAsked = false;
  int cutTicks = -1;
};

struct Expected {
  bool stored = false;
  int group = -1;
  int result = -1;  // block result the delivery leaves, -1 when it leaves the old one
};

// A result the tick has not answered yet gives way only to a weightier one.
int Weight(int result) {
  switch (result) {
    case 1: return 4;  // stored
    case 5: return 3;  // a block already stored, again
    case 4: return 2;  // wrong sum
    case 6: return 1;  // cut short
    default: return 0;
  }
}

Expected Receive(ModelLink& model, const std::uint8_t* data, std::size_t length) {
  Expected e;
  const std::size_t kept = std::min(length, model.buffer.size());
  std::copy_n(data, kept, model.buffer.begin());
  const auto& b = model.buffer;
  if (length == 7 || kept < 5 || b[0] != 0xFC || b[1] != 0xB0 || b[4] != 138) return e;
  const int mode = b[2], group = b[3];
  static constexpr int highest[4] = {0, 5, 5, 7}, first[4] = {0, 1, 7, 13};
  if (group > 3 || mode > highest[group]) return e;
  const int number = first[group] + mode;
  const bool whole = kept >= 144;
  const bool sumRight = whole && Sum(b.data(), 143) == b[143];
  int result = 0;
  if (model.stored[static_cast<std::size_t>(number)]) {
    if (!sumRight) return e;
    result = 5;
  } else if (!whole) {
    result = 6;
  } else if (!sumRight) {
    result = 4;
  } else {
    result = 1;
    e.stored = true;
    e.group = group;
    model.stored[static_cast<std::size_t>(number)] = true;
  }
  if (Weight(result) > Weight(model.result)) model.result = result;
  e.result = model.result;
  return e;
}

// AEC_FUZZ_TRACE=1 prints the state after every operation, for reading a crash input.
const bool Trace = std::getenv("AEC_FUZZ_TRACE") != nullptr;

void Play(const std::uint8_t* data, std::size_t size) {
  Rig rig;
  for (int i = 0; i < core::CellCount; ++i) rig.image[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 0x9E3779B1u);
  const core::ParamImage initial = rig.image;
  core::ParamImage want = rig.image;  // the image as the rules say it must be
  (void)rig.port.OpenPort();
  rig.port.SetOnReceiveData([&rig](const std::uint8_t* b, std::uint16_t n) { rig.link.ReceiveData(b, n); });
  ModelLink model;

  std::size_t at = 0;
  while (at < size) {
    const auto op = static_cast<fuzz::ReceiveOp>(data[at++] % fuzz::ReceiveOpCount);
    const core::BlockCounts countsBefore = rig.link.BlockCount;
    const auto resultBefore = static_cast<int>(rig.link.LastBlockResult);
    const int replyBefore = rig.link.UploadReply;
    const bool presenceBefore = rig.link.PresenceAnswer;
    const bool seenBefore = rig.link.FrameSeen;
    const int indexBefore = rig.control.UploadBlockIndex;
    const std::size_t writtenBefore = rig.port.written.size();
    FUZZ_CHECK(rig.port.IsOpen(), "the port closed itself");

    Bytes allowed;             // the one frame the operation may write, if any
    bool mayWrite = false;

    switch (op) {
      case fuzz::ReceiveOp::Deliver: {
        if (at + 2 > size) return;
        std::size_t length = fuzz::DeliveryLength(data[at], data[at + 1]);
        at += 2;
        length = std::min(length, size - at);
        if (length == 0) return;
        const Bytes delivery(data + at, data + at + length);
        at += length;
        model.result = resultBefore;
        const Expected e = Receive(model, delivery.data(), delivery.size());
        rig.port.Deliver(delivery);

        FUZZ_CHECK(std::equal(model.buffer.begin(), model.buffer.end(), rig.link.Buffer.begin()),
                   "receive buffer differs from the delivery laid over the old contents");
        const auto& b = model.buffer;
        const bool reply = length == 7 && Sum(b.data(), 6) == b[6] && b[2] == 0 && b[3] == 3;
        const int wantReply = reply && (b[5] == 1 || b[5] == 2) ? b[5] : replyBefore;
        FUZZ_CHECK(rig.link.UploadReply == wantReply, "upload reply mark");
        FUZZ_CHECK(rig.link.PresenceAnswer == (presenceBefore || (reply && b[5] == 3)), "presence mark");
        // Our own last frame coming back (a loop-back plug) is no frame from the processor.
        const bool echo = !rig.port.written.empty() && rig.port.written.back() == delivery;
        FUZZ_CHECK(rig.link.FrameSeen == (seenBefore || ((length == 7 || b[0] == 0xFC) && !echo)), "frame seen mark");
        FUZZ_CHECK(static_cast<int>(rig.link.LastBlockResult) == (e.result < 0 ? resultBefore : e.result),
                   "block result");

        core::BlockCounts wantCounts = countsBefore;
        if (e.stored) {
          const int mode = b[2], n = b[4];
          for (int j = 0; j < n / 2; ++j) {
            // Exactly: a block writes only inside its own group's row.
            FUZZ_CHECK(mode * 69 + j < 601, "a stored block reaches past its group's row");
            want[e.group * 601 + mode * 69 + j] = b[5 + 2 * j] * 256 + b[6 + 2 * j];
          }
          ++wantCounts[static_cast<std::size_t>(e.group)];
        }
        FUZZ_CHECK(rig.link.BlockCount == wantCounts, "BlockCount moved other than by one stored block");
        rig.CheckCountsWithinTargets();
        FUZZ_CHECK(rig.port.written.size() == writtenBefore, "a delivery wrote a frame");
        break;
      }
      case fuzz::ReceiveOp::DownloadTick: {
        if (!rig.download.IsActive()) continue;
        // Stored or again: acknowledged; a wrong sum: asked for again once per awaited block;
        // cut short: asked for again on the fifth tick unless the whole block came.
        const auto askAgain = [&] {
          model.cutTicks = -1;
          if (!model.resendAsked) allowed = Command(0x03, 2);
          model.resendAsked = true;
        };
        if (resultBefore == 1 || resultBefore == 5) {
          allowed = Command(0x03, 1);
          model.cutTicks = -1;
          if (resultBefore == 1) model.resendAsked = false;
        } else if (resultBefore == 4) {
          askAgain();
        } else if (resultBefore == 6 && model.cutTicks < 0) {
          model.cutTicks = 0;
        }
        if (model.cutTicks >= 0 && ++model.cutTicks >= core::CutBlockWaitTicks) askAgain();
        mayWrite = !allowed.empty();
        rig.control.DownloadTick();
        FUZZ_CHECK(rig.link.LastBlockResult == core::BlockResult::None, "download tick left a block result");
        break;
      }
      case fuzz::ReceiveOp::UploadTick: {
        if (!rig.upload.IsActive()) continue;
        int number = -1;
        if (replyBefore == 1 && indexBefore + 1 < 21) number = indexBefore + 1;
        else if (replyBefore == 2) number = indexBefore;
        if (number >= 0) {
          allowed = UploadFrame(rig.image, number);
          mayWrite = true;
        }
        rig.control.UploadTick();
        FUZZ_CHECK(rig.control.UploadBlockIndex >= 0 && rig.control.UploadBlockIndex <= 20, "upload index");
        if (number >= 0) FUZZ_CHECK(rig.link.UploadReply == 0, "a sent block left the old reply");
        break;
      }
      case fuzz::ReceiveOp::StartUpload:
        allowed = UploadFrame(rig.image, 0);
        mayWrite = true;
        rig.control.StartUpload();
        FUZZ_CHECK(rig.upload.IsActive() && !rig.probe.IsActive(), "upload start timers");
        FUZZ_CHECK(rig.link.UploadReply == 0 && rig.control.UploadBlockIndex == 0, "upload start state");
        break;
      case fuzz::ReceiveOp::Connect:
        allowed = Command(0x02, 1);
        mayWrite = true;
        rig.control.ConnectAction();
        model.resendAsked = false;
        model.cutTicks = -1;
        FUZZ_CHECK(rig.download.IsActive(), "connect starts the download");
        break;
      case fuzz::ReceiveOp::ProbeTick:
        if (!rig.probe.IsActive()) continue;
        allowed = Command(0x03, 3);
        mayWrite = presenceBefore || rig.link.ProbeMisses + 1 < core::ProbeMissLimit;
        if (!mayWrite) allowed.clear();
        rig.control.PresenceProbeTick();
        break;
    }

    if (op != fuzz::ReceiveOp::Deliver) {
      const std::size_t wrote = rig.port.written.size() - writtenBefore;
      FUZZ_CHECK(wrote == (mayWrite ? 1u : 0u), "a tick wrote another number of frames than it may");
      if (wrote == 1) FUZZ_CHECK(rig.port.written.back() == allowed, "a tick wrote a frame the protocol does not allow here");
      // Counters are only ever cleared outside deliveries.
      const bool cleared = rig.link.BlockCount == core::BlockCounts{};
      FUZZ_CHECK(rig.link.BlockCount == countsBefore || cleared, "BlockCount changed without a block");
      if (cleared) model.stored.fill(false);
      FUZZ_CHECK(rig.link.BlockStored == model.stored, "the blocks stored differ from the counted ones");
    }
    if (Trace)
      std::fprintf(stderr, "op %d: result %d counts %d %d %d %d link %d upload %d/%d reply %d wrote %zu\n",
                   static_cast<int>(op), static_cast<int>(rig.link.LastBlockResult), rig.link.BlockCount[0],
                   rig.link.BlockCount[1], rig.link.BlockCount[2], rig.link.BlockCount[3], rig.link.LinkState,
                   rig.control.UploadBlockIndex, rig.upload.IsActive() ? 1 : 0, rig.link.UploadReply,
                   rig.port.written.size());
    // Only a stored block changes cells, and only its own data cells.
    FUZZ_CHECK(SameCells(rig.image, want), "the image differs from the stored blocks' data");
  }
  for (int i = WrittenRows * core::GroupRowSize; i < core::CellCount; ++i)
    FUZZ_CHECK(rig.image[i] == initial[i], "a cell outside rows 0..3 changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Play(data, size);
  return 0;
}
