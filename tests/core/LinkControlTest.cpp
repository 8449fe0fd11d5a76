// The link's state machines against a fake port, a scripted processor and manual timers:
// link statuses, connect and disconnect, download, upload, port check and presence probe.
#include "core/LinkControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FakeSerialPort.h"
#include "core/Frames.h"

namespace {

using core::ChildWindow;
using core::LinkControl;
using core::MessageOwner;
using Bytes = std::vector<std::uint8_t>;

const Bytes ConnectRequest{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x01, 0xA0};
const Bytes DisconnectNotice{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1};
const Bytes AckNext{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1};
const Bytes AskResend{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x02, 0xA2};
const Bytes Probe{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};

Bytes ToBytes(const auto& frame) { return Bytes(frame.begin(), frame.end()); }

Bytes DeviceBlock(const core::ParamImage& image, int number) {
  const core::BlockId id = core::UploadBlockId(number);
  return ToBytes(core::MakeBlockFrame(core::BlockFromDevice, image, id.group, id.mode));
}

Bytes Reply(int code) { return ToBytes(core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, code)); }

// A port whose open succeeds only for the names present on this machine, and that keeps an
// ordered log of opens, closes and writes with the name each write went to.
class TestPort : public testing_support::FakeSerialPort {
 public:
  core::OpenResult OpenPort() override {
    if (restrictNames && !present.contains(CommName()))
      return core::OpenResult::Failure("no port " + CommName(), core::OpenFailure::NotFound);
    if (const auto b = blocked.find(CommName()); b != blocked.end())
      return core::OpenResult::Failure(CommName() + " blocked", b->second);
    auto result = FakeSerialPort::OpenPort();
    if (result) log.push_back("open " + CommName());
    return result;
  }
  void DiscardInput() override { log.push_back("discard"); }
  void ClosePort() override {
    if (IsOpen()) log.push_back("close");
    FakeSerialPort::ClosePort();
  }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    if (!FakeSerialPort::WriteBytes(bytes, count)) return false;
    targets.push_back(CommName());
    log.push_back("write");
    if (echoing.contains(CommName())) Deliver(Bytes(bytes, bytes + count));  // a loop-back plug
    if (failing.contains(CommName())) failPending = true;
    return true;
  }
  // A port of `failing` goes away once written to, as a pulled adapter does; the link hears of
  // it after the write has returned.
  void FailIfPending() {
    if (!failPending) return;
    failPending = false;
    FakeSerialPort::ClosePort();
    RaisePortFailed(CommName() + ": Input/output error");
  }

  bool restrictNames = false;
  std::set<std::string> present;
  std::map<std::string, core::OpenFailure> blocked;  // present, but the open fails so
  std::set<std::string> echoing;                     // ports that send every frame back
  std::set<std::string> failing;                     // ports that go away once written to
  bool failPending = false;
  std::vector<std::string> targets;  // port name of each entry of `written`
  std::vector<std::string> log;
};

// The processor at the far end of one port: it sends its blocks one per acknowledgement,
// answers probes and accepts or rejects uploaded blocks, as the test scripts it.
class Processor {
 public:
  Processor(TestPort& port, std::string portName) : port_(port), portName_(std::move(portName)) {
    for (int g = 0; g < core::GroupCount; ++g)
      for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m)
        for (int o = 0; o < core::ModeBlockSize; ++o)
          image[core::CellIndex(g, m, o)] = (g * 4096 + m * 128 + o * 3 + 1) & 0xFFFF;
  }

  // Answers every frame written to its port since the last call, as it would between ticks.
  void Answer() {
    while (seen_ < port_.written.size()) {
      const std::size_t i = seen_++;
      if (port_.targets[i] != portName_ || silent) continue;
      Handle(port_.written[i]);
    }
  }

  core::ParamImage image;
  bool silent = false;
  std::set<int> corruptOnce;   // downloaded blocks first sent with a wrong checksum
  std::set<int> cutOnce;       // downloaded blocks whose first copy loses its last 44 bytes
  std::set<int> ackLostOnce;   // downloaded blocks sent again once after their acknowledgement
  std::function<std::vector<Bytes>(int number, const Bytes& block)> junkBefore, junkAfter;  // noise around blocks
  int silentAfterBlocks = -1;  // falls silent after sending this many block frames
  std::set<int> rejectOnce;    // uploaded blocks answered "send again" the first time
  std::vector<int> uploaded;   // numbers of the uploaded blocks received, in order

 private:
  void Handle(const Bytes& f) {
    if (f.size() == core::CommandFrameSize) {
      const int address = f[2] * 256 + f[3];
      const int value = f[5];
      if (address == core::ConnectAddress && value == 1) SendBlock(next_ = 0);
      else if (address == core::FlowAddress && value == 1 && ackLostOnce.erase(next_)) SendBlock(next_);
      else if (address == core::FlowAddress && value == 1 && ++next_ < core::BlockTotal) SendBlock(next_);
      else if (address == core::FlowAddress && value == 2) SendBlock(next_);
      else if (address == core::FlowAddress && value == 3) port_.Deliver(Reply(core::ReplyPresent));
    } else if (f.size() == core::BlockFrameSize && f[1] == core::BlockToDevice) {
      const int number = core::UploadBlockNumber({f[3], f[2]});
      uploaded.push_back(number);
      port_.Deliver(Reply(rejectOnce.erase(number) ? core::ReplyResend : core::ReplyNext));
    }
  }

  void SendBlock(int number) {
    if (silentAfterBlocks == 0) return;
    if (silentAfterBlocks > 0) --silentAfterBlocks;
    const Bytes whole = DeviceBlock(image, number);
    Bytes block = whole;
    if (corruptOnce.erase(number)) block.back() ^= 0x5A;
    if (cutOnce.erase(number)) block.resize(100);
    if (junkBefore)
      for (const Bytes& junk : junkBefore(number, whole)) port_.Deliver(junk);
    port_.Deliver(block);
    if (junkAfter)
      for (const Bytes& junk : junkAfter(number, whole)) port_.Deliver(junk);
  }

  TestPort& port_;
  std::string portName_;
  std::size_t seen_ = 0;
  int next_ = 0;
};

class RecordingView : public core::ILinkView {
 public:
  void ShowMessage(MessageOwner owner, const std::string& text, const std::string& title) override {
    messages.push_back(text);
    events.push_back("message " + text + " / " + title + (owner == MessageOwner::LinkWindow ? " (link)" : "") +
                     (snapshot ? " [" + snapshot() + "]" : ""));
  }
  void SetCaptionStatus(const std::string& status) override {
    caption = status;
    events.push_back("caption " + status);
  }
  void ShowWindow(ChildWindow w) override {
    visible[w] = true;
    events.push_back("show " + Name(w));
  }
  void HideWindow(ChildWindow w) override {
    visible[w] = false;
    events.push_back("hide " + Name(w));
  }
  void SetProgressText(const std::string& text) override {
    label = text;
    events.push_back("label " + text);
  }
  void SetProgress(int percent) override { progress.push_back(percent); }
  std::string PortText() const override { return portText; }
  std::string BaudText() const override { return baudText; }
  void SetPortItems(const std::vector<std::string>& names) override {
    portItems = names;
    portText.clear();
  }
  void SelectPort(int index) override { portText = portItems.at(static_cast<std::size_t>(index)); }
  std::vector<std::string> PortCandidates() override { return candidates; }
  void ReportBadBaud(const std::string& text, int keptRate) override {
    events.push_back("bad baud " + text + " kept " + std::to_string(keptRate));
  }
  bool EnglishTexts() const override { return english; }
  void ShowLinkActivity(core::LinkActivity a, int blocks, int total) override {
    activity.push_back(core::LinkActivityText(a, blocks, true, total));
  }
  void ShowTransferResult(const core::TransferResult& r) override { results.push_back(r); }
  // Told on-line, after the message, so that the edit history may send the user's changes.
  void DownloadFinished() override { downloadsFinished.push_back(caption); }
  std::vector<std::string> downloadsFinished;

