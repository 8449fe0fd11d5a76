// The byte script the download fuzzer plays: a sequence of operations, each one byte; junk is
// followed by its length and bytes, coded as a delivery of the receive script. The seed
// generator writes the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ReceiveScript.h"

namespace fuzz {

enum class DownloadOp : std::uint8_t {
  Junk = 0,   // two length bytes (high first, as DeliveryLength reads them), then the bytes put on the line
  Frame = 1,  // the processor's next frame goes on the line whole
  Pause = 2,  // 100 ms without a byte: the line's silence, and a download tick
};
inline constexpr int DownloadOpCount = 3;

class DownloadScriptWriter {
 public:
  void Op(DownloadOp op) { bytes_.push_back(static_cast<std::uint8_t>(op)); }
  void Junk(const std::vector<std::uint8_t>& junk) {
    Op(DownloadOp::Junk);
    AppendWithLength(bytes_, junk.data(), junk.size());
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fuzz
