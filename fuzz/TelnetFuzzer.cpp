// Fuzz target of the Telnet / RFC 2217 decoder, which reads whatever a server on the network
// sends. The first byte picks a split of the rest into two deliveries; the decoder must give
// the same line bytes, answers and verdict either way, never more line bytes than it read,
// answers made only of whole negotiations and the line's settings, and must hand back any
// bytes unchanged once they are escaped.
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "core/Rfc2217.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using core::telnet::Rfc2217Client;

struct Outcome {
  Bytes data, reply;
  Rfc2217Client::State state;
  std::string problem;
  bool operator==(const Outcome&) const = default;
};

Outcome Decode(const std::uint8_t* bytes, std::size_t size, std::size_t split, std::uint32_t baud) {
  Rfc2217Client client(baud);
  client.Start();
  Outcome o;
  client.Receive(bytes, split, o.data, o.reply);
  client.Receive(bytes + split, size - split, o.data, o.reply);
  o.state = client.state();
  o.problem = client.Problem();
  return o;
}

// Answers are IAC WILL/WONT/DO/DONT option triples, and at most once the line's settings.
bool WellFormedReply(const Bytes& reply, std::uint32_t baud) {
  const Bytes settings = Rfc2217Client::LineSettings(baud);
  bool settingsSeen = false;
  std::size_t i = 0;
  while (i < reply.size()) {
    if (reply.size() - i >= 3 && reply[i] == core::telnet::IAC && reply[i + 1] >= core::telnet::WILL) {
      i += 3;
    } else if (!settingsSeen && reply.size() - i >= settings.size() &&
               Bytes(reply.begin() + static_cast<long>(i), reply.begin() + static_cast<long>(i + settings.size())) == settings) {
      settingsSeen = true;
      i += settings.size();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t baud = 9600u * (1u + data[0] % 12u);
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;
  const std::size_t split = length == 0 ? 0 : data[0] % (length + 1);

  const Outcome whole = Decode(stream, length, length, baud);
  FUZZ_CHECK(Decode(stream, length, split, baud) == whole, "a split delivery decodes differently");
  FUZZ_CHECK(whole.data.size() <= length, "more line bytes than were received");
  FUZZ_CHECK(WellFormedReply(whole.reply, baud), "an answer that is no whole negotiation");
  FUZZ_CHECK(whole.state != Rfc2217Client::State::Refused || !whole.problem.empty(), "refused without a reason");

  Bytes escaped;
  core::telnet::EscapeData(stream, length, escaped);
  const Outcome plain = Decode(escaped.data(), escaped.size(), escaped.size() / 2, baud);
  FUZZ_CHECK(plain.data == Bytes(stream, stream + length), "escaped bytes do not come back unchanged");
  FUZZ_CHECK(plain.reply.empty() && plain.problem.empty(), "plain data taken for a command");
  return 0;
}
