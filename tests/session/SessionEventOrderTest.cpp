// The session's events come exactly where the link's and the parameters' view calls stand:
// the same scenario run on the bare link machine with a recording view, and on a session with
// a recording observer, gives the same ordered lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionFixture.h"
#include "core/Catalogue.h"

namespace session_test {
namespace {

// The link machine and the parameters as the window drives them today, each view call as the
// line the session's recorder writes for its event.
class BareLink : public core::ILinkView, public core::IParamView {
 public:
  explicit BareLink(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {
    params.SetView(this);
    port.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { control.ReceiveData(b, n); });
  }

  void ShowMessage(core::MessageOwner, const std::string& text, const std::string& title) override {
    recorder.Add("message " + text + " / " + title);
  }
  void SetCaptionStatus(const std::string& status) override { recorder.CaptionChanged(status); }
  void ShowWindow(core::ChildWindow w) override { recorder.WindowWanted(w, true); }
  void HideWindow(core::ChildWindow w) override { recorder.WindowWanted(w, false); }
  void SetProgressText(const std::string& text) override { recorder.ProgressText(text); }
  void SetProgress(int percent) override { recorder.Progress(percent); }
  std::string PortText() const override { return portText_; }
  std::string BaudText() const override { return "57600"; }
  void SetPortItems(const std::vector<std::string>& names) override {
    items_ = names;
    portText_ = names.empty() ? "" : names.front();
    recorder.PortsListed(names);
  }
  void SelectPort(int index) override {
    portText_ = items_.at(static_cast<std::size_t>(index));
    recorder.PortSelected(portText_);
  }
  std::vector<std::string> PortCandidates() override { return candidates_; }
  void ShowPortProblem(const std::string& port, core::PortProblem problem) override {
    recorder.PortProblemShown(port, problem);
  }
  void ReportBadBaud(const std::string&, int) override {}
  void ShowLinkActivity(core::LinkActivity a, int blocks, int total) override { recorder.StatusEntered(a, blocks, total); }
  void ShowTransferResult(const core::TransferResult& r) override { recorder.TransferEnded(r); }
  void DownloadFinished() override { recorder.DownloadFinished(); }

  // The window's ShowParam: a mode cell runs its mode selector.
  void ShowParam(std::uint16_t address, std::int32_t value) override {
    recorder.ValueShown(address, value);
    const core::ParamDef* def = core::FindParam(address);
    if (def && def->kind == core::Kind::ModeSelector)
      params.SelectMode(def->selects, std::clamp<int>(static_cast<std::int16_t>(value & 0xFFFF), def->min, def->max));
  }
  void ShowBypassBoxes() override { recorder.BypassesShown(); }
  void UpdateEqCurves() override { recorder.CurvesChanged(params.Refreshing); }

  Recorder recorder;
  Port port;
  core::ManualTimer download, upload, portCheck, probe;
  // Each wait written down where it is asked, and over at once.
  core::InlinePause pause{[this](int ms) { recorder.PauseAsked(ms); }, [this] { control.PauseTick(); }};
  core::ParamImage image;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  core::LinkControl control{link, params, {download, upload, portCheck, probe, pause}, *this};

