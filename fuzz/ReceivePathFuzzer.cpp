// Fuzz target of the session as the serial line and the user drive it: arbitrary deliveries
// and the processor's own answers, every timer's tick, connect, disconnect, the port check and
// the port chosen, edits, modes, undo, redo, A/B and the answers to the session's questions,
// in any order, checked after each step against a small model of the link's rules.
// Invariants: every frame written is well formed, and what a delivery, a tick or a link command
// writes is exactly the frame the rules call for in the state it finds; an edit writes exactly
// its values while on-line and nothing otherwise, and an undo, redo, A/B switch or answer sends
// only values the image holds (and at most its upload's first block); the image changes only
// through the first whole copy of one of the 21 blocks since the counts were cleared (exactly
// its data cells) or through an edit, and a restore (undo, redo, A/B, the end of a download)
// only puts back values a block or an edit put there; BlockCount grows only by one per such
// block and never passes its target; the timers, the link state and the pending wait stay a
// legal combination; every question is asked once, waits until answered, and a second answer
// does nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ReceiveScript.h"
#include "SessionRig.h"
#include "core/Catalogue.h"
#include "core/Link.h"
#include "core/LinkControl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz::ReceiveOp;

// --- The rules, written out plainly ------------------------------------------------------

std::uint8_t Sum(const std::uint8_t* b, std::size_t n) {
  unsigned s = 0;
  for (std::size_t i = 0; i < n; ++i) s += b[i];
  return static_cast<std::uint8_t>(s % 256);
}