  bool Visible(ChildWindow w) const { return visible.contains(w) && visible.at(w); }
  static std::string Name(ChildWindow w) {
    return w == ChildWindow::Parameter ? "Parameter" : w == ChildWindow::System ? "System" : "Link";
  }

  std::function<std::string()> snapshot;  // state recorded with each message
  std::vector<std::string> events;
  std::vector<std::string> messages;
  std::vector<int> progress;
  std::vector<std::string> activity;  // the status bar's link texts, in English
  std::vector<core::TransferResult> results;
  std::map<ChildWindow, bool> visible;
  std::string caption, label, portText = "COM1", baudText = "57600";
  bool english = false;
  std::vector<std::string> portItems, candidates;
};

class CountingParamView : public core::IParamView {
 public:
  explicit CountingParamView(const core::Link& link) : link_(link) {}
  void ShowParam(std::uint16_t, std::int32_t) override {
    ++shown;
    if (link_.LinkState != core::LinkOffline) ++shownOnline;
  }
  void ShowBypassBoxes() override {}
  void UpdateEqCurves() override { ++curves; }
  int shown = 0, shownOnline = 0, curves = 0;

 private:
  const core::Link& link_;
};

class LinkControlTest : public ::testing::Test {
 protected:
  LinkControlTest() {
    port.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { link.ReceiveData(b, n); });
    params.SetView(&paramView);
    view.snapshot = [this] { return Timers() + " state " + std::to_string(link.LinkState); };
  }

  // "DUCP" for the download, upload, port check and probe timers, '-' where one is off.
  std::string Timers() const {
    std::string s = "----";
    if (download.IsActive()) s[0] = 'D';
    if (upload.IsActive()) s[1] = 'U';
    if (portCheck.IsActive()) s[2] = 'C';
    if (probe.IsActive()) s[3] = 'P';
    return s;
  }

  void GoOnline() {
    ASSERT_TRUE(port.OpenPort());
    link.LinkState = core::LinkOnline;
    probe.Start();
  }

  // Ticks the download until it ends, with the processor answering after each tick.
  int RunDownload(Processor& device) {
    int ticks = 0;
    while (download.IsActive() && ticks < 200) {
      control.DownloadTick();
      device.Answer();
      ++ticks;
    }
    return ticks;
  }

  std::vector<Bytes> WrittenSince(std::size_t first) const {
    return {port.written.begin() + static_cast<std::ptrdiff_t>(first), port.written.end()};
  }

  core::ParamImage image;
  TestPort port;
  core::ManualTimer download, upload, portCheck, probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  CountingParamView paramView{link};
  RecordingView view;
  // Each wait written down where it is asked, and over at once (the waits that stay pending
  // have their own tests with a ManualPause).
  core::InlinePause pause{[this](int ms) { view.events.push_back("pause " + std::to_string(ms)); },
                          [this] { control.PauseTick(); }};
  LinkControl control{link, params, {download, upload, portCheck, probe, pause}, view};
};

// ---- progress and baud text ----

TEST(LinkProgress, BlockProgressIsKTimes4Point7HalfToEven) {
  const std::vector<int> expected{0,  5,  9,  14, 19, 24, 28, 33, 38, 42, 47,
                                  52, 56, 61, 66, 70, 75, 80, 85, 89, 94, 99};
  for (int k = 0; k <= core::BlockTotal; ++k) EXPECT_EQ(core::BlockProgress(k), expected[k]) << "k=" << k;
  // A group counted twice pushes k past 21; the bar's range ends at 100.
  EXPECT_EQ(core::BlockProgress(25), 100);
}

TEST(LinkProgress, PortFractionsRoundHalfToEven) {
  struct Case { long index, count; int percent; };
  for (const Case c : {Case{0, 3, 0}, {1, 3, 33}, {2, 3, 67}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62},
                       {1, 2, 50}, {1, 200, 0}, {3, 200, 2}, {0, 0, 0}}) {
    EXPECT_EQ(core::RoundedPercent(c.index, c.count), c.percent) << c.index << "/" << c.count;
  }
}

TEST(LinkBaud, OnlyPositiveWholeNumbersAreRates) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases{
      {"57600", 57600}, {" 115200 ", 115200}, {"9600", 9600}, {"fast", std::nullopt},
      {"57600x", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"-9600", std::nullopt},
      {"0", std::nullopt}, {"576 00", std::nullopt}, {"99999999999", std::nullopt}, {"0x2580", std::nullopt}};
  for (const auto& [text, rate] : cases) EXPECT_EQ(core::ParseBaud(text), rate) << '"' << text << '"';
}

// ---- ShowLinkStatus ----

struct StatusCase {
  int code;
  std::string timerEffects;  // per DUCP: '+' started, '-' stopped, '.' left alone
  int linkState;             // -1: left alone
  std::optional<bool> allowed;
  bool clearsCounts;
  bool resetsDownloadTicks;
  std::vector<std::string> events;  // with every timer running and LinkState 1 before
};

TEST_F(LinkControlTest, EveryStatusAppliesItsEffectsInOrder) {
  const std::vector<StatusCase> cases{
      {1, "-..+", 2, true, false, true,
       {"message Connection is successful! / Information [-UCP state 1]", "hide System", "show Parameter",
        "caption [On-line]", "hide Link"}},
      {2, ".-.+", -1, std::nullopt, false, false, {"hide Link"}},
      {3, ".-.-", -1, std::nullopt, false, false,
       {"message Time out! / Information [D-CP state 1]", "caption [Off-line]", "hide Link"}},
      {4, "+-.-", -1, false, false, true, {"show Link"}},
      {5, "--.-", 0, true, true, false, {"show Parameter", "caption [Off-line]", "hide Link"}},
      {6, ".+.-", -1, std::nullopt, false, false, {"show Link"}},
      {7, "---.", 0, true, false, false,
       {"message Not Find Device! / Error [---P state 0]", "caption [Off-line]", "show Parameter", "hide Link"}},
      {8, "--+-", 0, false, false, true, {"label Check Port", "caption [Off-line]", "show Link"}},
      {9, "----", 0, true, false, false,
       {"message Connect Error! / Error [---- state 0]", "caption [Off-line]", "show Parameter", "hide Link"}},
      {0, "....", -1, std::nullopt, false, false, {"hide Link"}},
      {10, "....", -1, std::nullopt, false, false, {"hide Link"}},
  };
  core::ITimer* timers[4] = {&download, &upload, &portCheck, &probe};
  for (const StatusCase& c : cases) {
    // Once from all timers on and the menu blocked, once from all off and the menu allowed.
    for (const bool startOn : {true, false}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + (startOn ? " from running" : " from stopped"));
      for (core::ITimer* t : timers) startOn ? t->Start() : t->Stop();
      link.LinkState = 1;
      control.ControlWindowAllowed = !startOn;
      control.DownloadTicks = 7;
      link.BlockCount = {1, 2, 3, 4};
      view.events.clear();

      control.ShowLinkStatus(c.code);

      std::string expected = "DUCP";
      for (int i = 0; i < 4; ++i) {
        const char effect = c.timerEffects[static_cast<std::size_t>(i)];
        if (effect == '-' || (effect == '.' && !startOn)) expected[static_cast<std::size_t>(i)] = '-';
      }
      EXPECT_EQ(Timers(), expected);
      EXPECT_EQ(link.LinkState, c.linkState < 0 ? 1 : c.linkState);
      EXPECT_EQ(control.ControlWindowAllowed, c.allowed.value_or(!startOn));
      EXPECT_EQ(link.BlockCount, (c.clearsCounts ? core::BlockCounts{} : core::BlockCounts{1, 2, 3, 4}));
      EXPECT_EQ(control.DownloadTicks, c.resetsDownloadTicks ? 0 : 7);
      if (startOn) {
        EXPECT_EQ(view.events, c.events);
      }
    }
  }
}

