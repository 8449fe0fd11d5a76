// The byte script the receive-path fuzzer plays on a session: a sequence of operations, each
// one byte (read modulo ReceiveOpCount), some followed by their own bytes: a delivery by its
// length and bytes, a port choice, an edit, a mode and an answer by theirs. The seed generator
// writes the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fuzz {

enum class ReceiveOp : std::uint8_t {
  Deliver = 0,         // two length bytes (high first), then the delivered bytes
  DownloadTick = 1,    // the download timer, when it runs
  UploadTick = 2,      // the upload timer, when it runs
  SwitchSlots = 3,     // A/B: the other slot becomes live (on-line, its blocks are written)
  Connect = 4,         // the system page's connect button on the chosen port
  ProbeTick = 5,       // the probe timer, when it runs
  PortCheckTick = 6,   // the port-check timer, when it runs
  PauseTick = 7,       // the end of the link's short wait, when one runs
  ReconnectTick = 8,   // the wait after "System Reset", when it runs
  Disconnect = 9,      // the menu's disconnect
  CheckPorts = 10,     // the automatic port search
  ChoosePort = 11,     // one byte: the port (low two bits) and the baud text (the next ones)
  SetParam = 12,       // three bytes: a catalogue entry (250 and up: an address of no cell), the value (high first)
  SelectMode = 13,     // one byte: the group and its mode
  Undo = 14,
  Redo = 15,
  CopyLiveToOther = 16,
  Answer = 17,         // one byte: yes in the lowest bit, the question asked (counted from the first) above it
  PortFailed = 18,     // the open port goes away
  Processor = 19,      // the processor answers every frame written to it since it last did
  Gesture = 20,        // a drag begins, or the one under way ends
  Close = 21,          // the program's closing notice
};
inline constexpr int ReceiveOpCount = 22;

// The bytes an operation other than a delivery takes after its own.
constexpr std::size_t OperandBytes(ReceiveOp op) {
  switch (op) {
    case ReceiveOp::ChoosePort:
    case ReceiveOp::SelectMode:
    case ReceiveOp::Answer: return 1;
    case ReceiveOp::SetParam: return 3;
    default: return 0;
  }
}

// The serial component delivers 1 to 2048 bytes per chunk.
inline constexpr std::size_t MaxDelivery = 2048;

// Length of a delivery from its two script bytes; a script cut short delivers what is left.
constexpr std::size_t DeliveryLength(std::uint8_t high, std::uint8_t low) {
  return (static_cast<std::size_t>(high) << 8 | low) % MaxDelivery + 1;
}

// Two length bytes as DeliveryLength reads them, then the `count` (1..2048) bytes.
inline void AppendWithLength(std::vector<std::uint8_t>& script, const std::uint8_t* data, std::size_t count) {
  const std::size_t code = count - 1;
  script.push_back(static_cast<std::uint8_t>(code >> 8));
  script.push_back(static_cast<std::uint8_t>(code & 0xFF));
  script.insert(script.end(), data, data + count);
}

class ReceiveScriptWriter {
 public:
  void Op(ReceiveOp op) { bytes_.push_back(static_cast<std::uint8_t>(op)); }
  void Op(ReceiveOp op, std::initializer_list<std::uint8_t> operands) {
    Op(op);
    bytes_.insert(bytes_.end(), operands.begin(), operands.end());
  }
  void Deliver(const std::uint8_t* data, std::size_t count) {
    Op(ReceiveOp::Deliver);
    AppendWithLength(bytes_, data, count);
  }
  template <typename Frame>
  void Deliver(const Frame& frame) { Deliver(frame.data(), frame.size()); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fuzz
