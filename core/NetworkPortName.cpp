// Parsing "tcp:HOST:PORT" and "rfc2217:HOST:PORT".
#include "core/NetworkPortName.h"

#include <string_view>

namespace core {

// A name with a known prefix gives a result even when it is malformed, with error set and host and
// port left at their defaults; nullopt is kept for names without a prefix.
std::optional<NetworkPortName> ParseNetworkPortName(const std::string& name) {
  NetworkPortName parsed;
  std::string_view rest(name);
  if (rest.starts_with(TcpPrefix)) {
    rest.remove_prefix(std::string_view(TcpPrefix).size());
  } else if (rest.starts_with(Rfc2217Prefix)) {
    parsed.kind = NetworkPortName::Kind::Rfc2217;
    rest.remove_prefix(std::string_view(Rfc2217Prefix).size());
  } else {
    return std::nullopt;
  }
  const std::string form = parsed.kind == NetworkPortName::Kind::RawTcp ? "tcp:HOST:PORT" : "rfc2217:HOST:PORT";
  // The last colon is taken because an IPv6 host has colons of its own: "[::1]:23" splits into
  // "[::1]" and "23".
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    parsed.error = name + ": a network port is named " + form;
    return parsed;
  }
  std::string_view host = rest.substr(0, colon);
  const std::string_view portText = rest.substr(colon + 1);
  // "[]" becomes an empty host here and is refused below.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned long port = 0;
  // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the range
  // check.
  bool digits = !portText.empty() && portText.size() <= 5;
  for (const char c : portText) {
    if (c < '0' || c > '9') digits = false;
    if (digits) port = port * 10 + static_cast<unsigned long>(c - '0');
  }
  if (host.empty() || !digits || port == 0 || port > 65535) {
    parsed.error = name + ": a network port is named " + form + ", with PORT from 1 to 65535";
    return parsed;
  }
  parsed.host = std::string(host);
  parsed.port = static_cast<std::uint16_t>(port);
  return parsed;
}

}  // namespace core