// ---- port choice, connect, disconnect, closing ----

TEST_F(LinkControlTest, ChoosingAPortClosesItAndTakesNameAndBaud) {
  ASSERT_TRUE(port.OpenPort());
  view.portText = "COM3";
  view.baudText = "115200";
  control.OnPortChosen();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.CommName(), "COM3");
  EXPECT_EQ(port.BaudRate(), 115200);

  // A text that is no number keeps the last good rate and is told once, however often chosen.
  view.baudText = "fast";
  control.OnPortChosen();
  control.OnPortChosen();
  EXPECT_EQ(port.BaudRate(), 115200);
  EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "bad baud fast kept 115200"), 1);

  view.baudText = "9600";
  control.OnPortChosen();
  EXPECT_EQ(port.BaudRate(), 9600);
  view.baudText = "fast";
  control.OnPortChosen();
  EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "bad baud fast kept 9600"), 1);
}

TEST_F(LinkControlTest, ConnectWithoutProcessorEndsInConnectErrorOnThe21stTick) {
  GoOnline();
  upload.Start();
  control.ConnectAction();
  EXPECT_EQ(port.written, std::vector<Bytes>{ConnectRequest});
  EXPECT_EQ(port.log, (std::vector<std::string>{"open COM1", "close", "open COM1", "discard", "write"}));
  EXPECT_EQ(Timers(), "D---");
  EXPECT_TRUE(view.Visible(ChildWindow::Link));
  EXPECT_EQ(link.LinkState, core::LinkOffline);
  EXPECT_FALSE(control.ControlWindowAllowed);

  for (int tick = 1; tick <= 20; ++tick) control.DownloadTick();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(download.IsActive());
  EXPECT_EQ(view.label, "COM1:Device Data to PC...");

  control.DownloadTick();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Connect Error!"});
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_EQ(Timers(), "----");
  EXPECT_FALSE(view.Visible(ChildWindow::Link));
  EXPECT_TRUE(control.ControlWindowAllowed);
  EXPECT_EQ(port.written.size(), 1u);  // silence is never answered
}

TEST_F(LinkControlTest, ConnectOnAMissingPortGoesOfflineAndSaysWhy) {
  port.restrictNames = true;
  view.portText = "COM9";
  view.ShowWindow(ChildWindow::Parameter);
  download.Start();
  probe.Start();
  control.OnPortChosen();
  control.ConnectAction();

  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(view.messages, std::vector<std::string>{"无法打开 COM9：端口不存在"});
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_TRUE(view.Visible(ChildWindow::Parameter)) << "editing goes on off-line";
  EXPECT_TRUE(control.ControlWindowAllowed);
  EXPECT_EQ(Timers(), "----");
  EXPECT_FALSE(control.LastOpenFailure.empty());

  // The reason in the user's language, for each way an open can fail.
  view.english = true;
  port.present = {"COM2"};
  port.blocked = {{"COM2", core::OpenFailure::PermissionDenied}};
  view.portText = "COM2";
  control.ConnectAction();
  EXPECT_EQ(view.messages.back(),
            "Cannot open COM2: permission denied: add your user to the dialout group (sudo usermod -aG dialout "
            "$USER) and log in again");
  port.blocked = {{"COM2", core::OpenFailure::InUse}};
  control.ConnectAction();
  EXPECT_EQ(view.messages.back(), "Cannot open COM2: in use by another program");
  EXPECT_EQ(view.messages.size(), 3u);
}

TEST_F(LinkControlTest, ConnectUsesThePortTheListShowsAndStartsClean) {
  // A check's scan left another name in the port; stale marks of an earlier attempt remain.
  port.SetCommName("COM7");
  view.portText = "COM3";
  link.LastBlockResult = core::BlockResult::Stored;
  link.FrameSeen = true;
  link.ProbeMisses = 5;
  link.UploadReply = 1;
  control.DownloadTicks = 9;
  control.ConnectAction();

  EXPECT_EQ(port.targets, std::vector<std::string>{"COM3"});
  EXPECT_EQ(port.written, std::vector<Bytes>{ConnectRequest});
  // Input that arrived before the request is dropped just before it goes out.
  EXPECT_EQ(port.log, (std::vector<std::string>{"open COM3", "discard", "write"}));
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::None);
  EXPECT_FALSE(link.FrameSeen);
  EXPECT_EQ(link.ProbeMisses, 0);
  EXPECT_EQ(link.UploadReply, 0);
  EXPECT_EQ(control.DownloadTicks, 0);
  control.DownloadTick();  // nothing stale is acknowledged
  EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(LinkControlTest, MenuDisconnectSendsTheNoticeTwiceAroundAReopen) {
  GoOnline();
  port.log.clear();
  control.DisconnectFromMenu();

  EXPECT_EQ(port.written, (std::vector<Bytes>{DisconnectNotice, DisconnectNotice}));
  EXPECT_EQ(port.log, (std::vector<std::string>{"write", "close", "open COM1", "write"}));
  std::vector<std::string> pauses;
  for (const auto& e : view.events)
    if (e.starts_with("pause")) pauses.push_back(e);
  EXPECT_EQ(pauses, (std::vector<std::string>{"pause 5", "pause 10", "pause 100"}));
  EXPECT_EQ(link.LinkState, core::LinkOffline);
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_EQ(Timers(), "----");
  EXPECT_TRUE(port.IsOpen());  // the port stays open after a disconnect
}

TEST_F(LinkControlTest, ClosingSendsTheNoticeOnlyWhileOnline) {
  ASSERT_TRUE(port.OpenPort());
  for (const auto& [state, expected] : {std::pair{core::LinkOnline, std::vector<Bytes>{DisconnectNotice}},
                                        std::pair{core::LinkOffline, std::vector<Bytes>{}}}) {
    port.written.clear();
    link.LinkState = state;
    control.ClosingNotice();
    EXPECT_EQ(port.written, expected) << "LinkState " << int{state};
  }
}

// ---- download ----

