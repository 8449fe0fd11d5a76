// The web panel's own HTTP request reader and WebSocket frames.
#include "web/server/PanelWire.h"

#include <algorithm>
#include <cstring>

namespace web::wire {

namespace {

// Turns the bytes a browser sends into one parsed request, decides whether it asks for a
// WebSocket, and from then on turns frames into messages; the replies and the server's frames are
// built here too. The request side keeps no state: ParseHttpRequest rescans the head from its
// first byte on every call, and CheckUpgrade then reads the parsed headers. MessageReader does
// keep state: Feed buffers bytes until a frame is whole, Take joins fragments in message_, and
// once ended_ is set no more input is read. Nothing here touches a socket; the caller sends what
// is returned.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// RFC 9110 token characters (header names, methods).
bool TokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// An empty string is no token, which also refuses a header line that starts with its colon.
bool Token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return TokenChar(static_cast<unsigned char>(c)); });
}

// A header value's characters: visible ASCII, space, tab and bytes above 0x7F.
bool ValueChar(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Leaves consumed unset: after a refusal the caller answers and closes, so nothing is read on from
// the stream.
HttpParse Bad(int status, std::string reason) {
  HttpParse out;
  out.state = HttpParse::State::Bad;
  out.status = status;
  out.reason = std::move(reason);
  return out;
}

bool Base64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

// Matches exactly, so the name must be given in lower case, as ParseHttpRequest stores it. The
// first of several equal headers wins; callers that need a single one ask Count as well. The
// pointer is into headers and lasts only as long as they stay unchanged.
const std::string* HttpRequest::Find(std::string_view name) const {
  for (const Header& h : headers)
    if (h.name == name) return &h.value;
  return nullptr;
}

std::size_t HttpRequest::Count(std::string_view name) const {
  return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(), [&](const Header& h) { return h.name == name; }));
}

