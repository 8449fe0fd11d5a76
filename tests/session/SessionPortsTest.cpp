// The port list as a front end with its own list drives it: its candidates and named ports,
// the reasons shown beside the ports, and the list's texts edited without a command.
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionFixture.h"

namespace session_test {
namespace {

std::vector<std::string> Lines(const std::vector<std::string>& events, const std::string& prefix) {
  std::vector<std::string> found;
  std::copy_if(events.begin(), events.end(), std::back_inserter(found),
               [&](const std::string& e) { return e.starts_with(prefix); });
  return found;
}

TEST_F(SessionTest, AFrontEndsCandidatesAndNamedPortsMakeTheListAndEachReasonIsShown) {
  core::SessionOptions options;
  options.firstPorts = {"IGNORED"};  // the front end's own list replaces these
  options.portCandidates = [] { return std::vector<std::string>{"COM9", "COM2", "COM5", "COM1"}; };
  options.isNamedPort = [](const std::string& name) { return name == "COM9"; };
  port.present = {"COM1", "COM2", "COM5"};
  port.refused = {"COM5"};
  MakeSession(options);
  S().CheckPorts();

  // COM9 is missing but named, COM5 refuses us: both listed, with their reasons from the
  // scan; COM9's again as the check tries it first.
  EXPECT_EQ(Lines(recorder.events, "ports"), std::vector<std::string>{"ports COM9 COM2 COM5 COM1"});
  EXPECT_EQ(Lines(recorder.events, "problem"),
            (std::vector<std::string>{"problem COM9: does not exist",
                                      "problem COM5: permission denied: add your user to the dialout group (sudo "
                                      "usermod -aG dialout $USER) and log in again",
                                      "problem COM9: does not exist"}));
  // COM2 hears nothing in its second; the processor answers on COM1.
  recorder.events.clear();
  for (int tick = 0; tick < 10 && !S().Online(); ++tick) {
    device.Answer();
    if (portCheck.IsActive()) S().PortCheckTick();
    device.Answer();
    if (download.IsActive()) S().DownloadTick();
  }
  EXPECT_TRUE(S().Online());
  const auto problems = Lines(recorder.events, "problem");
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.front(), "problem COM2: no answer");
  EXPECT_EQ(std::count(port.targets.begin(), port.targets.end(), "IGNORED"), 0);
}

TEST_F(SessionTest, TheListsTextsEditedTakeEffectAtTheNextConnectWithNothingSentMeanwhile) {
  GoOnline();
  const std::size_t written = port.written.size();
  S().SetPortText("COM2");
  S().SetBaudText("38400");
  EXPECT_EQ(port.written.size(), written);  // no disconnect notice, unlike a port picked
  EXPECT_TRUE(S().Online());
  EXPECT_EQ(port.CommName(), "COM1");
  EXPECT_EQ(S().BaudText(), "38400");

  S().Connect();
  EXPECT_EQ(port.CommName(), "COM2");
  EXPECT_EQ(port.BaudRate(), 38400);
  ASSERT_GT(port.written.size(), written);
  EXPECT_EQ(port.written.back(), ValueFrame(core::ConnectAddress, 1));
  EXPECT_EQ(port.targets.back(), "COM2");
}

}  // namespace
}  // namespace session_test