TEST_F(LinkControlTest, DownloadOf21BlocksAcknowledgesEachAndGoesOnline) {
  Processor device(port, "COM1");
  view.ShowWindow(ChildWindow::System);
  control.ConnectAction();
  device.Answer();
  const int ticks = RunDownload(device);

  EXPECT_EQ(ticks, 21);
  std::vector<Bytes> expected{ConnectRequest};
  expected.insert(expected.end(), 21, AckNext);
  EXPECT_EQ(port.written, expected);
  EXPECT_EQ(view.progress, (std::vector<int>{5, 9, 14, 19, 24, 28, 33, 38, 42, 47, 52, 56, 61, 66, 70, 75,
                                             80, 85, 89, 94, 99}));
  EXPECT_EQ(image, device.image);
  // Every cell of the current modes shown once, while still off-line, then the curves.
  EXPECT_EQ(paramView.shown, core::GroupCount * core::ModeBlockSize);
  EXPECT_EQ(paramView.shownOnline, 0);
  EXPECT_EQ(paramView.curves, 1);

  EXPECT_EQ(view.messages, std::vector<std::string>{"Connection is successful!"});
  EXPECT_EQ(view.caption, "[On-line]");
  EXPECT_EQ(link.LinkState, core::LinkOnline);
  EXPECT_EQ(view.downloadsFinished, std::vector<std::string>{"[On-line]"});
  EXPECT_EQ(Timers(), "---P");
  EXPECT_TRUE(view.Visible(ChildWindow::Parameter));
  EXPECT_FALSE(view.Visible(ChildWindow::System));
  EXPECT_FALSE(view.Visible(ChildWindow::Link));
  EXPECT_TRUE(control.ControlWindowAllowed);
}

TEST_F(LinkControlTest, BadBlockIsAskedForAgainAndRestartsTheTimeout) {
  Processor device(port, "COM1");
  device.corruptOnce = {4};
  control.ConnectAction();
  device.Answer();
  for (int tick = 0; tick < 4; ++tick) {
    control.DownloadTick();
    device.Answer();
  }
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::BadChecksum);
  const std::size_t before = port.written.size();
  control.DownloadTick();
  EXPECT_EQ(WrittenSince(before), std::vector<Bytes>{AskResend});
  EXPECT_EQ(control.DownloadTicks, 0);

  device.Answer();  // the good copy of block 4 follows
  RunDownload(device);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Connection is successful!"});
  EXPECT_EQ(image, device.image);
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), AckNext), 21);
}

TEST_F(LinkControlTest, ConnectErrorComesAfter20TicksWithoutAHandledResult) {
  struct Case { const char* name; std::set<int> corrupt; int blocksBeforeSilence; int errorTick; };
  // A handled result, good or bad, restarts the count: the error moves one tick later per block.
  for (const Case& c : {Case{"silent", {}, 0, 21}, Case{"one bad block", {0}, 1, 22},
                        Case{"three good blocks", {}, 3, 24}}) {
    SCOPED_TRACE(c.name);
    port.written.clear();
    port.targets.clear();
    view.messages.clear();
    Processor device(port, "COM1");
    device.corruptOnce = c.corrupt;
    device.silentAfterBlocks = c.blocksBeforeSilence;
    control.ConnectAction();
    device.Answer();
    int tick = 0;
    while (view.messages.empty() && tick < 100) {
      control.DownloadTick();
      device.Answer();
      ++tick;
    }
    EXPECT_EQ(tick, c.errorTick);
    EXPECT_EQ(view.messages, std::vector<std::string>{"Connect Error!"});
    EXPECT_EQ(Timers(), "----");
  }
}

// ---- upload ----

class UploadTest : public LinkControlTest {
 protected:
  UploadTest() {
    for (int i = 0; i < core::CellCount; ++i) image[i] = (i * 7) & 0xFFFF;
    GoOnline();
  }

  // The number of each uploaded block frame, checked against the image it must carry.
  std::vector<int> UploadedNumbers() const {
    std::vector<int> numbers;
    for (const Bytes& f : port.written) {
      if (f.size() != core::BlockFrameSize) continue;
      const core::BlockId id{f[3], f[2]};
      EXPECT_EQ(f, ToBytes(core::MakeBlockFrame(core::BlockToDevice, image, id.group, id.mode)));
      numbers.push_back(core::UploadBlockNumber(id));
    }
    return numbers;
  }

  // Ticks the upload until it ends; true when each tick wrote at most one block.
  bool RunUpload(Processor& device) {
    bool onePerTick = true;
    for (int tick = 0; upload.IsActive() && tick < 400; ++tick) {
      device.Answer();
      const std::size_t before = port.written.size();
      control.UploadTick();
      onePerTick = onePerTick && port.written.size() - before <= 1;
    }
    return onePerTick;
  }
};

TEST_F(UploadTest, EveryAcceptedBlockMovesTheUploadOneStep) {
  Processor device(port, "COM1");
  port.Deliver(Reply(core::ReplyNext));  // a stale acceptance from before the upload
  view.activity.clear();
  view.results.clear();
  control.StartUpload("room.dat");
  EXPECT_EQ(Timers(), "-U--");
  EXPECT_TRUE(view.Visible(ChildWindow::Link));
  control.UploadTick();  // the stale reply was cleared: nothing moves yet
  EXPECT_EQ(port.written.size(), 1u);

  EXPECT_TRUE(RunUpload(device));
  std::vector<int> order(core::BlockTotal);
  for (int i = 0; i < core::BlockTotal; ++i) order[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(UploadedNumbers(), order);
  EXPECT_EQ(device.uploaded, order);
  EXPECT_EQ(port.written.size(), 21u);  // the refresh at the end sends nothing
  EXPECT_EQ(paramView.shown, core::GroupCount * core::ModeBlockSize);
  EXPECT_EQ(view.progress.back(), 99);
  EXPECT_EQ(view.label, "COM1:PC Data to Device...");
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(Timers(), "---P");
  EXPECT_FALSE(view.Visible(ChildWindow::Link));
  EXPECT_EQ(link.LinkState, core::LinkOnline);
  // The status bar counted the blocks written and tells the end with the preset's name.
  ASSERT_GE(view.activity.size(), 3u);
  EXPECT_EQ(view.activity.front(), "writing 0/21");
  EXPECT_EQ(view.activity[view.activity.size() - 2], "writing 21/21");
  EXPECT_EQ(view.activity.back(), "on-line");
  ASSERT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.results[0], (core::TransferResult{core::TransferOutcome::UploadDone, "COM1", "room.dat"}));
}

TEST_F(UploadTest, APartialUploadWritesOnlyItsBlocksAndSaysHowMany) {
  Processor device(port, "COM1");
  device.rejectOnce = {7};  // a block answered "send again" goes again, not the next one
  view.results.clear();
  view.activity.clear();
  control.StartUpload("", {2, 7, 20});
  EXPECT_TRUE(RunUpload(device));
  EXPECT_EQ(view.activity.front(), "writing 0/3");
  EXPECT_NE(std::find(view.activity.begin(), view.activity.end(), "writing 3/3"), view.activity.end());
  EXPECT_EQ(std::count_if(view.activity.begin(), view.activity.end(),
                          [](const std::string& t) { return t.find("/21") != std::string::npos; }),
            0);
  EXPECT_EQ(UploadedNumbers(), (std::vector<int>{2, 7, 7, 20}));
  EXPECT_EQ(Timers(), "---P");
  EXPECT_EQ(view.progress.back(), 100);
  ASSERT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.results[0].blocks, 3);
  EXPECT_EQ(core::TransferResultText(view.results[0], true), "Settings written to the processor, 3 blocks");

  // The next whole upload writes all 21 again.
  control.StartUpload();
  EXPECT_TRUE(RunUpload(device));
  EXPECT_EQ(UploadedNumbers().size(), 4u + 21u);
}

