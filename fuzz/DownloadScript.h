// The byte script the download fuzzer plays: a sequence of operations, each one byte; junk is
// followed by its length and bytes. The seed generator writes the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

enum class DownloadOp : std::uint8_t {
  Junk = 0,   // two length bytes (high first), then the bytes put on the line
  Frame = 1,  // the processor's next frame goes on the line whole
  Pause = 2,  // 100 ms without a byte: the line's silence, and a download tick
};
inline constexpr int DownloadOpCount = 3;

inline constexpr std::size_t MaxJunk = 2048;

constexpr std::size_t JunkLength(std::uint8_t high, std::uint8_t low) {
  return (static_cast<std::size_t>(high) << 8 | low) % MaxJunk + 1;
}

class DownloadScriptWriter {
 public:
  void Op(DownloadOp op) { bytes_.push_back(static_cast<std::uint8_t>(op)); }
  void Junk(const std::vector<std::uint8_t>& junk) {
    Op(DownloadOp::Junk);
    const std::size_t code = junk.size() - 1;  // 1..2048 bytes
    bytes_.push_back(static_cast<std::uint8_t>(code >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(code & 0xFF));
    bytes_.insert(bytes_.end(), junk.begin(), junk.end());
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fuzz
