// Received bytes handed on as the link expects them from any port: a complete frame as soon as
// its last byte is in, noise in front of a frame apart from it, anything else after 100 ms of
// line silence or at 2048 bytes.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "core/Frames.h"

namespace ui {

class FrameDelivery : public QObject {
 public:
  static constexpr int SilenceMs = 100;
  using Deliver = std::function<void(const std::uint8_t* buffer, std::uint16_t length)>;
  // `stillOpen` tells whether the port is still open after a delivery: a handler may close it,
  // and what was left goes with it.
  FrameDelivery(Deliver deliver, std::function<bool()> stillOpen, QObject* parent = nullptr);

  void Append(const QByteArray& bytes);
  void Clear();

 private:
  void DeliverChunk(const core::ReceiveSplitter::Chunk& chunk);

  Deliver deliver_;
  std::function<bool()> stillOpen_;
  QTimer silence_{this};  // a child named "silence", so that a test can watch it
  core::ReceiveSplitter gathered_;
};

}  // namespace ui
