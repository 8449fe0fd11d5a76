// Fuzz target of the web panel's own HTTP request reader and WebSocket frame reader: the input
// is a client's whole stream, a request head and the frames behind it, read in pieces whose
// size the first byte picks. Nothing is kept beyond its limit, every text taken is UTF-8
// within the message limit, and nothing is read after a close or a fault.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "web/server/PanelWire.h"

using namespace web::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  const HttpParse http = ParseHttpRequest(stream);
  std::string_view frames = stream;
  switch (http.state) {
    case HttpParse::State::Incomplete: FUZZ_CHECK(stream.size() < HeadLimit, "a head over the limit still waited for"); break;
    case HttpParse::State::Bad:
      FUZZ_CHECK(http.status >= 400 && http.status <= 505 && !http.reason.empty(), "refused without a status or reason");
      break;
    case HttpParse::State::Done: {
      FUZZ_CHECK(http.consumed <= stream.size() && http.consumed <= HeadLimit, "a head read beyond the bytes or the limit");
      FUZZ_CHECK(!http.request.target.empty() && http.request.target[0] == '/', "a target that is no path");
      FUZZ_CHECK(http.request.headers.size() <= HeaderCountLimit, "too many headers kept");
      FUZZ_CHECK(http.request.Count("host") <= 1, "two Host headers taken");
      const Upgrade upgrade = CheckUpgrade(http.request);
      if (upgrade.asked && upgrade.status == 0) FUZZ_CHECK(upgrade.key.size() == 24, "a key that is not 16 bytes");
      frames = stream.substr(http.consumed);
      break;
    }
  }

  constexpr std::size_t limit = 4096;
  MessageReader reader(limit);
  bool ended = false;
  for (std::size_t at = 0; at < frames.size(); at += piece) {
    for (const MessageReader::Event& e : reader.Feed(frames.substr(at, piece))) {
      FUZZ_CHECK(!ended, "an event after the close or a fault");
      switch (e.kind) {
        case MessageReader::Event::Kind::Text:
          FUZZ_CHECK(e.data.size() <= limit, "a message over the limit");
          FUZZ_CHECK(ValidUtf8(e.data), "a text that is not UTF-8");
          break;
        case MessageReader::Event::Kind::Ping: FUZZ_CHECK(e.data.size() <= ControlPayloadLimit, "a ping over 125 bytes"); break;
        case MessageReader::Event::Kind::Close: ended = true; break;
        case MessageReader::Event::Kind::Fault:
          FUZZ_CHECK(e.code == CloseProtocolError || e.code == CloseUnsupportedData || e.code == CloseInvalidData ||
                         e.code == CloseTooBig,
                     "a fault with an unknown code");
          ended = true;
          break;
      }
    }
    FUZZ_CHECK(reader.Held() <= limit + 14, "more held than one frame of the limit");
    FUZZ_CHECK(reader.Ended() == ended, "ended without a close or fault");
  }
  // What the server writes back is well formed whatever the reason.
  const std::string close = CloseFrame(CloseProtocolError, frames.substr(0, 200));
  FUZZ_CHECK(close.size() <= 2 + ControlPayloadLimit, "a close frame over 125 bytes");
  return 0;
}
