// An always-open serial port for benchmarks: it counts the writes and drops the bytes.
#pragma once

#include <string>

#include "core/SerialPort.h"

namespace bench {

class CountingPort final : public core::ISerialPort {
 public:
  void SetCommName(const std::string&) override {}
  std::string CommName() const override { return "COM1"; }
  void SetBaudRate(int) override {}
  int BaudRate() const override { return 57600; }
  core::OpenResult OpenPort() override { return core::OpenResult::Success(); }
  void ClosePort() override {}
  bool IsOpen() const override { return true; }
  bool WriteBytes(const std::uint8_t*, std::size_t) override {
    ++writes;
    return true;
  }
  long writes = 0;
};

}  // namespace bench