TEST(StatusTexts, ActivityAndResultInBothLanguages) {
  using core::LinkActivity;
  using core::TransferOutcome;
  const struct {
    LinkActivity activity;
    int blocks;
    std::string zh, en;
  } activities[] = {
      {LinkActivity::Offline, 0, "离线", "off-line"},
      {LinkActivity::Online, 0, "在线", "on-line"},
      {LinkActivity::CheckingPorts, 0, "正在检查端口", "checking ports"},
      {LinkActivity::Reading, 12, "正在读取 12/21", "reading 12/21"},
      {LinkActivity::Writing, 5, "正在写入 5/21", "writing 5/21"},
      {LinkActivity::NoAnswer, 15, "15 秒无应答", "no answer for 15 s"},
  };
  for (const auto& a : activities) {
    EXPECT_EQ(core::LinkActivityText(a.activity, a.blocks, false), a.zh);
    EXPECT_EQ(core::LinkActivityText(a.activity, a.blocks, true), a.en);
  }
  const struct {
    core::TransferResult result;
    std::string zh, en;
  } results[] = {
      {{TransferOutcome::None}, "", ""},
      {{TransferOutcome::DownloadDone, "COM3"}, "已从 COM3 读取 21 个数据块", "Read 21 blocks from COM3"},
      {{TransferOutcome::DownloadFailed, "/dev/ttyUSB0"}, "读取失败：/dev/ttyUSB0 无应答",
       "Download failed: no answer on /dev/ttyUSB0"},
      {{TransferOutcome::UploadDone, "COM3", "room.dat"}, "预设“room.dat”已写入处理器，共 21 个数据块",
       "Preset 'room.dat' written to the processor, 21 blocks"},
      {{TransferOutcome::UploadDone, "COM3"}, "设置已写入处理器，共 21 个数据块",
       "Settings written to the processor, 21 blocks"},
      {{TransferOutcome::UploadTimedOut, "COM3"}, "写入中断：COM3 无应答", "Writing stopped: no answer on COM3"},
      {{TransferOutcome::NoDevice}, "没有找到处理器", "No processor found"},
      {{TransferOutcome::PortLost, "COM3", "", "the device was removed"}, "连接中断：the device was removed",
       "Connection lost: the device was removed"},
      {{TransferOutcome::Silent, "COM3"}, "处理器在 COM3 上不再应答", "The processor stopped answering on COM3"},
  };
  for (const auto& r : results) {
    EXPECT_EQ(core::TransferResultText(r.result, false), r.zh);
    EXPECT_EQ(core::TransferResultText(r.result, true), r.en);
  }
}

TEST_F(UploadTest, RejectedBlockIsSentAgain) {
  Processor device(port, "COM1");
  device.rejectOnce = {7};
  control.StartUpload();
  EXPECT_TRUE(RunUpload(device));

  std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7, 7};
  for (int i = 8; i < core::BlockTotal; ++i) order.push_back(i);
  EXPECT_EQ(UploadedNumbers(), order);
  EXPECT_EQ(core::UploadBlockId(7), (core::BlockId{core::MicGroup, 0}));
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(Timers(), "---P");
}

TEST_F(UploadTest, SilentProcessorTimesOutOnThe51stTickAndEditsAreHeldUntilTheNextConnect) {
  control.StartUpload();
  for (int tick = 1; tick <= 50; ++tick) control.UploadTick();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(upload.IsActive());

  control.UploadTick();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Time out!"});
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_EQ(Timers(), "----");
  EXPECT_FALSE(view.Visible(ChildWindow::Link));
  EXPECT_EQ(link.LinkState, core::LinkOnline);
  EXPECT_EQ(UploadedNumbers(), std::vector<int>{0});

  // The processor stopped answering: an edit is stored but not sent, whatever LinkState says.
  const std::size_t written = port.written.size();
  params.SendParam(0x0120, 300);
  EXPECT_EQ(port.written.size(), written);
  EXPECT_EQ(params.Value(0x0120), 300);
  control.ConnectAction();
  EXPECT_FALSE(params.EditsHeld) << "the next connect ends the hold";
}

// ---- port check ----

struct PortCheckCase {
  const char* name;
  std::set<std::string> present;
  std::map<std::string, core::OpenFailure> blocked;
  std::set<std::string> echoing;
  std::string processorOn;  // empty: no processor
  std::vector<int> bars;    // when each port that opened heard the request
  std::string reasons;      // after "Not Find Device!" when no processor answers
  std::set<std::string> failing = {};  // ports that go away once the request is written
};

