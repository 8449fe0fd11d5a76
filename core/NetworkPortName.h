// Port names that reach a serial line over the network: "tcp:HOST:PORT" for a raw TCP serial
// server, "rfc2217:HOST:PORT" for one that also takes the line's settings (RFC 2217).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace core {

struct NetworkPortName {
  enum class Kind { RawTcp, Rfc2217 };
  Kind kind = Kind::RawTcp;
  std::string host;        // a name or an address; an IPv6 address without its brackets
  std::uint16_t port = 0;
  std::string error;       // "" or why the name cannot be used, for the user
};

inline constexpr const char* TcpPrefix = "tcp:";
inline constexpr const char* Rfc2217Prefix = "rfc2217:";

// nullopt for a local port's name; otherwise the parts, or an error when they do not make an
// address ("tcp:box" with no port, a port out of 1..65535).
std::optional<NetworkPortName> ParseNetworkPortName(const std::string& name);

}  // namespace core
