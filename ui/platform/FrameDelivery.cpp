// Frame-wise delivery of received bytes.
#include "ui/platform/FrameDelivery.h"

namespace ui {

FrameDelivery::FrameDelivery(Deliver deliver, std::function<bool()> stillOpen, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)), stillOpen_(std::move(stillOpen)) {
  silence_.setObjectName(QStringLiteral("silence"));
  silence_.setSingleShot(true);
  silence_.setInterval(SilenceMs);
  connect(&silence_, &QTimer::timeout, this, [this] {
    core::ReceiveSplitter::Chunk chunk;
    if (gathered_.Rest(chunk)) DeliverChunk(chunk);
  });
}

void FrameDelivery::Append(const QByteArray& bytes) {
  gathered_.Append(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
  // A frame goes on as soon as its last byte is in; only what is no frame waits for silence.
  // Taken one at a time: a handler that runs the event loop may come back here meanwhile.
  core::ReceiveSplitter::Chunk chunk;
  while (gathered_.Next(chunk)) {
    DeliverChunk(chunk);
    if (!stillOpen_()) return;  // the handler closed the port; what is left is gone with it
  }
  if (gathered_.Empty()) {
    silence_.stop();
  } else {
    silence_.start();  // restarts: the chunk ends after 100 ms without a byte
  }
}

void FrameDelivery::Clear() {
  silence_.stop();
  gathered_.Clear();
}

void FrameDelivery::DeliverChunk(const core::ReceiveSplitter::Chunk& chunk) {
  deliver_(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
}

}  // namespace ui
