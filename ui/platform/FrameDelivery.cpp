// Frame-wise delivery of received bytes.
#include "ui/platform/FrameDelivery.h"

#include "core/Frames.h"
#include "core/SerialPort.h"

namespace ui {

FrameDelivery::FrameDelivery(Deliver deliver, std::function<bool()> stillOpen, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)), stillOpen_(std::move(stillOpen)) {
  silence_.setSingleShot(true);
  silence_.setInterval(SilenceMs);
  connect(&silence_, &QTimer::timeout, this, [this] {
    if (!gathered_.isEmpty()) DeliverFirst(gathered_.size());
  });
}

void FrameDelivery::Append(const QByteArray& bytes) {
  gathered_.append(bytes);
  // A frame goes on as soon as its last byte is in; only what is no frame waits for silence.
  while (!gathered_.isEmpty()) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(gathered_.constData());
    const std::size_t length = core::FrameLengthAt(data, static_cast<std::size_t>(gathered_.size()));
    if (length == 0 || length > static_cast<std::size_t>(gathered_.size())) break;
    DeliverFirst(static_cast<qsizetype>(length));
    if (!stillOpen_()) return;
  }
  constexpr auto maxChunk = static_cast<qsizetype>(core::ISerialPort::MaxChunk);
  while (gathered_.size() >= maxChunk) DeliverFirst(maxChunk);
  if (gathered_.isEmpty()) {
    silence_.stop();
  } else {
    silence_.start();  // restarts: the chunk ends after 100 ms without a byte
  }
}

void FrameDelivery::Clear() {
  silence_.stop();
  gathered_.clear();
}

void FrameDelivery::DeliverFirst(qsizetype count) {
  // Taken out first: the handler may close the port or write, and so change gathered_.
  const QByteArray chunk = gathered_.left(count);
  gathered_.remove(0, count);
  deliver_(reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::uint16_t>(chunk.size()));
}

}  // namespace ui
