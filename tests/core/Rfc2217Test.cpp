// The Telnet client of a serial device server: what it says, how it answers the server, how it
// gets the serial line's bytes out of the stream, and network port names.
#include <gtest/gtest.h>

#include <vector>

#include "core/NetworkPortName.h"
#include "core/Rfc2217.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace core::telnet;
using State = Rfc2217Client::State;

// The two outputs of Receive: data holds the serial line's bytes, reply what has to be sent back
// to the server.
struct Received {
  Bytes data, reply;
};

// Starts with empty buffers on each call, so the reply belongs to these bytes alone, while the
// client keeps its negotiation state between calls.
Received Feed(Rfc2217Client& client, const Bytes& bytes) {
  Received r;
  client.Receive(bytes.data(), bytes.size(), r.data, r.reply);
  return r;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The server's answer to a baud request: the request's code plus ServerOffset, then the rate in
// four bytes, highest first. 115200 is 0x0001C200 and gives 00 01 C2 00. An FF byte is not doubled
// here, so the rate must not contain one.
Bytes BaudAnswer(std::uint32_t baud) {
  return {IAC, SB, OptComPort, SetBaudRate + ServerOffset, static_cast<std::uint8_t>(baud >> 24),
          static_cast<std::uint8_t>(baud >> 16), static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud),
          IAC, SE};
}

TEST(Rfc2217, StartAsksForBinarySuppressedGoAheadAndTheComPortOption) {
  Rfc2217Client client(57600);
  EXPECT_EQ(client.Start(), (Bytes{IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 3, IAC, DO, 3, IAC, WILL, 44}));
  EXPECT_EQ(client.state(), State::Negotiating);
}

// The settings may go out only after the server's DO for option 44, and only once. Start comes
// first so that this DO counts as the answer to our WILL.
TEST(Rfc2217, TheServersAgreementSendsTheLineSettingsByteExact) {
  // 0x0001C200 = 115200: SET-BAUDRATE, then 8 data bits, no parity, one stop bit, no flow
  // control, DTR on, RTS on.
  const Bytes expected{IAC, SB, 44, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE, IAC, SB, 44, 2, 8, IAC, SE,
                       IAC, SB, 44, 3, 1, IAC, SE, IAC, SB, 44, 4, 1, IAC, SE, IAC, SB, 44, 5, 1, IAC, SE,
                       IAC, SB, 44, 5, 8, IAC, SE, IAC, SB, 44, 5, 11, IAC, SE};
  Rfc2217Client client(115200);
  client.Start();
  const Received r = Feed(client, {IAC, DO, OptComPort});
  EXPECT_EQ(r.reply, expected);  // no WILL again: it answered ours
  EXPECT_EQ(client.state(), State::Ready);
  EXPECT_TRUE(Feed(client, {IAC, DO, OptComPort}).reply.empty()) << "a repeated DO sends the settings again";
}

// 65535 is 00 00 FF FF on the wire, and each FF has to be sent twice or the server would take it
// for the start of a command. The first block is thus 4 + 2 + 4 + 2 = 12 bytes, the length of the
// slice compared.
TEST(Rfc2217, ABaudWithAnFFByteIsDoubledInsideTheSubnegotiation) {
  const Bytes settings = Rfc2217Client::LineSettings(0x0000FFFF);
  EXPECT_EQ(Bytes(settings.begin(), settings.begin() + 12), (Bytes{IAC, SB, 44, 1, 0, 0, IAC, IAC, IAC, IAC, IAC, SE}));
}

// Answering only changes keeps two Telnet ends from confirming each other's confirmations for
// ever.
TEST(Rfc2217, NegotiationAnswersOnlyChangesAndDeclinesWhatItDoesNotOffer) {
  struct Case {
    const char* what;
    Bytes fromServer;
    Bytes reply;
  };
  // In the withdrawal row the DO is silent, as it agrees to our WILL; only the DONT changes
  // something and gets the single WONT.
  const Case cases[] = {
      {"the server agrees to what we asked: nothing to say", {IAC, DO, 0, IAC, WILL, 0, IAC, WILL, 3}, {}},
      {"echo offered by the server is declined", {IAC, WILL, 1}, {IAC, DONT, 1}},
      {"terminal type asked of us is refused", {IAC, DO, 24}, {IAC, WONT, 24}},
      {"binary agreed, then withdrawn by the server", {IAC, DO, 0, IAC, DONT, 0}, {IAC, WONT, 0}},
      {"refusal of an option we only asked for needs no answer", {IAC, WONT, 3}, {}},
      {"a DONT of what is off is ignored", {IAC, DONT, 24}, {}},
  };
  for (const Case& c : cases) {
    Rfc2217Client client(57600);
    client.Start();
    const Received r = Feed(client, c.fromServer);
    EXPECT_EQ(r.reply, c.reply) << c.what;
    EXPECT_TRUE(r.data.empty()) << c.what;
  }
}