Bytes Command(std::uint16_t address, std::int32_t value) {
  // Both halves truncate toward zero, then keep their low byte.
  Bytes f{0xFC, 0xA1, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>((value / 256) & 0xFF), static_cast<std::uint8_t>((value % 256) & 0xFF)};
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

Bytes BlockFrame(std::uint8_t kind, const core::ParamImage& image, int number) {
  int group = 0, mode = 0;
  BlockOfNumber(number, group, mode);
  Bytes f{0xFC, kind, static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(group), 138};
  for (int j = 0; j < 69; ++j) {
    const std::int32_t v = image[group * 601 + mode * 69 + j];
    f.push_back(static_cast<std::uint8_t>((v / 256) & 0xFF));
    f.push_back(static_cast<std::uint8_t>((v % 256) & 0xFF));
  }
  f.push_back(Sum(f.data(), f.size()));
  return f;
}
Bytes UploadFrame(const core::ParamImage& image, int number) { return BlockFrame(0xB1, image, number); }

// The cell an address names in the group's current mode (groups 1..3 have modes), -1 for none.
int CellOfAddress(std::uint16_t address, const std::array<std::uint8_t, core::GroupCount>& modes) {
  const int group = address >> 8, offset = address & 0xFF;
  if (group >= 11) return -1;
  const int column = group >= 1 && group <= 3 ? modes[static_cast<std::size_t>(group)] * 69 + offset : offset;
  const int flat = group * 601 + column;
  return flat < core::CellCount ? flat : -1;
}

// A command frame the program writes, or a block to the processor, each with its right sum.
bool WellFormed(const Bytes& f) {
  if (f.size() == 7) return f[0] == 0xFC && f[1] == 0xA1 && Sum(f.data(), 6) == f[6];
  if (f.size() != 144 || f[0] != 0xFC || f[1] != 0xB1 || f[4] != 138 || Sum(f.data(), 143) != f[143]) return false;
  static constexpr int highest[4] = {0, 5, 5, 7};
  return f[3] <= 3 && f[2] <= highest[f[3]];
}

// What one delivery does to the receive state, worked out from the state before it.
struct ModelLink {
  std::array<std::uint8_t, 1001> buffer{};
  std::array<bool, 21> stored{};  // blocks stored since the counts were cleared
  int result = 0;                 // the pending block result
  // The download's own state: the awaited block asked for again, ticks a cut block waited.
  bool resendAsked = false;
  int cutTicks = -1;
  // The step waiting for the end of the short wait.
  enum class Waiting { Nothing, Request, DisconnectNotice, DisconnectReopen, DisconnectLast } waiting = Waiting::Nothing;
};

struct Expected {
  bool stored = false;
  int group = -1;
  int result = -1;  // block result the delivery leaves, -1 when it leaves the old one
};

// A result not answered yet gives way only to a weightier one.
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

// The processor on COM1: its blocks one per acknowledgement, the same one on a resend request,
// probe answers, every block written to it accepted.
class Processor {
 public:
  Processor() {
    for (int g = 0; g < 4; ++g)
      for (int m = 0; m < 8; ++m)
        for (int o = 0; o < 69; ++o) memory[g * 601 + m * 69 + o] = (g * 4099 + m * 131 + o * 7 + 5) & 0xFFFF;
  }
  // What it sends back for the frames written to it since it last listened.
  std::vector<Bytes> Hear(const fuzz::RigPort& port) {
    std::vector<Bytes> answers;
    for (; heard_ < port.written.size(); ++heard_) {
      if (port.targets[heard_] != fuzz::ProcessorPort) continue;
      const Bytes& f = port.written[heard_];
      if (f.size() == 7) {
        const int address = f[2] * 256 + f[3];
        if (address == 2 && f[5] == 1) answers.push_back(Block(next_ = 0));
        else if (address == 3 && f[5] == 1 && next_ >= 0 && ++next_ < 21) answers.push_back(Block(next_));
        else if (address == 3 && f[5] == 2 && next_ >= 0 && next_ < 21) answers.push_back(Block(next_));
        else if (address == 3 && f[5] == 3) answers.push_back(Command(3, 3));
      } else if (f.size() == 144) {
        answers.push_back(Command(3, 1));
      }
    }
    return answers;
  }

 private:
  Bytes Block(int number) const { return BlockFrame(0xB0, memory, number); }
  core::ParamImage memory;
  std::size_t heard_ = 0;
  int next_ = -1;
};

// AEC_FUZZ_TRACE=1 prints the state after every step, for reading a crash input.
const bool Trace = std::getenv("AEC_FUZZ_TRACE") != nullptr;

class Player {
 public:
  Player() : rig_(true), initial_(rig_.session.image()), want_(initial_), allowed_(core::CellCount) {}

  void Play(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
      const auto op = static_cast<ReceiveOp>(data[at++] % fuzz::ReceiveOpCount);
      if (Trace) std::fprintf(stderr, "op %d\n", static_cast<int>(op));
      // An operation's own bytes; a script cut short ends here.
      const auto operand = [&](std::size_t n) -> const std::uint8_t* {
        if (at + n > size) return nullptr;
        const std::uint8_t* bytes = data + at;
        at += n;
        return bytes;
      };
      switch (op) {
        case ReceiveOp::Deliver: {
          const std::uint8_t* code = operand(2);
          if (!code) return;
          const std::size_t length = std::min(fuzz::DeliveryLength(code[0], code[1]), size - at);
          if (length == 0) return;
          Deliver(Bytes(data + at, data + at + length));
          at += length;
          break;
        }
        case ReceiveOp::Processor:
          for (const Bytes& answer : processor_.Hear(rig_.port)) Deliver(answer);
          break;
        default: {
          const std::size_t n = fuzz::OperandBytes(op);
          const std::uint8_t* bytes = operand(n);
          if (n > 0 && !bytes) return;
          Run(op, bytes);
          break;
        }
      }
    }
  }

 private:
  // The state an operation starts from.
  struct Before {
    std::size_t written = 0;
    int result = 0, reply = 0, index = 0;
    bool presence = false, seen = false, pausing = false, portOpen = false, sendsEdits = false;
    bool download = false, upload = false, portCheck = false;
    core::BlockCounts counts{};
    std::vector<int> uploadBlocks;
    std::size_t historyIndex = 0, historySteps = 0;
  };
  // How an operation's writes and image are checked.
  enum class Rule {
    Exact,    // the writes are exactly the expected ones; the image changes only as modelled
    Restore,  // the writes restore values the image holds; the image takes only values it had
  };

  Before Begin() {
    core::Link& link = rig_.link();
    rig_.observer.BeginOp();
    Before b;
    b.written = rig_.port.written.size();
    b.result = static_cast<int>(link.LastBlockResult);
    b.reply = link.UploadReply;
    b.index = rig_.control().UploadBlockIndex;
    b.presence = link.PresenceAnswer;
    b.seen = link.FrameSeen;
    b.pausing = rig_.control().Pausing();
    b.portOpen = rig_.port.IsOpen();
    b.sendsEdits = rig_.session.WindowParams().SendsEdits();
    b.download = rig_.download.IsActive();
    b.upload = rig_.upload.IsActive();
    b.portCheck = rig_.portCheck.IsActive();
    b.counts = link.BlockCount;
    b.uploadBlocks = rig_.control().UploadBlocks();
    b.historyIndex = rig_.session.history().Index();
    b.historySteps = rig_.session.history().StepCount();
    return b;
  }

  // A frame the rules call for, as the port records it (a closed port loses it).
  void Expect(const Before& b, Bytes frame) {
    if (b.portOpen) expected_.push_back(std::move(frame));
  }

  // The download's answer to a block result: stored or again: acknowledged; a wrong sum: asked
  // for again once per awaited block; cut short: asked for again after five ticks unless the
  // whole block comes.
  void AnswerBlock(const Before& b, int result) {
    if (result == 1 || result == 5) {
      Expect(b, Command(3, 1));
      model_.cutTicks = -1;
      if (result == 1) model_.resendAsked = false;
    } else if (result == 4) {
      AskAgain(b);
    } else if (result == 6 && model_.cutTicks < 0) {
      model_.cutTicks = 0;
    }
  }
  void AskAgain(const Before& b) {
    model_.cutTicks = -1;
    if (!model_.resendAsked) Expect(b, Command(3, 2));
    model_.resendAsked = true;
  }
  // The upload's answer to a reply: the next block, or the same one again.
  void AnswerReply(const Before& b, int reply) {
    const int count = static_cast<int>(b.uploadBlocks.size());
    const core::ParamImage& image = rig_.session.image();
    if (reply == 1 && b.index + 1 < count)
      Expect(b, UploadFrame(image, b.uploadBlocks[static_cast<std::size_t>(b.index + 1)]));
    else if (reply == 2 && b.index < count)
      Expect(b, UploadFrame(image, b.uploadBlocks[static_cast<std::size_t>(b.index)]));
  }
  // A connect-address frame clears the counts, written or not.
  void ConnectFrame(const Before& b, std::int32_t value) {
    Expect(b, Command(2, value));
    model_.stored.fill(false);
  }

  void Deliver(const Bytes& delivery) {
    if (!rig_.port.IsOpen()) return;  // a closed port hears nothing
    core::Link& link = rig_.link();
    const Before b = Begin();
    expected_.clear();
    if (b.pausing) {
      // Unread while a step waits: nothing about the link moves.
      rig_.port.Deliver(delivery);
      FUZZ_CHECK(std::equal(model_.buffer.begin(), model_.buffer.end(), link.Buffer.begin()),
                 "a delivery during a wait reached the receive buffer");
      FUZZ_CHECK(static_cast<int>(link.LastBlockResult) == b.result && link.UploadReply == b.reply &&
                     link.PresenceAnswer == b.presence && link.FrameSeen == b.seen && link.BlockCount == b.counts,
                 "a delivery during a wait moved the link's marks");
      End(b, Rule::Exact);
      return;
    }
    const bool echo = rig_.port.lastAttempt == delivery;  // our own last frame back: a loop-back plug
    model_.result = b.result;
    const Expected e = Receive(model_, delivery.data(), delivery.size());
    rig_.port.Deliver(delivery);

    FUZZ_CHECK(std::equal(model_.buffer.begin(), model_.buffer.end(), link.Buffer.begin()),
               "receive buffer differs from the delivery laid over the old contents");
    const auto& m = model_.buffer;
    const bool reply = delivery.size() == 7 && Sum(m.data(), 6) == m[6] && m[2] == 0 && m[3] == 3;
    const int replyNow = reply && (m[5] == 1 || m[5] == 2) ? m[5] : b.reply;
    FUZZ_CHECK(link.PresenceAnswer == (b.presence || (reply && m[5] == 3)), "presence mark");
    FUZZ_CHECK(link.FrameSeen == (b.seen || ((delivery.size() == 7 || m[0] == 0xFC) && !echo)), "frame seen mark");

    // The port check's answer starts the download within this delivery.
    const bool downloading = b.download || (b.portCheck && link.FrameSeen);
    if (b.portCheck && link.FrameSeen) FUZZ_CHECK(!rig_.portCheck.IsActive(), "an answered port check went on");
    if (downloading && model_.result != 0) {
      AnswerBlock(b, model_.result);
      FUZZ_CHECK(link.LastBlockResult == core::BlockResult::None, "a block result left unanswered");
    } else {
      FUZZ_CHECK(static_cast<int>(link.LastBlockResult) == (e.result < 0 ? b.result : e.result), "block result");
    }
    if (b.upload && replyNow != 0) {
      AnswerReply(b, replyNow);
      const int count = static_cast<int>(b.uploadBlocks.size());
      const bool used = (replyNow == 1) || (replyNow == 2 && b.index < count);
      FUZZ_CHECK(link.UploadReply == (used ? 0 : replyNow), "upload reply mark");
      FUZZ_CHECK(rig_.control().UploadBlockIndex == (replyNow == 1 ? (b.index + 1 == count ? 0 : b.index + 1) : b.index),
                 "the upload moved other than by its reply");
    } else {
      FUZZ_CHECK(link.UploadReply == replyNow, "upload reply mark");
    }

    core::BlockCounts wantCounts = b.counts;
    if (e.stored) {
      const int mode = m[2], n = m[4];
      for (int j = 0; j < n / 2; ++j) {
        // Exactly: a block writes only inside its own group's row.
        FUZZ_CHECK(mode * 69 + j < 601, "a stored block reaches past its group's row");
        Put(e.group * 601 + mode * 69 + j, m[5 + 2 * j] * 256 + m[6 + 2 * j]);
      }
      ++wantCounts[static_cast<std::size_t>(e.group)];
    }
    FUZZ_CHECK(link.BlockCount == wantCounts, "BlockCount moved other than by one stored block");
    End(b, Rule::Exact);
  }

  void Run(ReceiveOp op, const std::uint8_t* operand) {
    core::Session& s = rig_.session;
    const Before b = Begin();
    expected_.clear();
    Rule rule = Rule::Exact;
    using Waiting = ModelLink::Waiting;
    const auto waitingAfterStart = [&] { return rig_.pause.IsActive() ? Waiting::Request : Waiting::Nothing; };

    switch (op) {
      case ReceiveOp::Deliver:
      case ReceiveOp::Processor:
        return;
      case ReceiveOp::DownloadTick:
        if (!rig_.download.IsActive()) return;
        if (!b.pausing) {
          AnswerBlock(b, b.result);
          if (model_.cutTicks >= 0 && ++model_.cutTicks >= core::CutBlockWaitTicks) AskAgain(b);
        }
        s.DownloadTick();
        if (!b.pausing) FUZZ_CHECK(rig_.link().LastBlockResult == core::BlockResult::None, "download tick left a block result");
        break;
      case ReceiveOp::UploadTick:
        if (!rig_.upload.IsActive()) return;
        if (!b.pausing) AnswerReply(b, b.reply);
        s.UploadTick();
        break;
      case ReceiveOp::ProbeTick:
        if (!rig_.probe.IsActive()) return;
        if (!b.pausing && (b.presence || rig_.link().ProbeMisses + 1 < core::ProbeMissLimit)) Expect(b, Command(3, 3));
        s.PresenceProbeTick();
        break;
      case ReceiveOp::PortCheckTick:
        if (!rig_.portCheck.IsActive()) return;
        s.PortCheckTick();
        if (!b.pausing) model_.waiting = waitingAfterStart();
        break;
      case ReceiveOp::PauseTick:
        if (!rig_.pause.IsActive()) return;
        switch (model_.waiting) {
          case Waiting::Request:
            ConnectFrame(b, 1);
            model_.resendAsked = false;
            model_.cutTicks = -1;
            break;
          case Waiting::DisconnectNotice:
          case Waiting::DisconnectLast: ConnectFrame(b, 2); break;
          case Waiting::DisconnectReopen:
          case Waiting::Nothing: break;
        }
        s.PauseTick();
        FUZZ_CHECK(model_.waiting != Waiting::Nothing, "a wait ran that no step asked for");
        if (model_.waiting == Waiting::DisconnectNotice) {
          FUZZ_CHECK(rig_.pause.IsActive(), "the menu's disconnect did not wait after its notice");
          model_.waiting = Waiting::DisconnectReopen;
        } else if (model_.waiting == Waiting::DisconnectReopen) {
          model_.waiting = rig_.pause.IsActive() ? Waiting::DisconnectLast : Waiting::Nothing;
        } else {
          model_.waiting = Waiting::Nothing;
        }
        break;
      case ReceiveOp::ReconnectTick:
        if (!rig_.reconnect.IsActive()) return;
        s.ReconnectTick();
        model_.waiting = waitingAfterStart();
        break;
      case ReceiveOp::Connect:
        s.Connect();
        model_.waiting = waitingAfterStart();
        break;
      case ReceiveOp::CheckPorts:
        s.CheckPorts();
        model_.waiting = waitingAfterStart();
        break;
      case ReceiveOp::Disconnect:
        s.Disconnect();
        model_.waiting = Waiting::DisconnectNotice;
        break;
      case ReceiveOp::ChoosePort: {
        static const char* const ports[] = {"COM1", "COM3", "COM5", "COM9"};
        static const char* const bauds[] = {"57600", "9600", "fast"};
        // While on-line or transferring the old port hears the disconnect notice.
        if (s.Online() || b.download || b.upload) ConnectFrame(b, 2);
        s.ChoosePort(ports[operand[0] % 4], bauds[(operand[0] / 4) % 3]);
        model_.waiting = Waiting::Nothing;
        break;
      }
      case ReceiveOp::Close:
        if (s.Online()) ConnectFrame(b, 2);
        s.Close();
        break;
      case ReceiveOp::PortFailed:
        if (!rig_.port.IsOpen()) return;
        rig_.port.Fail("COM1: Input/output error");
        break;
      case ReceiveOp::SetParam: {
        const std::span<const core::ParamDef> all = core::Catalogue();
        const std::uint16_t address = operand[0] < 250 ? all[operand[0] % all.size()].address
                                                       : static_cast<std::uint16_t>(0x0B00 + operand[0]);
        s.SetParam(address, static_cast<std::int16_t>(operand[1] << 8 | operand[2]));
        Edited(b);
        break;
      }
      case ReceiveOp::SelectMode: {
        const int group = 1 + operand[0] % 3;
        s.SelectMode(group, (operand[0] / 3) % (core::HighestMode[static_cast<std::size_t>(group)] + 1));
        Edited(b);
        break;
      }
      case ReceiveOp::Gesture:
        if (s.history().InGesture()) s.EndGesture();
        else s.BeginGesture();
        break;
      case ReceiveOp::CopyLiveToOther: s.CopyLiveToOther(); break;
      case ReceiveOp::Undo:
        rule = Rule::Restore;
        s.Undo();
        break;
      case ReceiveOp::Redo:
        rule = Rule::Restore;
        s.Redo();
        break;
      case ReceiveOp::SwitchSlots:
        rule = Rule::Restore;
        s.SwitchSlots();
        break;
      case ReceiveOp::Answer: {
        const auto& asked = rig_.observer.questions;
        if (asked.empty()) return;
        const int id = asked[static_cast<std::size_t>(operand[0] >> 1) % asked.size()].id;
        const bool waiting = s.Asking(id);
        s.Answer(id, (operand[0] & 1) != 0);
        FUZZ_CHECK(!s.Asking(id), "an answered question is still asked");
        if (waiting) {
          rule = Rule::Restore;
          answered_.push_back(id);
        } else {
          FUZZ_CHECK(rig_.observer.events == 0 && s.history().Index() == b.historyIndex &&
                         s.history().StepCount() == b.historySteps,
                     "a second answer to a question did something");
        }
        break;
      }
    }
    // A transfer that runs holds the history: undo, redo and A/B do nothing meanwhile.
    if (rule == Rule::Restore && (b.download || b.upload) && op != ReceiveOp::Answer) rule = Rule::Exact;
    if (rule == Rule::Exact) {
      // Counts are cleared only outside deliveries, by the frames and statuses that clear them.
      const bool cleared = rig_.link().BlockCount == core::BlockCounts{};
      FUZZ_CHECK(rig_.link().BlockCount == b.counts || cleared, "BlockCount changed without a block");
      if (cleared) model_.stored.fill(false);
    } else if (rig_.link().BlockCount == core::BlockCounts{}) {
      model_.stored.fill(false);
    }
    End(b, rule);
  }

  // An edit stores exactly what the session reports as stored, and sends it while on-line.
  void Edited(const Before& b) {
    for (const auto& [address, value] : rig_.observer.stored) {
      const int cell = CellOfAddress(address, rig_.session.CurrentMode());
      if (cell < 0) continue;  // names no cell: nothing stored, nothing sent
      Put(cell, value);
      if (b.sendsEdits) Expect(b, Command(address, value));
    }
  }

  // A cell as a block or an edit leaves it; later restores may put that value back.
  void Put(int cell, std::int32_t value) {
    want_[cell] = value;
    auto& values = allowed_[static_cast<std::size_t>(cell)];
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  bool Held(int cell, std::int32_t value) const {
    const auto& values = allowed_[static_cast<std::size_t>(cell)];
    return value == initial_[cell] || std::find(values.begin(), values.end(), value) != values.end();
  }

  void End(const Before& b, Rule rule) {
    core::Session& s = rig_.session;
    core::Link& link = s.link();
    core::LinkControl& control = rig_.control();
    const core::ParamImage& image = s.image();
    const std::span<const Bytes> wrote = std::span<const Bytes>(rig_.port.written).subspan(b.written);
    for (const Bytes& f : wrote) FUZZ_CHECK(WellFormed(f), "a frame written is not well formed");

    if (rule == Rule::Exact) {
      FUZZ_CHECK(wrote.size() == expected_.size(), "a step wrote another number of frames than the rules call for");
      for (std::size_t i = 0; i < wrote.size(); ++i)
        FUZZ_CHECK(wrote[i] == expected_[i], "a step wrote a frame the rules do not call for here");
    } else {
      // Only the values the image holds go out, on-line only: value frames for cells of the shown
      // modes, then at most the first block of the upload that writes the rest.
      if (!b.sendsEdits) FUZZ_CHECK(wrote.empty(), "a restore off-line wrote to the processor");
      for (std::size_t i = 0; i < wrote.size(); ++i) {
        const Bytes& f = wrote[i];
        if (f.size() == 7) {
          const auto address = static_cast<std::uint16_t>(f[2] << 8 | f[3]);
          const int cell = CellOfAddress(address, s.CurrentMode());
          FUZZ_CHECK(cell >= 0 && f == Command(address, image[cell]), "a restore sent a value the image does not hold");
        } else {
          const std::vector<int>& blocks = control.UploadBlocks();
          FUZZ_CHECK(i + 1 == wrote.size() && rig_.upload.IsActive() && control.UploadBlockIndex == 0 &&
                         f == UploadFrame(image, blocks.front()),
                     "a restore wrote a block other than its upload's first");
        }
      }
    }

    // The image: exactly the model after a block or an edit; a restore, or a download that
    // ended (its edits made meanwhile, the processor's values) puts back only values it had.
    const bool restored = rule == Rule::Restore || rig_.observer.wentOffline || rig_.observer.downloadsFinished > 0;
    const bool same = std::memcmp(image.cells().data(), want_.cells().data(), sizeof(core::ParamImage::Cells)) == 0;
    for (int cell = 0; !same && cell < core::CellCount; ++cell) {
      if (image[cell] == want_[cell]) continue;
      FUZZ_CHECK(restored, "the image differs from the stored blocks and edits");
      FUZZ_CHECK(Held(cell, image[cell]), "a restore put a value into a cell that it never held");
      want_[cell] = image[cell];
    }

    // A legal state of the link.
    const bool online = link.LinkState == core::LinkOnline;
    FUZZ_CHECK(online || link.LinkState == core::LinkOffline, "the link state is neither on-line nor off-line");
    const bool download = rig_.download.IsActive(), upload = rig_.upload.IsActive(), check = rig_.portCheck.IsActive();
    FUZZ_CHECK(!(download && upload), "download and upload at once");
    FUZZ_CHECK(!check || (!download && !upload && !online), "a port check beside a transfer or on-line");
    FUZZ_CHECK(!download || !online, "a download while on-line");
    FUZZ_CHECK(!upload || online, "an upload while off-line");
    FUZZ_CHECK(!rig_.probe.IsActive() || (online && !download && !upload), "the probe runs without a quiet link");
    FUZZ_CHECK(!online || rig_.port.IsOpen(), "on-line on a closed port");
    FUZZ_CHECK(rig_.pause.IsActive() == control.Pausing(), "the wait and the step waiting for it disagree");
    FUZZ_CHECK(rig_.pause.IsActive() == (model_.waiting != ModelLink::Waiting::Nothing), "a wait the rules do not call for");
    const std::vector<int>& blocks = control.UploadBlocks();
    FUZZ_CHECK(!blocks.empty() && blocks.size() <= 21, "an upload of no blocks or too many");
    for (std::size_t i = 0; i < blocks.size(); ++i)
      FUZZ_CHECK(blocks[i] >= 0 && blocks[i] <= 20 && (i == 0 || blocks[i - 1] < blocks[i]), "an upload's blocks out of order");
    FUZZ_CHECK(control.UploadBlockIndex >= 0 && control.UploadBlockIndex <= control.UploadBlockCount(), "upload index");
    rig_.CheckCountsWithinTargets();
    FUZZ_CHECK(link.BlockStored == model_.stored, "the blocks stored differ from the counted ones");
    FUZZ_CHECK(s.history().Index() <= s.history().StepCount(), "the history's place past its steps");

    // Every question waits until answered once; a newer question about unsent values replaces the older.
    const auto& asked = rig_.observer.questions;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      const bool answered = std::find(answered_.begin(), answered_.end(), asked[i].id) != answered_.end();
      bool replaced = false;
      for (std::size_t j = i + 1; j < asked.size(); ++j)
        replaced = replaced || (asked[i].kind == core::QuestionKind::SendOfflineEdits && asked[j].kind == asked[i].kind);
      FUZZ_CHECK(s.Asking(asked[i].id) == (!answered && !replaced), "a question asked is not waiting, or answered still is");
    }

    if (Trace)
      std::fprintf(stderr, "result %d counts %d %d %d %d link %d dl %d ul %d %d/%d check %d probe %d pause %d reply %d wrote %zu steps %zu/%zu\n",
                   static_cast<int>(link.LastBlockResult), link.BlockCount[0], link.BlockCount[1], link.BlockCount[2],
                   link.BlockCount[3], link.LinkState, download, upload, control.UploadBlockIndex,
                   control.UploadBlockCount(), check, rig_.probe.IsActive(), rig_.pause.IsActive(), link.UploadReply,
                   rig_.port.written.size(), s.history().Index(), s.history().StepCount());
  }

  fuzz::SessionRig rig_;
  const core::ParamImage initial_;
  core::ParamImage want_;                            // the image as the rules say it must be
  std::vector<std::vector<std::int32_t>> allowed_;  // by cell: the values blocks and edits put there
  ModelLink model_;
  Processor processor_;
  std::vector<Bytes> expected_;  // the frames the step must write, in order
  std::vector<int> answered_;    // ids of the questions answered
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Player player;
  player.Play(data, size);
  return 0;
}
