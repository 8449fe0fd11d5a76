// The client side of Telnet with the COM-PORT-OPTION (RFC 2217): what a serial device server
// on the network needs to hear before it moves bytes to the serial line at our settings, and
// how its stream is turned back into the line's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace core::telnet {

inline constexpr std::uint8_t SE = 240;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t IAC = 255;

inline constexpr std::uint8_t OptBinary = 0;
inline constexpr std::uint8_t OptSuppressGoAhead = 3;
inline constexpr std::uint8_t OptComPort = 44;

// COM-PORT-OPTION commands from the client; the server answers each with the code + 100.
inline constexpr std::uint8_t SetBaudRate = 1;
inline constexpr std::uint8_t SetDataSize = 2;
inline constexpr std::uint8_t SetParity = 3;
inline constexpr std::uint8_t SetStopSize = 4;
inline constexpr std::uint8_t SetControl = 5;
inline constexpr std::uint8_t ServerOffset = 100;
inline constexpr std::uint8_t ParityNone = 1;
inline constexpr std::uint8_t OneStopBit = 1;
inline constexpr std::uint8_t ControlNoFlow = 1;
inline constexpr std::uint8_t ControlDtrOn = 8;
inline constexpr std::uint8_t ControlRtsOn = 11;

// Appends `count` data bytes to `out` with every 0xFF doubled, as Telnet carries it.
void EscapeData(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& out);

// One connection's client: say Start() first, escape every data byte, and feed everything the
// server sends through Receive. Binary mode both ways and suppressed go-aheads are asked for
// and granted; every other option is declined.
class Rfc2217Client {
 public:
  enum class State {
    Negotiating,  // the server has not yet agreed to set the serial line
    Ready,        // it agreed; the line's settings have been sent
    Refused,      // it will not set the line: Problem() says so
  };

  explicit Rfc2217Client(std::uint32_t baud) : baud_(baud) {}

  // What the client says on connecting: the options it wants.
  std::vector<std::uint8_t> Start();

  // Takes bytes from the server: the serial line's bytes are appended to `data`, answers to
  // the server's requests to `reply` (to be sent before any more data).
  void Receive(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
               std::vector<std::uint8_t>& reply);

  State state() const { return state_; }
  // "" while all is well; otherwise why the server's answers make this line unusable (it did
  // not take the COM-PORT-OPTION, or it keeps another baud rate than the one asked for).
  const std::string& Problem() const { return problem_; }
  // The baud rate the server last said its line runs at; 0 before it said.
  std::uint32_t ServerBaud() const { return serverBaud_; }

  // The line's settings as sent once the server agrees: baud, 8 data bits, no parity, one stop
  // bit, no flow control, DTR and RTS on.
  static std::vector<std::uint8_t> LineSettings(std::uint32_t baud);

 private:
  enum class Side : std::uint8_t { No, WantYes, Yes };
  void Command(std::uint8_t b);  // the byte after an IAC that is not a doubled 0xFF
  void Negotiate(std::uint8_t command, std::uint8_t option, std::vector<std::uint8_t>& reply);
  void LocalChanged(std::uint8_t option, bool on, std::vector<std::uint8_t>& reply);
  void Subnegotiation();

  enum class Parse : std::uint8_t { Data, Iac, Option, Sub, SubIac };
  Parse parse_ = Parse::Data;
  std::uint8_t command_ = 0;      // WILL/WONT/DO/DONT awaiting its option
  static constexpr std::size_t MaxSub = 16;  // the longest answer we read is 6 bytes
  std::array<std::uint8_t, MaxSub> sub_{};
  std::size_t subLength_ = 0;     // bytes seen, also past MaxSub (those are not kept)
  std::array<Side, 256> local_{};   // what we do (WILL)
  std::array<Side, 256> remote_{};  // what the server does (DO)
  State state_ = State::Negotiating;
  std::string problem_;
  std::uint32_t baud_;
  std::uint32_t serverBaud_ = 0;
};

}  // namespace core::telnet
