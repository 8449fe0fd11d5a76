// Telnet with the COM-PORT-OPTION, client side.
#include "core/Rfc2217.h"

namespace core::telnet {

namespace {

// Speaks the client side of telnet to a serial port server: it separates line data from commands,
// negotiates options and sets up the line. Start gives the opening requests; Receive then runs the
// incoming bytes through a state machine and collects data and replies, which the caller must send
// on. When the server agrees to the COM-PORT option, the line settings join the reply and the
// state becomes Ready. A refusal of the option or a different baud rate in the server's answer
// makes it Refused.
bool WeOffer(std::uint8_t option) {
  return option == OptBinary || option == OptSuppressGoAhead || option == OptComPort;
}
// OptComPort is missing because only our side of it is used; a server offering it gets DONT, which
// leaves state_ alone.
bool WeAccept(std::uint8_t option) { return option == OptBinary || option == OptSuppressGoAhead; }

void Say(std::vector<std::uint8_t>& out, std::uint8_t command, std::uint8_t option) {
  out.insert(out.end(), {IAC, command, option});
}

void ComPortCommand(std::vector<std::uint8_t>& out, std::uint8_t command, const std::vector<std::uint8_t>& value) {
  out.insert(out.end(), {IAC, SB, OptComPort, command});
  // The value may contain the byte 255, which would read as a command if it were not doubled.
  EscapeData(value.data(), value.size(), out);
  out.insert(out.end(), {IAC, SE});
}

}  // namespace

// Appends to out, so 1, 255, 2 becomes 1, 255, 255, 2.
void EscapeData(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == IAC) out.push_back(IAC);
  }
}

std::vector<std::uint8_t> Rfc2217Client::Start() {
  std::vector<std::uint8_t> out;
  for (const std::uint8_t option : {OptBinary, OptSuppressGoAhead}) {
    Say(out, WILL, option);
    // WantYes records that the request is out, so Negotiate takes the server's agreement without
    // answering it.
    local_[option] = Side::WantYes;
    Say(out, DO, option);
    remote_[option] = Side::WantYes;
  }
  Say(out, WILL, OptComPort);
  local_[OptComPort] = Side::WantYes;
  return out;
}

std::vector<std::uint8_t> Rfc2217Client::LineSettings(std::uint32_t baud) {
  std::vector<std::uint8_t> out;
  // The rate goes out high byte first: 115200 is 0, 1, 194, 0.
  ComPortCommand(out, SetBaudRate,
                 {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                  static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
  ComPortCommand(out, SetDataSize, {8});
  ComPortCommand(out, SetParity, {ParityNone});
  ComPortCommand(out, SetStopSize, {OneStopBit});
  ComPortCommand(out, SetControl, {ControlNoFlow});
  ComPortCommand(out, SetControl, {ControlDtrOn});
  ComPortCommand(out, SetControl, {ControlRtsOn});
  return out;
}

// The parser state lives in members, so a command cut in two between calls is resumed. Both output
// vectors are appended to, not cleared.
void Rfc2217Client::Receive(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
                            std::vector<std::uint8_t>& reply) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    switch (parse_) {
      case Parse::Data:
        if (b == IAC)
          parse_ = Parse::Iac;
        else
          data.push_back(b);
        break;
      case Parse::Iac:
        if (b == IAC) {
          data.push_back(IAC);
          parse_ = Parse::Data;
        } else {
          // Command sets parse_ on each of its paths, so nothing is set here.
          Command(b);
        }
        break;
      case Parse::Option:
        Negotiate(command_, b, reply);
        parse_ = Parse::Data;
        break;
      case Parse::Sub:
        if (b == IAC) {
          parse_ = Parse::SubIac;
        } else {
          // The length counts on past MaxSub while the bytes are dropped, so Subnegotiation can
          // tell an overlong message and ignore it.
          if (subLength_ < MaxSub) sub_[subLength_] = b;
          ++subLength_;
        }
        break;
      case Parse::SubIac:
        if (b == IAC) {
          if (subLength_ < MaxSub) sub_[subLength_] = IAC;
          ++subLength_;
          parse_ = Parse::Sub;
        } else if (b == SE) {
          Subnegotiation();
          parse_ = Parse::Data;
        } else {
          Command(b);  // a command inside an unfinished subnegotiation: the server gave up on it
        }
        break;
    }
  }
}

