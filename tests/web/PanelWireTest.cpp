// The web panel's own HTTP request reader and WebSocket frame reader, fed bytes: what is read,
// what is refused with which status or close code, and that nothing oversized is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/server/PanelWire.h"

namespace {

using namespace web::wire;
using Kind = MessageReader::Event::Kind;

// A client's frame: masked with a fixed key, the length in the form `form` asks (0: shortest).
std::string ClientFrame(std::uint8_t first, std::string_view payload, int form = 0, bool masked = true) {
  // The caller gives the whole first byte, final bit and opcode together, so a test can also set
  // bits that no proper client sends: 0xC1 is a final text frame with a reserved bit set.
  std::string out(1, static_cast<char>(first));
  const std::uint8_t mask = masked ? 0x80 : 0;
  const std::size_t n = payload.size();
  // Form 0 takes 7 bits up to 125 bytes, 16 bits from 126 to 65535 and 64 bits above. Asking for
  // 16 or 64 with a short payload gives a longer length than needed, which the fault cases rely
  // on.
  if (form == 0) form = n < 126 ? 7 : n <= 0xFFFF ? 16 : 64;
  if (form == 7) {
    // The length shares its byte with the mask bit, so a caller that forces this form must keep
    // the payload under 126: 126 and 127 announce the longer forms. A masked "hi" gives 0x82.
    out += static_cast<char>(mask | n);
  } else if (form == 16) {
    out += static_cast<char>(mask | 126);
    // The high byte goes first: 4097 is 0x1001 and is written as 10 01.
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(mask | 127);
    // The length is widened before the shift, as shifting a 32-bit size_t by 56 would be
    // undefined.
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xFF);
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) out.append(key, 4);
  // The key repeats every four bytes and starts anew with each frame: "hi" goes out as 0x68 ^ 0x12
  // = 0x7A and 0x69 ^ 0x34 = 0x5D.
  for (std::size_t i = 0; i < n; ++i) out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return out;
}
// Without `fin` the opcode stays text but the final bit is clear, so the message stays open until
// a MoreFrame with `fin` ends it.
std::string TextFrame(std::string_view text, bool fin = true) { return ClientFrame(fin ? 0x81 : 0x01, text); }
std::string MoreFrame(std::string_view text, bool fin = true) { return ClientFrame(fin ? 0x80 : 0x00, text); }
std::string CloseOf(int code, std::string_view reason = {}) {
  // A close payload starts with its code, high byte first: 1001 is 0x03E9 and becomes 03 E9. The
  // range of the code is not checked here, so that forbidden ones can be sent too.
  std::string p{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return ClientFrame(0x88, p + std::string(reason));
}

// The largest message the readers below accept, unless a test gives another. A payload of just
// this size already needs the 16-bit length.
constexpr std::size_t Limit = 4096;

TEST(PanelWireHttp, ReadsAGoodRequestHeadAndRefusesEveryBadOneWithItsStatus) {
  const std::string good = "GET /ws?token=ab HTTP/1.1\r\nHost: 127.0.0.1:8521\r\nOrigin:  http://127.0.0.1:8521 \r\n\r\n";
  // The bytes behind the empty line are not part of the head. `consumed` has to stop before
  // "extra", as it tells the caller where the next bytes begin.
  const HttpParse ok = ParseHttpRequest(good + "extra");
  ASSERT_EQ(ok.state, HttpParse::State::Done) << ok.reason;
  EXPECT_EQ(ok.consumed, good.size());
  EXPECT_EQ(ok.request.method, "GET");
  EXPECT_EQ(ok.request.target, "/ws?token=ab");
  // The lookup ignores case, since the request spells it "Origin", and the value comes back
  // without the two blanks before it and the one after it.
  ASSERT_NE(ok.request.Find("origin"), nullptr);
  EXPECT_EQ(*ok.request.Find("origin"), "http://127.0.0.1:8521");
  EXPECT_EQ(ParseHttpRequest("GET / HTTP/1.0\r\n\r\n").state, HttpParse::State::Done) << "HTTP/1.0 needs no Host";
  // A Content-Length of 0 announces no body and passes; the POST with a length of 5 in the table
  // is refused with 413.
  EXPECT_EQ(ParseHttpRequest("GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n").state, HttpParse::State::Done);

  const struct {
    std::string bytes;
    int status;  // 0: incomplete
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n", 0},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r", 0},
      {"GET / HTTP/1.1\r\nHost: a\n\n", 400},                    // bare LF
      {"GET / HTTP/1.1\rHost: a\r\n\r\n", 400},                  // bare CR
      {"\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n", 400},            // empty line first
      {"GET / HTTP/1.1\r\n\r\n", 400},                           // no Host
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},     // two
      {"GET  / HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"GET / HTTP/1.1 x\r\nHost: a\r\n\r\n", 400},
      {"GET http://a/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},        // absolute form
      {"GET /\x7f HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"G(T / HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\nHost: a\r\n\r\n", 505},
      {"GET / HTTX/1.1\r\nHost: a\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost a\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n", 400},
      {std::string("GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n", 29), 400},
      {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", 413},
      {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 5x\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"GET /" + std::string(RequestLineLimit, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", 414},
      {"GET /" + std::string(RequestLineLimit, 'a'), 414},  // refused before its end comes
      {"GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(HeadLimit, 'v'), 431},
      {[] {
         // Together with Host this makes two fields more than HeaderCountLimit. The lambda is
         // called on the spot, so the table holds the finished string.
         std::string s = "GET / HTTP/1.1\r\nHost: a\r\n";
         for (std::size_t i = 0; i < HeaderCountLimit + 1; ++i) s += "X: 1\r\n";
         return s + "\r\n";
       }(),
       431},
  };
  for (const auto& c : cases) {
    const HttpParse p = ParseHttpRequest(c.bytes);
    // An incomplete head is no error: more bytes may still finish it, so neither status nor reason
    // is looked at.
    if (c.status == 0) {
      EXPECT_EQ(p.state, HttpParse::State::Incomplete) << c.bytes;
    } else {
      EXPECT_EQ(p.state, HttpParse::State::Bad) << c.bytes;
      EXPECT_EQ(p.status, c.status) << c.bytes << ": " << p.reason;
      EXPECT_FALSE(p.reason.empty());
    }
  }
}

TEST(PanelWireHttp, AHandshakeNeedsVersion13AndAKeyOfSixteenBytes) {
  // `headers` is put between a good start and the closing empty line, so each field in it must
  // bring its own CRLF. The head has to parse as Done, which makes any refusal one of
  // CheckUpgrade. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  const auto check = [](const std::string& headers) {
    const HttpParse p = ParseHttpRequest("GET /ws HTTP/1.1\r\nHost: a\r\n" + headers + "\r\n");
    EXPECT_EQ(p.state, HttpParse::State::Done) << headers;
    return CheckUpgrade(p.request);
  };
  // "WebSocket" in mixed case and "Upgrade" as the second item of a list: both have to be
  // recognised, or the good handshake fails.
  const std::string upgrade = "Upgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n";
  const Upgrade good = check(upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
  EXPECT_TRUE(good.asked);
  EXPECT_EQ(good.status, 0) << good.reason;
  EXPECT_EQ(good.key, "dGhlIHNhbXBsZSBub25jZQ==");
  // A plain request is told apart by `asked`, not by an error status.
  EXPECT_FALSE(check("").asked);
  const struct {
    std::string headers;
    // The first entry has no Connection field. A missing version gets the same 426 as a wrong one.
    // The key without its last four characters decodes to 15 bytes instead of 16, and a second key
    // is refused even when it equals the first.
    int status;
  } bad[] = {
      {"Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", 400},
      {upgrade + "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", 426},
      {upgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", 426},
      {upgrade + "Sec-WebSocket-Version: 13\r\n", 400},
      {upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZR==\r\n", 400},  // 2 bits left over
      {upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25j\r\n", 400},
      {upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub2*jZQ==\r\n", 400},
      {upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
       400},
  };
  for (const auto& c : bad) {
    const Upgrade u = check(c.headers);
    // `asked` stays true for a faulty handshake, so it does not mean that the upgrade may go
    // ahead; `status` has to be 0 as well.
    EXPECT_TRUE(u.asked) << c.headers;
    EXPECT_EQ(u.status, c.status) << c.headers;
  }
}

TEST(PanelWireFrames, TextAndItsFragmentsAreJoinedWithControlFramesBetweenThem) {
  MessageReader reader(Limit);
  // Six frames give three events: the ping comes out first, because the text around it is still
  // open, then the joined text, then "zwei ä". The pong gives no event.
  const std::string stream = TextFrame("{\"type\":", false) + ClientFrame(0x89, "hi") + MoreFrame("\"undo\"", false) +
                             MoreFrame("}") + TextFrame("zwei ä") + ClientFrame(0x8A, "pong?");
  // Byte by byte: every frame is read whatever the pieces it arrives in.
  std::vector<MessageReader::Event> events;
  // The view points at a loop variable that changes with every turn, so the reader passes only if
  // it keeps its own copy of the bytes.
  for (char c : stream)
    for (auto& e : reader.Feed(std::string_view(&c, 1))) events.push_back(std::move(e));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Kind::Ping);
  EXPECT_EQ(events[0].data, "hi");
  EXPECT_EQ(events[1].kind, Kind::Text);
  EXPECT_EQ(events[1].data, "{\"type\":\"undo\"}");
  EXPECT_EQ(events[2].data, "zwei ä");
  EXPECT_EQ(reader.Held(), 0u);
  EXPECT_FALSE(reader.Ended());
  // The longest forms of a length, where the length needs them.
  const std::string big(Limit, 'x');
  // A payload of exactly the limit is accepted; one byte more is a fault in the next test.
  const auto e = MessageReader(Limit).Feed(TextFrame(big));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].data, big);
  // 70000 is above 65535 and forces the 64-bit length. The limit is raised to 131072 so that the
  // size itself is no fault.
  const auto whole = MessageReader(1 << 17).Feed(TextFrame(std::string(70000, 'y')));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].data.size(), 70000u);
}

TEST(PanelWireFrames, EveryFaultClosesWithItsCodeAndNothingAfterItIsRead) {
  // 2049 bytes fit the limit alone, but two such fragments make 4098. The limit thus has to count
  // the joined message, not the single frame.
  const std::string half(Limit / 2 + 1, 'h');
  const struct {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"unmasked", ClientFrame(0x81, "hi", 0, false), CloseProtocolError},
      {"reserved bit", ClientFrame(0xC1, "hi"), CloseProtocolError},
      {"unknown opcode", ClientFrame(0x83, "hi"), CloseProtocolError},
      {"binary", ClientFrame(0x82, "hi"), CloseUnsupportedData},
      {"ping over 125 bytes", ClientFrame(0x89, std::string(126, 'p')), CloseProtocolError},
      {"fragmented ping", ClientFrame(0x09, "p"), CloseProtocolError},
      {"continuation of nothing", MoreFrame("x"), CloseProtocolError},
      {"text inside a fragmented text", TextFrame("a", false) + TextFrame("b"), CloseProtocolError},
      {"16-bit length under 126", ClientFrame(0x81, "hi", 16), CloseProtocolError},
      {"64-bit length under 65536", ClientFrame(0x81, "hi", 64), CloseProtocolError},
      {"one frame over the limit", TextFrame(std::string(Limit + 1, 'x')), CloseTooBig},
      {"fragments over the limit", TextFrame(half, false) + MoreFrame(half), CloseTooBig},
      {"bad UTF-8", TextFrame("\xC3\x28"), CloseInvalidData},
      {"UTF-8 split over fragments, then cut", TextFrame("\xE2\x82", false) + MoreFrame("x"), CloseInvalidData},
      {"close of one byte", ClientFrame(0x88, "\x03"), CloseProtocolError},
      {"close code 1005", CloseOf(1005), CloseProtocolError},
      {"close code 999", CloseOf(999), CloseProtocolError},
      {"close reason not UTF-8", CloseOf(1000, "\xFF"), CloseInvalidData},
  };
  for (const auto& c : cases) {
    MessageReader reader(Limit);
    // The fault is all there is: nothing before it is taken, nothing after it read.
    const auto events = reader.Feed(c.bytes + TextFrame("after"));
    ASSERT_EQ(events.size(), 1u) << c.what;
    EXPECT_EQ(events[0].kind, Kind::Fault) << c.what;
    EXPECT_EQ(events[0].code, c.code) << c.what << ": " << events[0].data;
    // The end is lasting: a later call with a good frame gives no events either.
    EXPECT_TRUE(reader.Ended()) << c.what;
    EXPECT_TRUE(reader.Feed(TextFrame("later")).empty()) << c.what;
  }
}

TEST(PanelWireFrames, AnOversizedLengthIsRefusedFromTheHeaderAlone) {
  // Only the header of a frame announcing a gigabyte (and one with the top bit): nothing waits
  // for the payload, and nothing is kept.
  for (const std::string& header : {std::string("\x81\xFF\x00\x00\x00\x00\x40\x00\x00\x00\x01\x02\x03\x04", 14),
                                   std::string("\x81\xFF\x80\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04", 14),
                                   std::string("\x81\xFE\x10\x01\x01\x02\x03\x04", 8)}) {
    // The strings are built with explicit lengths because they contain zero bytes. In the first,
    // FF means masked with a 64-bit length, and 40 00 00 00 is 2^30. The last has a 16-bit length
    // of 0x1001, or 4097, just one over the limit.
    MessageReader reader(Limit);
    const auto events = reader.Feed(header);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Fault);
    // Only a nonzero code is asked for, so the test does not fix which one each of the three
    // headers gets.
    EXPECT_NE(events[0].code, 0);
    EXPECT_EQ(reader.Held(), 0u);
  }
  // A frame inside the limit whose payload has not come yet is held, and no more than it.
  MessageReader reader(Limit);
  const std::string frame = TextFrame(std::string(Limit, 'x'));
  EXPECT_TRUE(reader.Feed(std::string_view(frame).substr(0, 100)).empty());
  // The count includes the frame's header: 8 bytes of it and 92 of the payload.
  EXPECT_EQ(reader.Held(), 100u);
}

TEST(PanelWireFrames, TheClosingHandshakeEndsTheStream) {
  MessageReader reader(Limit);
  // The text before the close is still delivered, and the one behind it is dropped, though all
  // three come in one call.
  const auto events = reader.Feed(TextFrame("last") + CloseOf(1001, "going") + TextFrame("never"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, Kind::Close);
  EXPECT_EQ(events[1].code, 1001);
  EXPECT_EQ(events[1].data, "going");
  EXPECT_TRUE(reader.Ended());
  // A close without a payload is valid. It carries no code, so the reader reports CloseNoStatus in
  // its place.
  const auto bare = MessageReader(Limit).Feed(ClientFrame(0x88, ""));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].code, CloseNoStatus);
}

TEST(PanelWireFrames, Utf8IsCheckedStrictly) {
  // The invalid ones are overlong forms (C0 AF and E0 80 AF both spell "/"), the surrogate U+D800
  // (ED A0 80), values beyond U+10FFFF, a lone continuation byte, characters cut short and a byte
  // that never occurs. F4 8F BF BF is U+10FFFF itself, the last valid one.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"", true},          {"ascii", true},         {"\xC3\xA4", true},          {"\xE2\x82\xAC", true},
               {"\xF0\x9F\x8E\xA4", true}, {"\xF4\x8F\xBF\xBF", true}, {"\xC0\xAF", false},  {"\xE0\x80\xAF", false},
               {"\xED\xA0\x80", false},    {"\xF4\x90\x80\x80", false}, {"\xF5\x80\x80\x80", false}, {"\x80", false},
               {"\xC3", false},            {"\xE2\x82", false},     {"a\xFF", false}};
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.text;
}

TEST(PanelWireFrames, ServerFramesAreUnmaskedInTheShortestLengthAndACloseReasonIsCutAtACharacter) {
  EXPECT_EQ(ServerFrame(Text, "hi"), std::string("\x81\x02hi", 4));
  // The second byte has no mask bit: 7E is 126, the mark of the 16-bit length, and 00 7E is the
  // length itself.
  EXPECT_EQ(ServerFrame(Text, std::string(126, 'x')).substr(0, 4), std::string("\x81\x7E\x00\x7E", 4));
  EXPECT_EQ(ServerFrame(Text, std::string(65536, 'x')).substr(0, 10), std::string("\x81\x7F\x00\x00\x00\x00\x00\x01\x00\x00", 10));
  std::string reason;
  for (int i = 0; i < 60; ++i) reason += "ä";  // 120 bytes ...
  reason += "€";  // ... and 3 more would be 123: the limit exactly
  reason += "x";
  const std::string close = CloseFrame(1008, reason);
  ASSERT_LE(close.size(), 2 + ControlPayloadLimit);
  // 7D is a payload of 125 bytes: two for the code, 03 F0 for 1008, and 123 of the reason. The
  // final "x" no longer fits.
  EXPECT_EQ(close.substr(0, 4), std::string("\x88\x7D\x03\xF0", 4));
  EXPECT_TRUE(ValidUtf8(close.substr(4)));
  // 121 and the three bytes of "€" make 124, one more than fits. Cutting at 123 would leave two
  // thirds of a character, so the reason ends after the last "a".
  const std::string cut = CloseFrame(1008, std::string(121, 'a') + "€");
  EXPECT_EQ(cut.size(), 2u + 2 + 121) << "a character that does not fit whole is left out";
}

}  // namespace