 private:
  std::vector<std::string> candidates_;
  std::vector<std::string> items_;
  std::string portText_ = "COM1";
};

// One run: a port check over a missing port and the processor's, its download, an edit, an
// upload of a few blocks, then a processor that falls silent until the probe gives up, and a
// connect on a port that is gone.
template <class Commands>
void RunScenario(Commands& c, Port& port, core::ManualTimer& download, core::ManualTimer& upload,
                 core::ManualTimer& portCheck, core::ManualTimer& probe) {
  port.present = {"COM1", "COM3"};
  Device device(port, "COM3");
  c.CheckPorts();
  for (int tick = 0; tick < 60 && !(probe.IsActive()); ++tick) {
    device.Answer();
    if (portCheck.IsActive()) c.PortCheckTick();
    device.Answer();
    if (download.IsActive()) c.DownloadTick();
  }
  c.SetParam(0x0125, 130);
  c.Upload({1, 7});
  for (int tick = 0; tick < 20 && upload.IsActive(); ++tick) {
    device.Answer();
    c.UploadTick();
  }
  device.silent = true;
  for (int tick = 0; tick < 10 && probe.IsActive(); ++tick) c.ProbeTick();
  port.present = {"COM1"};
  c.Connect();
}

struct BareCommands {
  BareLink& b;
  void CheckPorts() { b.control.StartPortCheck(); }
  void PortCheckTick() { b.control.PortCheckTick(); }
  void DownloadTick() { b.control.DownloadTick(); }
  void UploadTick() { b.control.UploadTick(); }
  void ProbeTick() { b.control.PresenceProbeTick(); }
  void SetParam(std::uint16_t a, std::int32_t v) { b.params.SendParam(a, v); }
  void Upload(std::vector<int> blocks) { b.control.StartUpload("", std::move(blocks)); }
  void Connect() { b.control.ConnectAction(); }
};

struct SessionCommands {
  core::Session& s;
  void CheckPorts() { s.CheckPorts(); }
  void PortCheckTick() { s.PortCheckTick(); }
  void DownloadTick() { s.DownloadTick(); }
  void UploadTick() { s.UploadTick(); }
  void ProbeTick() { s.PresenceProbeTick(); }
  void SetParam(std::uint16_t a, std::int32_t v) { s.SetParam(a, v); }
  void Upload(std::vector<int> blocks) { s.linkControl().StartUpload("", std::move(blocks)); }
  void Connect() { s.Connect(); }
};

TEST(SessionEventOrder, EventsComeWhereTheViewCallsStandAndWriteTheSameFrames) {
  const std::vector<std::string> candidates{"COM1", "COM2", "COM3"};
  BareLink bare(candidates);
  bare.recorder.listValues = true;
  // The window starts from the equaliser defaults, brought into range, as the session does.
  core::WriteEqDefaults(bare.image);
  core::BringStartImageIntoRange(bare.image);
  BareCommands bareCommands{bare};
  RunScenario(bareCommands, bare.port, bare.download, bare.upload, bare.portCheck, bare.probe);

  Port port;
  core::ManualTimer download, upload, portCheck, probe, reconnect;
  Recorder recorder;
  recorder.listValues = true;
  core::Session session(port, {download, upload, portCheck, probe, reconnect}, recorder,
                        {{"COM1", "COM2"}, [] { return std::vector<std::string>{"COM2", "COM3"}; }});
  SessionCommands sessionCommands{session};
  RunScenario(sessionCommands, port, download, upload, portCheck, probe);

  // The scenario went where it was meant to: found on COM3, on-line, uploaded, lost, refused.
  const auto has = [&](const std::string& line) {
    return std::find(recorder.events.begin(), recorder.events.end(), line) != recorder.events.end();
  };
  EXPECT_TRUE(has("message Connection is successful! / Information"));
  EXPECT_TRUE(has("result Settings written to the processor, 2 blocks"));
  EXPECT_TRUE(has("message Device Off-line! / Error"));
  EXPECT_TRUE(has("param 293=130"));
  EXPECT_GT(recorder.events.size(), 600u);

  EXPECT_EQ(recorder.events, bare.recorder.events);
  EXPECT_EQ(port.written, bare.port.written);
  EXPECT_EQ(port.targets, bare.port.targets);
  EXPECT_EQ(session.image(), bare.image);
}

// The same scenario with the platform's pause timer: no wait is asked of the observers, the
// link goes on at each pause's tick, and a second observer hears exactly what the first does.
TEST(SessionEventOrder, WithAPauseTimerTheWaitsAreTicksAndEveryObserverHearsEachEvent) {
  BareLink bare({"COM1", "COM2", "COM3"});
  core::WriteEqDefaults(bare.image);
  core::BringStartImageIntoRange(bare.image);
  BareCommands bareCommands{bare};
  RunScenario(bareCommands, bare.port, bare.download, bare.upload, bare.portCheck, bare.probe);
  std::vector<std::string> expected;
  std::vector<int> expectedWaits;
  for (const std::string& line : bare.recorder.events) {
    if (line.starts_with("pause ")) expectedWaits.push_back(std::stoi(line.substr(6)));
    else expected.push_back(line);
  }
  ASSERT_FALSE(expectedWaits.empty());

  Port port;
  core::ManualTimer download, upload, portCheck, probe, reconnect;
  Recorder first, second;
  std::vector<int> waits;
  core::Session* running = nullptr;
  core::InlinePause pause{[&](int ms) { waits.push_back(ms); }, [&] { running->PauseTick(); }};
  core::Session session(port, {download, upload, portCheck, probe, reconnect, &pause}, first,
                        {{"COM1", "COM2"}, [] { return std::vector<std::string>{"COM2", "COM3"}; }});
  running = &session;
  session.AddObserver(second);
  session.AddObserver(first);  // once only
  SessionCommands commands{session};
  RunScenario(commands, port, download, upload, portCheck, probe);

  EXPECT_EQ(first.events, expected);
  EXPECT_EQ(second.events, expected);
  EXPECT_EQ(waits, expectedWaits);
  EXPECT_EQ(port.written, bare.port.written);
  EXPECT_EQ(session.image(), bare.image);

  session.RemoveObserver(second);
  const std::size_t heard = second.events.size();
  session.Disconnect();
  EXPECT_EQ(second.events.size(), heard);
  EXPECT_GT(first.events.size(), expected.size());
}

}  // namespace
}  // namespace session_test