TEST_F(LinkControlTest, PortCheckTriesTheFirstPortAtOnceThenOnePortPerTick) {
  const std::vector<PortCheckCase> cases{
      {"no ports", {}, {}, {}, "", {}, "\n\n没有找到串口。"},
      {"three ports, no processor", {"COM1", "COM3", "COM4"}, {}, {}, "", {0, 33, 67},
       "\n\nCOM1: 无应答\nCOM3: 无应答\nCOM4: 无应答"},
      {"processor on COM3", {"COM1", "COM3", "COM4"}, {}, {}, "COM3", {0, 33}, ""},
      {"processor on COM12", {"COM2", "COM12"}, {}, {}, "COM12", {0, 50}, ""},
      // Ports that exist but will not open stay listed, are passed over without a wait and
      // are named with their reason; a port that echoes is no answer.
      {"blocked and echoing ports",
       {"COM1", "COM2", "COM3", "COM5"},
       {{"COM2", core::OpenFailure::PermissionDenied}, {"COM5", core::OpenFailure::InUse}},
       {"COM1"},
       "",
       {0, 50},
       "\n\nCOM1: 只收到自己发出的请求（环回插头或调制解调器？）\n"
       "COM2: 没有权限：请把用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录\n"
       "COM3: 无应答\nCOM5: 被其他程序占用"},
      {"processor behind an echoing port", {"COM1", "COM3"}, {}, {"COM1"}, "COM3", {0, 50}, ""},
      // A port that goes away while it waits for its answer is named with that reason and the
      // system's words (a network port's say which way the connection failed).
      {"a port that fails during the check", {"COM1", "COM2"}, {}, {}, "", {0, 50},
       "\n\nCOM1: 端口已断开（Input/output error）\nCOM2: 无应答", {"COM1"}},
  };
  for (const PortCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestPort machine;
    machine.restrictNames = true;
    machine.present = c.present;
    machine.blocked = c.blocked;
    machine.echoing = c.echoing;
    machine.failing = c.failing;
    core::ParamImage pcImage;
    core::Link pcLink(pcImage, machine, probe);
    core::Params pcParams(pcImage, pcLink);
    RecordingView pcView;
    for (int n = 1; n <= 20; ++n) pcView.candidates.push_back("COM" + std::to_string(n));
    core::InlinePause pcPause;
    LinkControl pc(pcLink, pcParams, {download, upload, portCheck, probe, pcPause}, pcView);
    pcPause.SetWait([&](int ms) { pcView.events.push_back("pause " + std::to_string(ms)); });
    pcPause.SetOnTick([&] { pc.PauseTick(); });
    machine.SetOnReceiveData([&](const std::uint8_t* b, std::uint16_t n) { pc.ReceiveData(b, n); });
    machine.SetOnPortFailed([&](const std::string& reason) { pc.OnPortFailed(reason); });
    Processor device(machine, c.processorOn);

    std::vector<int> bars;
    std::vector<std::string> labels;
    const auto step = [&](const std::function<void()>& action) {
      const std::size_t before = machine.written.size();
      action();
      if (machine.written.size() > before && machine.written[before] == ConnectRequest) {
        bars.push_back(pcView.progress.back());
        labels.push_back(pcView.label);
        EXPECT_EQ(machine.targets[before], pcView.portText);
      }
      machine.FailIfPending();
      device.Answer();  // the processor answers at once; the whole download follows
    };

    step([&] { pc.StartPortCheck(); });
    std::vector<std::string> listed;
    for (const std::string& name : pcView.candidates)
      if (c.present.contains(name)) listed.push_back(name);
    EXPECT_EQ(pcView.portItems, listed);
    EXPECT_EQ(pc.PortCount, static_cast<int>(listed.size()));

    int ticks = 0;
    while (portCheck.IsActive() && ticks < 30) {
      step([&] { pc.PortCheckTick(); });
      ++ticks;
    }
    EXPECT_EQ(bars, c.bars);
    // Every port that opened has one tick to answer; one that would not open has none.
    const int tried = static_cast<int>(c.bars.size());
    EXPECT_EQ(ticks, c.processorOn.empty() ? std::max(1, tried) : tried - 1);
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i].rfind("Port:", 0), 0u) << labels[i];

    if (c.processorOn.empty()) {
      EXPECT_EQ(pcView.messages, std::vector<std::string>{"Not Find Device!" + c.reasons});
      EXPECT_FALSE(machine.IsOpen());
      EXPECT_EQ(Timers(), "----");
      EXPECT_FALSE(pcView.Visible(ChildWindow::Link));
      EXPECT_TRUE(pc.ControlWindowAllowed);
      EXPECT_EQ(pcView.caption, "[Off-line]");
      EXPECT_EQ(pc.PortCheckIndex, 0);
      continue;
    }
    // The first block ended the check and the download ran on delivery, tick-free.
    EXPECT_EQ(pcView.messages, std::vector<std::string>{"Connection is successful!"});
    EXPECT_EQ(pcImage, device.image);
    EXPECT_EQ(pcView.portText, c.processorOn);
    EXPECT_EQ(machine.targets.back(), c.processorOn);
    EXPECT_EQ(std::count(machine.written.begin(), machine.written.end(), AckNext), 21);
    EXPECT_EQ(Timers(), "---P");
    probe.Stop();
  }
}

TEST_F(LinkControlTest, BadBaudTextDoesNotStopThePortCheck) {
  port.restrictNames = true;
  port.present = {"COM1", "COM2"};
  view.candidates = {"COM1", "COM2", "COM3"};
  view.baudText = "57,600";
  control.StartPortCheck();
  EXPECT_EQ(view.label, "Port:COM1");
  control.PortCheckTick();
  EXPECT_EQ(view.label, "Port:COM2");
  EXPECT_EQ(port.BaudRate(), 57600);
  EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "bad baud 57,600 kept 57600"), 1);
  control.PortCheckTick();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Not Find Device!\n\nCOM1: 无应答\nCOM2: 无应答"});
}

// ---- presence probe ----

TEST_F(LinkControlTest, ProbeGoesOfflineOnTheEighthSilentTick) {
  struct Case { const char* name; int editEveryTicks; int silentTicksToOffline; };
  // The processor never answers an edit, so edits sent meanwhile change nothing: with an edit
  // every 10 s (every second tick) the silence is told after the same 40 s.
  for (const Case& c : {Case{"no edits", -1, 8}, Case{"an edit every 10 s", 2, 8}}) {
    SCOPED_TRACE(c.name);
    port.written.clear();
    port.targets.clear();
    Processor device(port, "COM1");
    GoOnline();
    link.ProbeMisses = 0;
    control.ShowLinkStatus(core::StatusUploadDone);  // on-line with the probe running
    view.ShowWindow(ChildWindow::Parameter);
    view.messages.clear();
    view.events.clear();
    view.activity.clear();

    for (int tick = 0; tick < 3; ++tick) {  // the processor answers every probe
      control.PresenceProbeTick();
      device.Answer();
    }
    device.silent = true;  // unplugged; the answer to the last probe is still to be noticed
    control.PresenceProbeTick();
    EXPECT_EQ(link.ProbeMisses, 0);
    EXPECT_FALSE(link.PresenceAnswer);
    EXPECT_EQ(port.written.back(), Probe);
    EXPECT_TRUE(view.activity.empty()) << "every probe so far was answered";

    int silent = 0;
    while (view.messages.empty() && silent < 50) {
      const std::size_t before = port.written.size();
      control.PresenceProbeTick();
      ++silent;
      if (view.messages.empty()) {
        EXPECT_EQ(WrittenSince(before), std::vector<Bytes>{Probe}) << silent;
        // The status bar tells the silence from the first probe that went unanswered.
        EXPECT_EQ(view.activity.back(), "no answer for " + std::to_string(5 * silent) + " s");
      } else {
        EXPECT_TRUE(WrittenSince(before).empty());
      }
      if (c.editEveryTicks > 0 && silent % c.editEveryTicks == 0) params.SendParam(0x0120, 300 + silent);
    }
    EXPECT_EQ(silent, c.silentTicksToOffline);
    EXPECT_EQ(view.events.front(), "message Device Off-line! / Error (link) [---- state 2]");
    EXPECT_EQ(link.LinkState, core::LinkOffline);
    EXPECT_TRUE(view.Visible(ChildWindow::Parameter)) << "editing goes on off-line";
    EXPECT_EQ(view.caption, "[Off-line]");
    EXPECT_EQ(view.activity.back(), "off-line");
    EXPECT_EQ(Timers(), "----");
    port.ClosePort();
  }
}

TEST_F(LinkControlTest, PortCheckStartClearsProbeStateAndStopsTheProbe) {
  GoOnline();
  link.ProbeMisses = 6;
  link.FrameSeen = true;
  control.PortsScanned = false;
  control.StartPortCheck();
  EXPECT_EQ(link.ProbeMisses, 0);
  EXPECT_FALSE(link.FrameSeen);
  EXPECT_TRUE(control.PortsScanned) << "the ports are scanned at once";
  EXPECT_EQ(link.LinkState, core::LinkOffline);
  EXPECT_EQ(view.progress.back(), 0);
  EXPECT_EQ(Timers(), "--C-");
}

// ---- reacting on delivery ----

// The processor's answers handled as they are delivered, as the program does.
class DeliveryTest : public LinkControlTest {
 protected:
  DeliveryTest() {
    port.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { control.ReceiveData(b, n); });
  }
};

