// What the program needs of a serial port: name and speed, open with a reason on failure,
// close, fire-and-forget writes, and one callback per received chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace core {

// Why a port did not open, as far as the system tells.
enum class OpenFailure {
  None,
  NotFound,          // no such device: it is left out of the port list
  PermissionDenied,  // the user may not open it (on Linux: not in the dialout group)
  InUse,             // another program holds it
  NotSerial,         // exists, but is no serial device
  Other,
};

struct OpenResult {
  bool ok = true;
  std::string reason;  // why the port did not open, in words a user can act on
  OpenFailure kind = OpenFailure::None;
  explicit operator bool() const { return ok; }
  static OpenResult Success() { return {}; }
  static OpenResult Failure(std::string why, OpenFailure kind = OpenFailure::Other) {
    return {false, std::move(why), kind};
  }
};

class ISerialPort {
 public:
  // One received chunk: a complete frame as soon as its last byte is in (two frames back to
  // back are two chunks); anything else ends after 100 ms of line silence or at 2048 bytes.
  using ReceiveHandler = std::function<void(const std::uint8_t* buffer, std::uint16_t length)>;
  // The open port failed (an adapter pulled out) and has been closed; raised once per failure,
  // on the window thread, after the call that noticed it has returned.
  using FailureHandler = std::function<void(const std::string& reason)>;
  static constexpr std::size_t MaxChunk = 2048;

  virtual ~ISerialPort() = default;

  // Name and speed take effect at the next open.
  virtual void SetCommName(const std::string& name) = 0;
  virtual std::string CommName() const = 0;
  virtual void SetBaudRate(int baud) = 0;
  virtual int BaudRate() const = 0;

  // Fails when the port is already open, does not exist, is in use or is no serial device.
  virtual OpenResult OpenPort() = 0;
  // Does nothing when closed.
  virtual void ClosePort() = 0;
  virtual bool IsOpen() const = 0;
  // Queues the bytes in call order and returns at once; false, and nothing sent, while closed.
  virtual bool WriteBytes(const std::uint8_t* bytes, std::size_t count) = 0;
  // Drops every byte received and not yet delivered: what came before a connection request
  // belongs to an exchange that is over.
  virtual void DiscardInput() {}

  void SetOnReceiveData(ReceiveHandler handler) { onReceiveData_ = std::move(handler); }
  void SetOnPortFailed(FailureHandler handler) { onPortFailed_ = std::move(handler); }

 protected:
  void RaiseReceiveData(const std::uint8_t* buffer, std::uint16_t length) {
    if (onReceiveData_) onReceiveData_(buffer, length);
  }
  void RaisePortFailed(const std::string& reason) {
    if (onPortFailed_) onPortFailed_(reason);
  }

 private:
  ReceiveHandler onReceiveData_;
  FailureHandler onPortFailed_;
};

// The name and speed every port keeps until its next open, held once for all of them.
class NamedSerialPort : public ISerialPort {
 public:
  explicit NamedSerialPort(std::string name = "COM1", int baud = 57600)
      : commName_(std::move(name)), baudRate_(baud) {}

  void SetCommName(const std::string& name) override { commName_ = name; }
  std::string CommName() const override { return commName_; }
  void SetBaudRate(int baud) override { baudRate_ = baud; }
  int BaudRate() const override { return baudRate_; }

 protected:
  std::string commName_;
  int baudRate_;
};

}  // namespace core