// A read from the network can end anywhere, even between IAC and its command or between the two
// halves of a doubled FF, so the decoder must keep its place from one call to the next.
TEST(Rfc2217, DecodingUndoesDoublingAndStripsCommandsAcrossAnySplit) {
  // FC .. FF with commands between: NOP, go-ahead, a notify-modemstate subnegotiation (which
  // holds a doubled FF itself), a negotiation.
  const Bytes stream{0xFC, 0xA1, IAC, IAC, 0x00, IAC, 241, 0x02, IAC, 249, IAC, SB, 44, 107, IAC, IAC, IAC, SE,
                     IAC, WILL, 3, 0xFF - 1, IAC, IAC};
  // FC and FE are Telnet command codes too, but count as data here because no IAC stands before
  // them. The FF inside the subnegotiation must not appear, and WILL 3 answers our own DO, so
  // there is no reply.
  const Bytes line{0xFC, 0xA1, 0xFF, 0x00, 0x02, 0xFE, 0xFF};
  // Runs up to and including stream.size(), so that an empty first or second part is tried as
  // well. Both calls add to the same buffers.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    Rfc2217Client client(57600);
    client.Start();
    Bytes data, reply;
    client.Receive(stream.data(), split, data, reply);
    client.Receive(stream.data() + split, stream.size() - split, data, reply);
    EXPECT_EQ(data, line) << "split at " << split;
    EXPECT_TRUE(reply.empty()) << "split at " << split;
  }
}

TEST(Rfc2217, EscapedDataComesBackUnchanged) {
  Bytes all;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  all.insert(all.end(), {0xFF, 0xFF, 0xFF});
  Bytes wire;
  EscapeData(all.data(), all.size(), wire);
  // FF occurs four times, once in the run of all values and three times at the end, where the
  // neighbours must not merge; 259 bytes become 263.
  EXPECT_EQ(wire.size(), all.size() + 4);
  Rfc2217Client client(57600);
  EXPECT_EQ(Feed(client, wire).data, all);
}

TEST(Rfc2217, TheServersRefusalIsTold) {
  const Bytes agreed{IAC, DO, 44};
  struct Case {
    const char* what;
    Bytes fromServer;
    State state;
    const char* problem;  // a part of the problem's text, "" for none
  };
  // The client asked for 115200 baud, so an answer of 57600 is a refusal even though option 44 was
  // agreed. The answer that is cut short has two of its four rate bytes and must not be read as a
  // rate. In the last row the DO that follows a refusal must not turn the state back to Ready.
  const Case cases[] = {
      {"baud taken", Join(agreed, BaudAnswer(115200)), State::Ready, ""},
      {"no COM-PORT-OPTION", {IAC, DONT, 44}, State::Refused, "does not set the serial line"},
      {"baud kept at another rate", Join(agreed, BaudAnswer(57600)), State::Refused,
       "refused 115200 baud (its line runs at 57600 baud)"},
      {"a baud answer cut short by a command is no answer", Join(agreed, {IAC, SB, 44, 101, 0, 0, IAC, 241}),
       State::Ready, ""},
      {"a refusal before the agreement", Join(BaudAnswer(9600), agreed), State::Refused, "refused 115200"},
  };
  for (const Case& c : cases) {
    Rfc2217Client client(115200);
    client.Start();
    Feed(client, c.fromServer);
    EXPECT_EQ(client.state(), c.state) << c.what;
    // No problem is compared exactly, since a search for "" succeeds in every text and would prove
    // nothing.
    if (*c.problem == '\0')
      EXPECT_EQ(client.Problem(), "") << c.what;
    else
      EXPECT_NE(client.Problem().find(c.problem), std::string::npos) << c.what << ": " << client.Problem();
  }
}

TEST(NetworkPortName, NamesAreSplitOrRefusedWithTheirForm) {
  using Kind = core::NetworkPortName::Kind;
  struct Case {
    const char* name;
    bool network;
    Kind kind;
    const char* host;
    int port;
    bool error;
  };
  // Without a known prefix the name is a local port and the result is empty. Brackets let a host
  // contain colons, as ::1 does. Ports run from 1 to 65535, and the text must be a number to its
  // end, so 40a1 is not taken as 40.
  const Case cases[] = {
      {"/dev/ttyUSB0", false, Kind::RawTcp, "", 0, false},
      {"COM3", false, Kind::RawTcp, "", 0, false},
      {"tcp:192.168.1.20:4001", true, Kind::RawTcp, "192.168.1.20", 4001, false},
      {"rfc2217:box.local:2217", true, Kind::Rfc2217, "box.local", 2217, false},
      {"tcp:[::1]:65535", true, Kind::RawTcp, "::1", 65535, false},
      {"tcp:box", true, Kind::RawTcp, "", 0, true},
      {"tcp::4001", true, Kind::RawTcp, "", 0, true},
      {"tcp:box:0", true, Kind::RawTcp, "", 0, true},
      {"rfc2217:box:65536", true, Kind::Rfc2217, "", 0, true},
      {"tcp:box:40a1", true, Kind::RawTcp, "", 0, true},
  };
  for (const Case& c : cases) {
    const auto parsed = core::ParseNetworkPortName(c.name);
    ASSERT_EQ(parsed.has_value(), c.network) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, c.kind) << c.name;
    EXPECT_EQ(parsed->error.empty(), !c.error) << c.name;
    // A malformed name still tells its kind, and the error must show the form for that kind. Host
    // and port are not compared then.
    if (c.error) {
      EXPECT_NE(parsed->error.find(c.kind == Kind::RawTcp ? "tcp:HOST:PORT" : "rfc2217:HOST:PORT"), std::string::npos);
      continue;
    }
    EXPECT_EQ(parsed->host, c.host) << c.name;
    EXPECT_EQ(parsed->port, c.port) << c.name;
  }
}

}  // namespace