TEST_F(DeliveryTest, DownloadAndUploadRunOnDeliveryAloneWithTheSameFrames) {
  Processor device(port, "COM1");
  control.ConnectAction();
  device.Answer();  // answers every frame, the ones its own blocks cause included
  std::vector<Bytes> expected{ConnectRequest};
  expected.insert(expected.end(), 21, AckNext);
  EXPECT_EQ(port.written, expected);
  EXPECT_EQ(image, device.image);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Connection is successful!"});
  EXPECT_EQ(link.LinkState, core::LinkOnline);
  EXPECT_EQ(Timers(), "---P");
  EXPECT_EQ(view.progress.back(), 99);

  // A bad block is asked for again at once; the upload sends each block on the reply.
  for (int i = 0; i < core::CellCount; ++i) image[i] = (i * 5) & 0xFFFF;
  const std::size_t before = port.written.size();
  device.rejectOnce = {3};
  control.StartUpload();
  device.Answer();
  std::vector<int> order{0, 1, 2, 3, 3};
  for (int i = 4; i < core::BlockTotal; ++i) order.push_back(i);
  EXPECT_EQ(device.uploaded, order);
  EXPECT_EQ(port.written.size() - before, order.size());
  EXPECT_EQ(Timers(), "---P");
  EXPECT_FALSE(view.Visible(ChildWindow::Link));
  EXPECT_EQ(view.messages.size(), 1u);
}

// Noise as the serial port hands it on, each piece a delivery of its own.
std::vector<Bytes> EveryKindOfNoise(int number, const Bytes& block) {
  Bytes random(50);
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 97 + number * 31 + 7);
  Bytes burst{0xFC, 0xB0, 0xFF, 0xFF, 0xFF};
  burst.resize(261, 0x33);
  Bytes badReply = Reply(core::ReplyNext);
  badReply.back() ^= 0x04;
  const Bytes spareMode = ToBytes(core::MakeBlockFrame(core::BlockFromDevice, core::ParamImage{}, core::MusicGroup, 6));
  return {Bytes(block.begin(), block.begin() + 20), random, burst, badReply, spareMode};
}

TEST_F(LinkControlTest, NoiseAroundBlocksIsNeverAnsweredAndTheDownloadCompletes) {
  using Noise = std::function<std::vector<Bytes>(int, const Bytes&)>;
  const auto only = [](int at) -> Noise {
    return [at](int number, const Bytes& block) { return number == at ? EveryKindOfNoise(number, block) : std::vector<Bytes>{}; };
  };
  const auto badBlockBefore5 = [](int number, const Bytes& block) {
    Bytes bad = block;
    bad[30] ^= 0x01;
    return number == 5 ? std::vector<Bytes>{bad} : std::vector<Bytes>{};
  };
  struct Case {
    const char* what;
    Noise before, after;
    std::set<int> cut, ackLost;
    int resends, acknowledgements;  // answered on delivery; the ticks answer the latest result only
    int tickResends, tickAcknowledgements;
  };
  const std::vector<Case> cases{
      {"noise before block 0", only(0), {}, {}, {}, 0, 21, 0, 21},
      {"noise before block 5", only(5), {}, {}, {}, 0, 21, 0, 21},
      {"noise before and after every block", EveryKindOfNoise, EveryKindOfNoise, {}, {}, 0, 21, 0, 21},
      // A whole block with a wrong sum is asked for again, once: the block then comes twice,
      // and its second copy is acknowledged but not counted.
      {"a bad block-shaped delivery before block 5", badBlockBefore5, {}, {}, {}, 1, 22, 0, 21},
      {"block 3 sent twice after a lost acknowledgement", {}, {}, {}, {3}, 0, 22, 0, 22},
      // Bytes lost from block 9: asked for again once its whole copy has not followed.
      {"block 9 cut short", {}, {}, {9}, {}, 1, 21, 1, 21},
  };
  for (const Case& c : cases) {
    for (const bool onDelivery : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (onDelivery ? ", answered on delivery" : ", answered by the ticks"));
      port.written.clear();
      port.targets.clear();
      view.messages.clear();
      image = core::ParamImage{};
      port.SetOnReceiveData([&](const std::uint8_t* b, std::uint16_t n) {
        onDelivery ? control.ReceiveData(b, n) : link.ReceiveData(b, n);
      });
      Processor device(port, "COM1");
      device.junkBefore = c.before;
      device.junkAfter = c.after;
      device.cutOnce = c.cut;
      device.ackLostOnce = c.ackLost;
      control.ConnectAction();
      device.Answer();
      RunDownload(device);

      EXPECT_EQ(view.messages, std::vector<std::string>{"Connection is successful!"});
      EXPECT_EQ(link.BlockCount, core::FullDownload);
      EXPECT_EQ(image, device.image);
      EXPECT_EQ(std::count(port.written.begin(), port.written.end(), AskResend), onDelivery ? c.resends : c.tickResends);
      EXPECT_EQ(std::count(port.written.begin(), port.written.end(), AckNext),
                onDelivery ? c.acknowledgements : c.tickAcknowledgements);
      probe.Stop();
      port.ClosePort();
    }
  }
}

TEST_F(DeliveryTest, BadBlockIsAskedForAgainOnDeliveryAndTheTicksOnlyMeasureTime) {
  Processor device(port, "COM1");
  device.corruptOnce = {2};
  device.silentAfterBlocks = 4;  // blocks 0, 1, the bad 2, the good 2, then silence
  control.ConnectAction();
  device.Answer();
  EXPECT_EQ(port.written, (std::vector<Bytes>{ConnectRequest, AckNext, AckNext, AskResend, AckNext}));
  EXPECT_EQ(link.BlockCount, (core::BlockCounts{1, 2, 0, 0}));
  // The give-up keeps its length: 20 ticks without progress, then "Connect Error!" on the 21st.
  for (int tick = 1; tick <= 20; ++tick) control.DownloadTick();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(port.written.size(), 5u) << "a tick writes nothing of its own";
  control.DownloadTick();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Connect Error!"});
}

TEST_F(DeliveryTest, AnEchoIsNoAnswerButTheProcessorsOwnRepliesStillCount) {
  port.echoing = {"COM1"};
  view.candidates = {"COM1"};
  control.StartPortCheck();
  EXPECT_TRUE(link.EchoSeen);
  EXPECT_FALSE(link.FrameSeen);
  EXPECT_TRUE(portCheck.IsActive()) << "the check waits for a real answer";

  // On-line, the processor's presence reply reads like our probe and is still taken.
  port.echoing.clear();
  portCheck.Stop();
  port.ClosePort();
  GoOnline();
  control.PresenceProbeTick();
  port.Deliver(Probe);
  EXPECT_TRUE(link.PresenceAnswer);
}

TEST_F(DeliveryTest, AnAnswerAfterMissedProbesIsShownAtOnceAndRestartsTheCount) {
  GoOnline();
  control.ShowLinkStatus(core::StatusUploadDone);
  for (int tick = 0; tick < 3; ++tick) control.PresenceProbeTick();  // the first probe, then two missed
  EXPECT_EQ(view.activity.back(), "no answer for 10 s");
  EXPECT_EQ(link.ProbeMisses, 3);

  port.Deliver(Reply(core::ReplyPresent));
  EXPECT_EQ(view.activity.back(), "on-line") << "told on the answer, not on the next tick";
  control.PresenceProbeTick();
  EXPECT_EQ(link.ProbeMisses, 0);
  EXPECT_EQ(view.activity.back(), "on-line");
  control.PresenceProbeTick();
  EXPECT_EQ(view.activity.back(), "no answer for 5 s");
}

// ---- the port going away, another port chosen ----

