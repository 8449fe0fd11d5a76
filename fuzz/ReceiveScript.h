// The byte script the receive-path fuzzer plays: a sequence of operations, each one byte,
// a delivery followed by its length and bytes. The seed generator writes the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

enum class ReceiveOp : std::uint8_t {
  Deliver = 0,       // two length bytes (high first), then the delivered bytes
  DownloadTick = 1,  // the download timer, when it runs
  UploadTick = 2,    // the upload timer, when it runs
  StartUpload = 3,   // the on-line preset import
  Connect = 4,       // the system page's connect button: connection request, download starts
  ProbeTick = 5,     // the probe timer, when it runs
};
inline constexpr int ReceiveOpCount = 6;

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
