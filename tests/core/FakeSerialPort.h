// A serial port for tests: records every written frame and injects deliveries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SerialPort.h"

namespace testing_support {

class FakeSerialPort : public core::ISerialPort {
 public:
  using Bytes = std::vector<std::uint8_t>;

  void SetCommName(const std::string& name) override { name_ = name; }
  std::string CommName() const override { return name_; }
  void SetBaudRate(int baud) override { baud_ = baud; }
  int BaudRate() const override { return baud_; }

  core::OpenResult OpenPort() override {
    if (open_) return core::OpenResult::Failure("already open");
    if (!failReason.empty()) return core::OpenResult::Failure(failReason);
    open_ = true;
    ++openCount;
    return core::OpenResult::Success();
  }
  void ClosePort() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    if (!open_) return false;
    written.emplace_back(bytes, bytes + count);
    return true;
  }

  void Deliver(const Bytes& bytes) { RaiseReceiveData(bytes.data(), static_cast<std::uint16_t>(bytes.size())); }

  std::vector<Bytes> written;  // one entry per WriteBytes call
  std::string failReason;      // non-empty: the next OpenPort fails with it
  int openCount = 0;

 private:
  std::string name_ = "COM1";
  int baud_ = 57600;
  bool open_ = false;
};

}  // namespace testing_support
