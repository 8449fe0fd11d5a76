// The link machines of the fuzz targets on a fake port and manual timers, with a window side
// that keeps the messages and holds the progress bar to its range.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "core/Link.h"
#include "core/LinkControl.h"
#include "core/Params.h"
#include "tests/core/FakeSerialPort.h"

namespace fuzz {

class QuietLinkView final : public core::ILinkView {
 public:
  void ShowMessage(core::MessageOwner, const std::string& text, const std::string&) override { messages.push_back(text); }
  void SetCaptionStatus(const std::string&) override {}
  void ShowWindow(core::ChildWindow) override {}
  void HideWindow(core::ChildWindow) override {}
  void SetProgressText(const std::string&) override {}
  void SetProgress(int percent) override { FUZZ_CHECK(percent >= 0 && percent <= 100, "progress outside 0..100"); }
  std::string PortText() const override { return "COM3"; }
  std::string BaudText() const override { return "57600"; }
  void SetPortItems(const std::vector<std::string>&) override {}
  void SelectPort(int) override {}
  std::vector<std::string> PortCandidates() override { return {"COM3"}; }
  void ReportBadBaud(const std::string&, int) override {}

  std::vector<std::string> messages;
};

struct LinkRig {
  core::ParamImage image;
  testing_support::FakeSerialPort port;
  core::ManualTimer download, upload, portCheck, probe;
  core::InlinePause pause{nullptr, [this] { control.PauseTick(); }};  // the waits pass at once
  core::Link link{image, port, probe};
  core::Params params{image, link};
  QuietLinkView view;
  core::LinkControl control{link, params, {download, upload, portCheck, probe, pause}, view};

  void CheckCountsWithinTargets() const {
    for (std::size_t g = 0; g < link.BlockCount.size(); ++g)
      FUZZ_CHECK(link.BlockCount[g] <= core::FullDownload[g], "a group's count passed its target");
  }
};

}  // namespace fuzz