void Rfc2217Client::Command(std::uint8_t b) {
  // Covers WILL, WONT, DO and DONT; IAC has a higher value still, but both callers handle it
  // first.
  if (b >= WILL) {
    command_ = b;
    parse_ = Parse::Option;
  } else if (b == SB) {
    subLength_ = 0;
    parse_ = Parse::Sub;
  } else {
    parse_ = Parse::Data;  // NOP, go-ahead, data mark, break ...: nothing for the line
  }
}

void Rfc2217Client::Negotiate(std::uint8_t command, std::uint8_t option, std::vector<std::uint8_t>& reply) {
  // Each side of each option moves between off, asked for and on; an answer is sent only when
  // the state changes on the server's word, so two polite ends never loop. DO and DONT are
  // about what we do, WILL and WONT about what the server does.
  const bool ours = command == DO || command == DONT;
  const bool on = command == DO || command == WILL;
  Side& side = (ours ? local_ : remote_)[option];
  const std::uint8_t yes = ours ? WILL : DO, no = ours ? WONT : DONT;
  if (on) {
    if (side == Side::Yes) return;
    // A refusal leaves the side at No, so the same request gets the same refusal again.
    if (side == Side::No && !(ours ? WeOffer(option) : WeAccept(option))) {
      Say(reply, no, option);
      return;
    }
    // In WantYes our request has already been sent, and the server's word completes the exchange.
    if (side == Side::No) Say(reply, yes, option);
    side = Side::Yes;
  } else {
    if (side == Side::No) return;
    // Only an option that was on needs its end confirmed; a no to our own request is final without
    // a reply.
    if (side == Side::Yes) Say(reply, no, option);
    side = Side::No;
  }
  if (ours) LocalChanged(option, on, reply);
}

void Rfc2217Client::LocalChanged(std::uint8_t option, bool on, std::vector<std::uint8_t>& reply) {
  // Refused is final: a later agreement does not bring the link back.
  if (option != OptComPort || state_ == State::Refused) return;
  if (on && state_ == State::Negotiating) {
    const std::vector<std::uint8_t> settings = LineSettings(baud_);
    reply.insert(reply.end(), settings.begin(), settings.end());
    // Ready means the settings are queued, not confirmed; a differing baud rate can still turn it
    // into Refused.
    state_ = State::Ready;
  } else if (!on) {
    // Reached also from Ready, when the server withdraws the option later.
    state_ = State::Refused;
    problem_ = "the server does not set the serial line (no RFC 2217 COM-PORT-OPTION)";
  }
}

void Rfc2217Client::Subnegotiation() {
  if (subLength_ < 2 || subLength_ > MaxSub || sub_[0] != OptComPort) return;
  // Six bytes are the option, the command and a four-byte rate; answers to the other settings are
  // ignored.
  if (sub_[1] != SetBaudRate + ServerOffset || subLength_ != 6) return;
  // Widening before the shift keeps it unsigned; as int, a high byte of 128 or more would reach
  // the sign bit.
  serverBaud_ = (std::uint32_t{sub_[2]} << 24) | (std::uint32_t{sub_[3]} << 16) | (std::uint32_t{sub_[4]} << 8) |
                std::uint32_t{sub_[5]};
  // An earlier problem is kept, so the first reason is the one told.
  if (serverBaud_ != baud_ && problem_.empty()) {
    state_ = State::Refused;
    problem_ = "the server refused " + std::to_string(baud_) + " baud (its line runs at " +
               std::to_string(serverBaud_) + " baud)";
  }
}

}  // namespace core::telnet
