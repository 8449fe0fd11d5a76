// The link's shared state and its frame operations: writing commands and blocks, checking and
// storing received blocks, and classifying each delivery of the serial port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Frames.h"
#include "ParamImage.h"
#include "SerialPort.h"
#include "Timer.h"

namespace core {

inline constexpr std::size_t ReceiveBufferSize = 1001;
using ReceiveBuffer = std::array<std::uint8_t, ReceiveBufferSize>;

enum class BlockResult : std::uint8_t {
  None = 0,         // nothing pending
  Stored = 1,
  BadHeader = 2,    // a header field out of bounds, too few bytes, or cells past the row's end
  NotABlock = 3,
  BadChecksum = 4,
  // Results of the receive handler beyond ParseBlock's: a block of this download that is stored
  // already (sent again after a lost acknowledgement), and the start of a block cut short.
  Repeated = 5,
  Cut = 6,
};

using BlockCounts = std::array<int, GroupCount>;
inline constexpr BlockCounts FullDownload{1, 6, 6, 8};

inline constexpr std::uint8_t LinkOffline = 0;
inline constexpr std::uint8_t LinkOnline = 2;

// Checks the block frame at the start of `buffer` (count bytes delivered; the rest of the
// buffer holds what earlier deliveries left, and a short frame's tail is read from there),
// stores its values and counts it. Groups 0..3 are counted, group 4 is stored only.
BlockResult ParseBlock(ParamImage& image, BlockCounts& counts, const ReceiveBuffer& buffer,
                       std::size_t count);

class Link {
 public:
  // presenceProbe is the link window's probe timer, which every written block stops.
  Link(ParamImage& image, ISerialPort& port, ITimer& presenceProbe);

  void SendCommand(std::uint8_t command, std::uint16_t address, std::int32_t value);
  void SendBlock(std::uint8_t mode, std::uint8_t group);
  void SendUploadBlock(int number);

  // Receive handler: classifies one delivery, sets the marks, stores blocks. Of the block
  // deliveries only the blocks of a download count: each is stored and counted once between two
  // connection requests, so no group's count passes its target; anything else starting like a
  // block (a stray piece, a spare group or mode, junk) is left alone.
  void ReceiveData(const std::uint8_t* buffer, std::uint16_t length);
  // Clears BlockCount and which blocks have been stored.
  void ClearBlockCounts();

  ISerialPort& port() { return port_; }
  ParamImage& image() { return image_; }

  // Program-wide link state; the windows and tick handlers read and write it directly.
  std::uint8_t LinkState = LinkOffline;
  BlockResult LastBlockResult = BlockResult::None;
  BlockCounts BlockCount{};
  std::array<bool, BlockTotal> BlockStored{};  // by upload number, since BlockCount was cleared
  int ProbeMisses = 0;
  int UploadReply = 0;  // 0 none, 1 next, 2 resend
  bool PresenceAnswer = false;
  bool FrameSeen = false;  // a frame came in that is not an echo of the last one written
  bool EchoSeen = false;   // the last frame written came back unchanged (a loop-back plug, a modem)
  ReceiveBuffer Buffer{};
  std::uint16_t LastDeliveryLength = 0;   // shown as a diagnostic
  CommandFrame LastShortDelivery{};       // the latest 7-byte delivery, shown as a diagnostic

 private:
  void Write(const std::uint8_t* bytes, std::size_t count);
  bool IsEcho(const std::uint8_t* bytes, std::size_t count) const;

  ParamImage& image_;
  ISerialPort& port_;
  ITimer& presenceProbe_;
  BlockFrame lastWritten_{};
  std::size_t lastWrittenLength_ = 0;
};

}  // namespace core