HttpParse ParseHttpRequest(std::string_view bytes) {
  // Every line ends in CR LF; a lone CR or LF is refused, so that no two readers of this
  // stream could see different requests in it.
  const std::size_t window = std::min(bytes.size(), HeadLimit);
  // Views into the caller's bytes; what outlives the call is copied into the request's strings
  // further down.
  std::vector<std::string_view> lines;
  std::size_t start = 0, end = std::string_view::npos;
  for (std::size_t i = 0; i < window; ++i) {
    const char c = bytes[i];
    if (c == '\n') return Bad(400, "a line ends in LF without CR");
    if (c != '\r') continue;
    // A CR as the last byte is undecided, not wrong: the loop ends without a blank line found, and
    // the next call sees the same bytes again with more behind them.
    if (i + 1 >= bytes.size()) break;  // the LF may still come
    if (bytes[i + 1] != '\n') return Bad(400, "CR without LF");
    // The LF lies just outside the window, so the head cannot fit; the checks after the loop
    // refuse it.
    if (i + 1 >= window) break;
    const std::string_view line = bytes.substr(start, i - start);
    if (lines.empty() && line.size() > RequestLineLimit) return Bad(414, "the request line is too long");
    start = i + 2;
    ++i;
    if (line.empty()) {
      if (lines.empty()) return Bad(400, "an empty line before the request");
      end = start;
      break;
    }
    lines.push_back(line);
    // The one extra line is the request line, which is in the same list as the header lines.
    if (lines.size() > HeaderCountLimit + 1) return Bad(431, "too many header fields");
  }
  if (end == std::string_view::npos) {
    if (lines.empty() && std::min(bytes.size(), window) > RequestLineLimit) return Bad(414, "the request line is too long");
    // The caller never shows more than HeadLimit bytes, so a full window without its blank line
    // could not become whole by waiting. It has to be refused here rather than reported as
    // incomplete.
    if (bytes.size() >= HeadLimit) return Bad(431, "the request head is too long");
    return {};  // incomplete
  }

  HttpParse out;
  HttpRequest& r = out.request;
  // method SP target SP HTTP/1.x
  const std::string_view line = lines.front();
  // Exactly two spaces are allowed. In "GET /x HTTP/1.1" sp1 is 3 and sp2 is 6, so the target is
  // the 2 characters from 4 and the version starts at 7.
  const std::size_t sp1 = line.find(' '), sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return Bad(400, "the request line is not \"METHOD TARGET HTTP/1.1\"");
  const std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                         version = line.substr(sp2 + 1);
  if (!Token(method)) return Bad(400, "the method is no token");
  if (target.empty() || target.front() != '/') return Bad(400, "the target is no path");
  if (!std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
    return Bad(400, "the target holds a character URLs never do");
  // The shape is checked before the major number, so "HTTP/2.0" gets 505 below while "HTTP/11"
  // gets 400. The length comes first because the fixed positions 5, 6 and 7 are read after it.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
      version[5] > '9' || version[7] < '0' || version[7] > '9')
    return Bad(400, "no HTTP version");
  if (version[5] != '1') return Bad(505, "only HTTP/1.x is served");
  r.method = method;
  r.target = target;
  r.minorVersion = version[7] - '0';

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view h = lines[i];
    // front() needs a character, and there is one: an empty line ended the loop above and was not
    // stored.
    if (h.front() == ' ' || h.front() == '\t') return Bad(400, "a folded header line");
    const std::size_t colon = h.find(':');
    if (colon == std::string_view::npos) return Bad(400, "a header line without ':'");
    const std::string_view name = h.substr(0, colon), value = Trim(h.substr(colon + 1));
    // The name is not trimmed, so a space before the colon, as in "Host : a", fails here.
    if (!Token(name)) return Bad(400, "a header name is no token");
    if (!std::all_of(value.begin(), value.end(), [](char c) { return ValueChar(static_cast<unsigned char>(c)); }))
      return Bad(400, "a header value holds a control character");
    Header header{std::string(name), std::string(value)};
    // Stored in lower case so that Find and Count can compare names directly.
    std::transform(header.name.begin(), header.name.end(), header.name.begin(), Lower);
    r.headers.push_back(std::move(header));
  }

  const std::size_t hosts = r.Count("host");
  // HTTP/1.0 may leave Host out; from 1.1 on exactly one is required.
  if (hosts > 1 || (hosts == 0 && r.minorVersion >= 1)) return Bad(400, "one Host header is needed");
  if (r.Count("transfer-encoding") > 0) return Bad(501, "a request body is not read");
  if (r.Count("content-length") > 1) return Bad(400, "more than one Content-Length");
  if (const std::string* length = r.Find("content-length")) {
    if (length->empty() || length->size() > 18 ||
        !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; }))
      return Bad(400, "Content-Length is no number");
    // The number is only tested for being zero and never converted: "0" and "000" pass, "5" is
    // refused.
    if (length->find_first_not_of('0') != std::string::npos) return Bad(413, "a request body is not read");
  }
  out.state = HttpParse::State::Done;
  // The offset just behind the blank line. "GET / HTTP/1.1", "Host: a" and the blank line take 16,
  // 9 and 2 bytes with their line ends, so it is 27. The caller reads exactly that many, which
  // leaves frames sent right behind a handshake in the socket.
  out.consumed = end;
  return out;
}