TEST_F(DeliveryTest, APortFailureGoesOfflineAtOnceWithOneMessage) {
  GoOnline();
  view.ShowWindow(ChildWindow::Parameter);
  view.results = {{core::TransferOutcome::DownloadDone, "COM1"}};
  control.OnPortFailed("COM1: Input/output error");
  EXPECT_EQ(view.messages, std::vector<std::string>{"连接中断：COM1: Input/output error"});
  // The status bar tells the loss, not the download before it.
  EXPECT_EQ(view.results.back(),
            (core::TransferResult{core::TransferOutcome::PortLost, "COM1", "", "COM1: Input/output error"}));
  EXPECT_EQ(view.activity.back(), "off-line");
  EXPECT_EQ(link.LinkState, core::LinkOffline);
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_EQ(Timers(), "----");
  // The probe is stopped, so no "Device Off-line!" follows; a second report changes nothing.
  control.OnPortFailed("COM1: Input/output error");
  EXPECT_EQ(view.messages.size(), 1u);

  // During a transfer too; while idle off-line, or during a check, nothing is told.
  control.ShowLinkStatus(core::StatusDownloadStarted);
  view.english = true;
  control.OnPortFailed("COM1: gone");
  EXPECT_EQ(view.messages.back(), "Connection lost: COM1: gone");
  EXPECT_FALSE(download.IsActive());
  portCheck.Start();
  control.OnPortFailed("COM1: gone");
  portCheck.Stop();
  control.OnPortFailed("COM1: gone");
  EXPECT_EQ(view.messages.size(), 2u);
}

TEST_F(DeliveryTest, ChoosingAnotherPortOnlineSaysGoodbyeOnTheOldOneAndGoesOffline) {
  GoOnline();
  view.portText = "COM4";
  control.OnPortPicked();
  EXPECT_EQ(port.written, std::vector<Bytes>{DisconnectNotice});
  EXPECT_EQ(port.targets, std::vector<std::string>{"COM1"});
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.CommName(), "COM4");
  EXPECT_EQ(link.LinkState, core::LinkOffline);
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_EQ(Timers(), "----");
  EXPECT_EQ(view.messages, std::vector<std::string>{"COM1 已关闭：选择了另一个端口（COM4）。请按“连接”在该端口上联机。"});

  // Off-line, a pick only takes the name: no notice, no message.
  view.portText = "COM5";
  control.OnPortPicked();
  EXPECT_EQ(port.written.size(), 1u);
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(port.CommName(), "COM5");
}

// ---- the short waits as a pending step ----

// The same link with a pause timer that stays pending until the test ticks it, as the
// window's one-shot timer does; bytes received go through the link machine.
class LinkPauseTest : public ::testing::Test {
 protected:
  LinkPauseTest() {
    port.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { control.ReceiveData(b, n); });
    params.SetView(&paramView);
  }
  // Ends the pending wait; returns the wait it had asked for.
  int TickPause() {
    EXPECT_TRUE(pause.IsActive());
    const int ms = pause.lastWait;
    if (pause.IsActive()) control.PauseTick();
    return ms;
  }

  core::ParamImage image;
  TestPort port;
  core::ManualTimer download, upload, portCheck, probe;
  core::ManualPause pause;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  CountingParamView paramView{link};
  RecordingView view;
  LinkControl control{link, params, {download, upload, portCheck, probe, pause}, view};
};

TEST_F(LinkPauseTest, ConnectSendsItsRequestOnlyOnceTheWaitAfterTheOpenHasPassed) {
  link.LinkState = core::LinkOnline;  // a connect while on-line
  ASSERT_TRUE(port.OpenPort());
  control.ConnectAction();

  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.written.empty());
  EXPECT_TRUE(control.Pausing());
  EXPECT_EQ(link.LinkState, core::LinkOffline);  // nothing is sent on the fresh port meanwhile
  // What comes in and the ticks of the wait are dropped, as they waited unread before.
  port.Deliver(DeviceBlock(image, 0));
  download.Start();
  control.DownloadTick();
  EXPECT_EQ(control.DownloadTicks, 0);
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::None);
  EXPECT_TRUE(port.written.empty());

  EXPECT_EQ(TickPause(), 100);
  EXPECT_FALSE(control.Pausing());
  EXPECT_EQ(port.written, std::vector<Bytes>{ConnectRequest});
  EXPECT_TRUE(download.IsActive());
}

TEST_F(LinkPauseTest, MenuDisconnectGoesOnTickByTick) {
  ASSERT_TRUE(port.OpenPort());
  link.LinkState = core::LinkOnline;
  probe.Start();
  port.log.clear();
  control.DisconnectFromMenu();
  EXPECT_TRUE(port.log.empty());
  control.PresenceProbeTick();  // a probe tick inside the wait sends no probe
  EXPECT_TRUE(port.written.empty());

  EXPECT_EQ(TickPause(), 5);
  EXPECT_EQ(port.log, std::vector<std::string>{"write"});
  EXPECT_EQ(TickPause(), 10);
  EXPECT_EQ(port.log, (std::vector<std::string>{"write", "close", "open COM1"}));
  EXPECT_EQ(TickPause(), 100);
  EXPECT_EQ(port.log, (std::vector<std::string>{"write", "close", "open COM1", "write"}));
  EXPECT_EQ(port.written, (std::vector<Bytes>{DisconnectNotice, DisconnectNotice}));
  EXPECT_EQ(view.caption, "[Off-line]");
  EXPECT_FALSE(pause.IsActive());
}

TEST_F(LinkPauseTest, APortCheckPortHearsItsRequestAfterTheWaitAndGetsItsWholeSecondFromThen) {
  view.candidates = {"COM1", "COM2"};
  control.StartPortCheck();  // the scan opens both, then the first one is tried
  EXPECT_EQ(port.log.back(), "open COM1");
  EXPECT_TRUE(port.written.empty());
  const std::vector<std::string> opened = port.log;
  portCheck.Start();
  control.PortCheckTick();  // a tick inside the wait does not move on to COM2
  EXPECT_EQ(port.log, opened);

  portCheck.Stop();
  EXPECT_EQ(TickPause(), 100);
  EXPECT_EQ(port.written, std::vector<Bytes>{ConnectRequest});
  EXPECT_TRUE(portCheck.IsActive());  // started with the request
  control.PortCheckTick();            // no answer in that second: the next port
  EXPECT_EQ(port.CommName(), "COM2");
  EXPECT_EQ(TickPause(), 100);
  EXPECT_EQ(port.targets, (std::vector<std::string>{"COM1", "COM2"}));
}

TEST_F(LinkPauseTest, ANewCommandDropsTheStepThatWaits) {
  struct Case {
    const char* name;
    std::function<void(LinkControl&)> command;
  };
  const std::vector<Case> cases = {
      {"port check", [](LinkControl& c) { c.StartPortCheck(); }},
      {"disconnect", [](LinkControl& c) { c.DisconnectAction(); }},
      {"port picked", [](LinkControl& c) { c.OnPortPicked(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.written.clear();
    view.candidates = {"COM1"};
    control.ConnectAction();
    ASSERT_TRUE(control.Pausing());
    c.command(control);
    while (pause.IsActive()) control.PauseTick();
    // The connect's request never went out after the newer command.
    EXPECT_FALSE(download.IsActive()) << "a download started by the dropped connect";
    EXPECT_FALSE(control.Pausing());
    control.PauseTick();  // a late tick finds nothing to do
    EXPECT_FALSE(download.IsActive());
    portCheck.Stop();
  }
}

}  // namespace
