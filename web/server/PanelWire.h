// The web panel's own HTTP/1.1 request reader and WebSocket (RFC 6455) server side, as pure
// functions of bytes: no sockets, no Qt, so that any input can be fed to them in tests and by
// the fuzzer. Everything a client sends is bounded before it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web::wire {

// --- HTTP ------------------------------------------------------------------------------------

inline constexpr std::size_t RequestLineLimit = 2048;  // method, target and version
inline constexpr std::size_t HeadLimit = 8192;         // the request line and every header
inline constexpr std::size_t HeaderCountLimit = 64;

struct Header {
  std::string name;  // lower case
  std::string value;  // without the spaces around it
};

struct HttpRequest {
  std::string method;
  std::string target;  // "/path?query" as sent
  int minorVersion = 1;  // HTTP/1.x
  std::vector<Header> headers;
  // The value of the header (lower-case name), when it is there.
  const std::string* Find(std::string_view name) const;
  std::size_t Count(std::string_view name) const;
};

struct HttpParse {
  enum class State { Incomplete, Done, Bad } state = State::Incomplete;
  int status = 0;  // Bad: the status to answer before closing
  std::string reason;
  HttpRequest request;
  std::size_t consumed = 0;  // Done: the bytes of the request head
};
// Reads one request head from the start of `bytes`. A request with a body is refused (413, or
// 501 for a transfer coding): no route reads one.
HttpParse ParseHttpRequest(std::string_view bytes);

// Whether a comma-separated header value holds `token` (case-insensitive).
bool HasToken(std::string_view value, std::string_view token);

struct Upgrade {
  bool asked = false;  // the request asks for a WebSocket at all
  int status = 0;      // 0: a valid handshake; else the status to refuse it with
  std::string reason;
  std::string key;  // Sec-WebSocket-Key
};
Upgrade CheckUpgrade(const HttpRequest& request);

std::string_view StatusText(int status);
// A whole response with Content-Length and Connection: close; `head`: no body (HEAD).
std::string HttpResponse(int status, std::string_view type, std::string_view body,
                         const std::vector<std::pair<std::string, std::string>>& headers, bool head = false);
// The 101 answer to a valid handshake, with Sec-WebSocket-Accept computed by the caller.
std::string UpgradeResponse(std::string_view accept);
inline constexpr std::string_view WebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// --- WebSocket frames ------------------------------------------------------------------------

enum Opcode : std::uint8_t { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

inline constexpr std::size_t ControlPayloadLimit = 125;
inline constexpr int CloseNormal = 1000, CloseProtocolError = 1002, CloseUnsupportedData = 1003,
                     CloseNoStatus = 1005, CloseInvalidData = 1007, ClosePolicy = 1008, CloseTooBig = 1009;

struct FrameHeader {
  bool fin = false;
  std::uint8_t opcode = 0;
  std::uint64_t length = 0;
  std::uint8_t mask[4] = {};
  std::size_t size = 0;  // bytes of the header itself
};
struct HeaderParse {
  enum class State { Incomplete, Done, Bad } state = State::Incomplete;
  int code = 0;  // Bad: the close code
  std::string reason;
  FrameHeader header;
};
// A client's frame header: masked, no reserved bits, a known opcode, a control frame whole and
// at most 125 bytes, the length in its shortest form.
HeaderParse ParseClientFrameHeader(std::string_view bytes);

bool ValidUtf8(std::string_view text);

// A server's frame: one, unmasked.
std::string ServerFrame(std::uint8_t opcode, std::string_view payload);
// A close frame with its code and as much of the reason as fits whole characters in 123 bytes.
std::string CloseFrame(int code, std::string_view reason);

// Reads a client's stream of frames into messages: text and its continuations joined under
// the message limit (refused from the frame header, before the payload is read), pings
// answered by the caller, the close handshake and every protocol fault as a close code.
class MessageReader {
 public:
  struct Event {
    enum class Kind { Text, Ping, Close, Fault } kind = Kind::Text;
    std::string data;  // the text, the ping's payload, or the close's / fault's reason
    int code = 0;      // Close: the peer's code (1005 when none); Fault: the code to close with
  };

  explicit MessageReader(std::size_t messageLimit) : limit_(messageLimit) {}
  // The events of the bytes read so far; after a Close or a Fault nothing more is read.
  std::vector<Event> Feed(std::string_view bytes);
  bool Ended() const { return ended_; }
  // Bytes held for a frame not yet whole: at most the message limit and a header.
  std::size_t Held() const { return buffer_.size(); }

 private:
  std::optional<Event> Take(const FrameHeader& header, std::string payload);
  Event Fault(int code, std::string reason);

  std::size_t limit_;
  std::string buffer_;
  std::string message_;  // the text of a message whose last fragment is still to come
  bool fragmented_ = false;
  bool ended_ = false;
};

}  // namespace web::wire