// Looks through a comma-separated list without regard to case. For "keep-alive, Upgrade" the first
// pass compares "keep-alive" and drops 11 characters; the second trims " Upgrade" and matches
// "upgrade".
bool HasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    if (SameText(Trim(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// There are three outcomes: asked unset means an ordinary page request, asked with a status is a
// refusal to send, and asked with a key lets the handshake go on.
Upgrade CheckUpgrade(const HttpRequest& r) {
  Upgrade out;
  const std::string* upgrade = r.Find("upgrade");
  if (!upgrade || !HasToken(*upgrade, "websocket")) return out;
  out.asked = true;
  // asked is set before this is ever used, so a faulty handshake is answered with its error and
  // not served as a page.
  const auto refuse = [&](int status, const char* why) {
    out.status = status;
    out.reason = why;
    return out;
  };
  if (r.method != "GET" || r.minorVersion < 1) return refuse(400, "a WebSocket needs GET over HTTP/1.1");
  const std::string* connection = r.Find("connection");
  if (r.Count("upgrade") != 1 || !connection || r.Count("connection") != 1 || !HasToken(*connection, "upgrade"))
    return refuse(400, "a WebSocket needs Connection: Upgrade");
  const std::string* version = r.Find("sec-websocket-version");
  if (!version || r.Count("sec-websocket-version") != 1 || *version != "13")
    return refuse(426, "only WebSocket version 13 is spoken");
  // 16 random bytes in base64: 22 characters, the last of which holds 2 bits only, and "==".
  const std::string* key = r.Find("sec-websocket-key");
  // The size is tested before the fixed positions are read. 22 characters carry 132 bits for a key
  // of 128, so the last one must end in four zero bits: the values 0, 16, 32 and 48, which are A,
  // Q, g and w. It has passed Base64Char by then, so strchr is not handed a NUL, which it would
  // find.
  if (!key || r.Count("sec-websocket-key") != 1 || key->size() != 24 || key->compare(22, 2, "==") != 0 ||
      !std::all_of(key->begin(), key->begin() + 22, Base64Char) || std::strchr("AQgw", (*key)[21]) == nullptr)
    return refuse(400, "Sec-WebSocket-Key is not 16 bytes in base64");
  out.key = *key;
  return out;
}

// Statuses a page returns that are not listed still get a phrase, "Error".
std::string_view StatusText(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

std::string HttpResponse(int status, std::string_view type, std::string_view body,
                         const std::vector<std::pair<std::string, std::string>>& headers, bool head) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(StatusText(status)) + "\r\n";
  if (!type.empty()) out += "Content-Type: " + std::string(type) + "\r\n";
  // Gives the body's length for HEAD too, although the body itself is then left out: the headers
  // match those of a GET.
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (!head) out += body;
  return out;
}

std::string UpgradeResponse(std::string_view accept) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         std::string(accept) + "\r\n\r\n";
}

// --- frames -----------------------------------------------------------------------------------

HeaderParse ParseClientFrameHeader(std::string_view bytes) {
  // Returned as it stands, this asks for more bytes; Feed then calls again with the same frame
  // from its start. Faults are reported as soon as their bytes are there, so a wrong opcode or a
  // missing mask is refused after two bytes.
  HeaderParse out;
  const auto bad = [&](int code, const char* why) {
    out.state = HeaderParse::State::Bad;
    out.code = code;
    out.reason = why;
    return out;
  };
  if (bytes.size() < 2) return out;
  // Unsigned first: a plain char may be signed, and bytes from 0x80 up would then spread their
  // sign bit into the shifts and tests.
  const auto b0 = static_cast<std::uint8_t>(bytes[0]), b1 = static_cast<std::uint8_t>(bytes[1]);
  FrameHeader& h = out.header;
  h.fin = (b0 & 0x80) != 0;
  h.opcode = b0 & 0x0F;
  if (b0 & 0x70) return bad(CloseProtocolError, "reserved bits set (no extension was agreed)");
  // The opcode's bit 3 marks Close, Ping and Pong.
  const bool control = (h.opcode & 0x8) != 0;
  if (h.opcode != Continuation && h.opcode != Text && h.opcode != Binary && h.opcode != Close && h.opcode != Ping &&
      h.opcode != Pong)
    return bad(CloseProtocolError, "unknown opcode");
  if (!(b1 & 0x80)) return bad(CloseProtocolError, "a client's frame is not masked");
  const std::uint8_t len7 = b1 & 0x7F;
  if (control && (!h.fin || len7 > ControlPayloadLimit))
    return bad(CloseProtocolError, "a control frame fragmented or over 125 bytes");
  std::size_t pos = 2;
  // 126 and 127 are markers for a length in the next 2 or 8 bytes, high byte first. The bytes 0x01
  // 0x00 after 126 make 256.
  if (len7 == 126) {
    if (bytes.size() < 4) return out;
    h.length = (std::uint64_t{static_cast<std::uint8_t>(bytes[2])} << 8) | static_cast<std::uint8_t>(bytes[3]);
    if (h.length < 126) return bad(CloseProtocolError, "a length not in its shortest form");
    pos = 4;
  } else if (len7 == 127) {
    if (bytes.size() < 10) return out;
    for (int i = 0; i < 8; ++i) h.length = (h.length << 8) | static_cast<std::uint8_t>(bytes[2 + static_cast<std::size_t>(i)]);
    if (h.length >> 63) return bad(CloseProtocolError, "a length with its top bit set");
    if (h.length <= 0xFFFF) return bad(CloseProtocolError, "a length not in its shortest form");
    pos = 10;
  } else {
    h.length = len7;
  }
  if (bytes.size() < pos + 4) return out;
  for (std::size_t i = 0; i < 4; ++i) h.mask[i] = static_cast<std::uint8_t>(bytes[pos + i]);
  // Size of the header with its mask, where the payload begins: 6, 8 or 14 bytes, by the form of
  // the length.
  h.size = pos + 4;
  out.state = HeaderParse::State::Done;
  return out;
}

// Decodes character by character and refuses what strict UTF-8 does. For E2 82 AC, more is 2 and
// cp goes 0x2, 0x82, 0x20AC, which is in range.
bool ValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t more;
    std::uint32_t cp, least;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, cp = c & 0x07, least = 0x10000;
    } else {
      return false;  // a continuation byte first, an overlong lead (C0, C1) or beyond F4
    }
    // The lead byte needs `more` bytes behind it; a text cut off inside a character is invalid.
    if (n - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // least catches overlong forms the lead byte lets through, such as E0 80 80, which decodes to
    // 0. The upper bound catches F4 90 80 80, which is 0x110000; the last range is the surrogates.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// Builds one whole, unmasked frame in the shortest length form, as a server must send it. A
// payload of 300 bytes gets 126, 0x01, 0x2C as its length. The 10 reserved bytes are the longest
// header.
std::string ServerFrame(std::uint8_t opcode, std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + 10);
  out += static_cast<char>(0x80 | opcode);
  const std::uint64_t n = payload.size();
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    out += static_cast<char>(126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  }
  out += payload;
  return out;
}

std::string CloseFrame(int code, std::string_view reason) {
  // The code takes 2 of the 125 bytes, leaving 123 for the reason. The loop then steps back while
  // the first byte dropped is a continuation byte, so no character is split: one ASCII letter
  // followed by three-byte characters is cut at 121.
  std::size_t cut = std::min<std::size_t>(reason.size(), ControlPayloadLimit - 2);
  while (cut > 0 && cut < reason.size() && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  std::string payload;
  payload += static_cast<char>((code >> 8) & 0xFF);
  payload += static_cast<char>(code & 0xFF);
  payload += reason.substr(0, cut);
  return ServerFrame(Close, payload);
}

// Ends the reader for good and drops what it held. Views into buffer_ are invalid afterwards, so
// Feed does not touch them again.
MessageReader::Event MessageReader::Fault(int code, std::string reason) {
  ended_ = true;
  buffer_.clear();
  message_.clear();
  return {Event::Kind::Fault, std::move(reason), code};
}

// Takes bytes in pieces of any size and returns, in order, the events they complete. An unfinished
// frame stays in buffer_ for the next call; messages completed before a fault are still returned
// ahead of it.
std::vector<MessageReader::Event> MessageReader::Feed(std::string_view bytes) {
  std::vector<Event> events;
  if (ended_) return events;
  buffer_.append(bytes.data(), bytes.size());
  std::size_t pos = 0;
  while (!ended_) {
    const std::string_view rest = std::string_view(buffer_).substr(pos);
    const HeaderParse parse = ParseClientFrameHeader(rest);
    if (parse.state == HeaderParse::State::Incomplete) break;
    if (parse.state == HeaderParse::State::Bad) {
      events.push_back(Fault(parse.code, parse.reason));
      return events;
    }
    const FrameHeader& h = parse.header;
    // Refused from the header alone: nothing of such a frame is kept.
    if (h.opcode == Binary) {
      events.push_back(Fault(CloseUnsupportedData, "binary messages are not read"));
      return events;
    }
    if (h.opcode == Continuation && !fragmented_) {
      events.push_back(Fault(CloseProtocolError, "a continuation of no message"));
      return events;
    }
    if (h.opcode == Text && fragmented_) {
      events.push_back(Fault(CloseProtocolError, "a new message inside a fragmented one"));
      return events;
    }
    // Compares with the room left instead of adding, as a length near 2^63 could overflow a sum.
    // With a limit of 100 and 60 bytes collected the room is 40, so a continuation of 41 is
    // refused. This also bounds what buffer_ has to hold for one frame.
    if ((h.opcode == Text || h.opcode == Continuation) && h.length > limit_ - std::min(limit_, message_.size())) {
      events.push_back(Fault(CloseTooBig, "the message is longer than " + std::to_string(limit_) + " bytes"));
      return events;
    }
    const auto length = static_cast<std::size_t>(h.length);
    // Cannot go below zero: a parsed header lies wholly inside rest.
    if (rest.size() - h.size < length) break;
    std::string payload(rest.substr(h.size, length));
    // The mask starts again at its first byte for each frame, fragments included.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ h.mask[i % 4]);
    // Only the position moves here; the used bytes are erased once after the loop, so many small
    // frames in one chunk do not shift the buffer each time.
    pos += h.size + length;
    // Pongs and unfinished fragments yield no event. Take may also set ended_, which stops the
    // loop before anything behind a Close is parsed.
    if (std::optional<Event> e = Take(h, std::move(payload))) events.push_back(std::move(*e));
  }
  if (ended_)
    buffer_.clear();
  else
    buffer_.erase(0, pos);
  return events;
}

// Expects an unmasked payload and an order of frames Feed has already checked. Control frames
// leave message_ and fragmented_ alone, so a Ping may arrive between two fragments.
std::optional<MessageReader::Event> MessageReader::Take(const FrameHeader& h, std::string payload) {
  switch (h.opcode) {
    case Text:
    case Continuation:
      message_ += payload;
      fragmented_ = !h.fin;
      if (fragmented_) return std::nullopt;
      // Checked on the joined message, since a character may be split between two fragments.
      if (!ValidUtf8(message_)) return Fault(CloseInvalidData, "the text is not UTF-8");
      // The exchange leaves message_ empty for the next message.
      return Event{Event::Kind::Text, std::exchange(message_, {}), 0};
    case Ping: return Event{Event::Kind::Ping, std::move(payload), 0};
    case Pong: return std::nullopt;
    case Close: {
      if (payload.empty()) {
        ended_ = true;
        // Stands for a Close without a code; the socket answers it with an empty Close instead of
        // sending this value.
        return Event{Event::Kind::Close, {}, CloseNoStatus};
      }
      if (payload.size() == 1) return Fault(CloseProtocolError, "a close code of one byte");
      // High byte first: 0x03 0xE8 is 1000.
      const int code = (static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]);
      // The gaps are deliberate in the protocol: 1005 and 1006, for instance, are only reported
      // locally and never sent in a frame.
      const bool known = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
      if (!known) return Fault(CloseProtocolError, "a close code no peer may send");
      std::string reason = payload.substr(2);
      if (!ValidUtf8(reason)) return Fault(CloseInvalidData, "the close reason is not UTF-8");
      ended_ = true;
      return Event{Event::Kind::Close, std::move(reason), code};
    }
    default: return Fault(CloseProtocolError, "unknown opcode");
  }
}

}  // namespace web::wire
