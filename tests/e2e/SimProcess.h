// Test harness: runs the ds521-sim program on a pseudo-terminal in a scratch folder of its
// own, gives the device path to connect to and reads back its frame log. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct LoggedFrame {
  double seconds = 0;
  std::string kind;  // "rx", "tx" or "rx-junk"
  std::vector<std::uint8_t> bytes;
};

class SimProcess {
 public:
  // Starts the simulator with `options` (for example {"--corrupt-block", "3"}); --link and
  // --log into the scratch folder are added. Check Started() / Error().
  explicit SimProcess(std::vector<std::string> options = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Started() const { return pid_ > 0 && !devicePath_.empty(); }
  const std::string& Error() const { return error_; }
  // The pseudo-terminal's device (/dev/pts/N) and the stable link to it in the scratch folder.
  const std::string& DevicePath() const { return devicePath_; }
  const std::string& LinkPath() const { return linkPath_; }
  const std::string& Folder() const { return folder_; }

  std::vector<LoggedFrame> Log() const;
  // Whether the program still runs; false once it has ended (its status is then kept).
  bool Running();
  // Asks the program to stop (SIGTERM), waits for it and returns its exit status
  // (-1 when it had to be killed). Safe to call more than once.
  int Stop();

  // The ds521-sim of this build, or the program named by AEC_SIM_PROGRAM when that is set.
  static std::string ProgramPath();

 private:
  bool Reap(bool wait);

  int pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string folder_, devicePath_, linkPath_, logPath_, error_;
};

}  // namespace e2e
