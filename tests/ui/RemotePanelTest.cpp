// The remote panel of the window program: pages in browsers on the window's own session, so
// that the desktop and every page edit one processor, see each other's edits and share one
// history.
#include <gtest/gtest.h>

#include <QAction>
#include <QJsonObject>
#include <QPushButton>
#include <QRandomGenerator>

#include <map>
#include <memory>

#include "../web/Browser.h"
#include "ProgramFixture.h"
#include "ProgramInternals.h"
#include "core/Catalogue.h"
#include "core/Frames.h"
#include "core/session/Session.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/ControlIds.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/RemotePanel.h"
#include "ui/windows/SessionPresenter.h"

namespace {

using testing_support::Inside;

using web_test::Browser;
using web_test::WaitFor;

// The processor's memory as the value frames written to it leave it (system and microphone
// cells only, whose mode the tests leave alone).
struct FarEnd {
  testing_support::FakeSerialPort& port;
  std::size_t read = 0;
  std::map<int, int> memory;  // address -> value
  void Take() {
    for (; read < port.written.size(); ++read) {
      const auto& f = port.written[read];
      if (f.size() != core::CommandFrameSize || f[1] != core::CmdWriteValue) continue;
      const int address = f[2] * 256 + f[3];
      if (core::FindParam(static_cast<std::uint16_t>(address)))  // not the link's own requests
        memory[address] = f[4] * 256 + f[5];
    }
  }
};

class RemotePanelTest : public testing_support::ProgramFixture {
 protected:
  void StartServing() {
    Start();
    port.OpenPort();
    Inside(*program).link().LinkState = core::LinkOnline;
    ASSERT_EQ(program->remotePanel().Start(false, 0), "");
    url = program->remotePanel().Url();
    ASSERT_TRUE(url.startsWith("http://127.0.0.1:")) << url.toStdString();
  }
  std::unique_ptr<Browser> Page() {
    const QString origin = url.chopped(1);  // without the last "/"
    auto page = std::make_unique<Browser>(origin);
    page->Open(QString(url).replace("http://", "ws://") + "ws");
    EXPECT_TRUE(page->WaitForType("state")) << "closed: " << page->closed;
    return page;
  }
  ui::ParameterWindow& window() { return *program->parameterWindow(); }
  core::Session& session() { return *program->session(); }

  QString url;
};

std::vector<std::vector<std::uint8_t>> ValueFrames(std::uint16_t address, int value) {
  const core::CommandFrame f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return {std::vector<std::uint8_t>(f.begin(), f.end())};
}

// A few parameters of different kinds, each edited on the desktop through its control.
struct DesktopEdit {
  const char* control;
  std::uint16_t address;
};

TEST_F(RemotePanelTest, ThreeClientsMakeTwoHundredInterleavedEditsAndEndWithTheProcessorsValues) {
  StartServing();
  auto a = Page(), b = Page();
  FarEnd processor{port};
  processor.Take();

  const DesktopEdit desktop[] = {
      {"UpDown7", 0},       // a stepper
      {"RzTrackBar40", 0},  // a compressor slider
      {"LRTrackBar", 0},    // the balance
      {"RzButton21", 0},    // an OFF/ON pair
  };
  std::vector<DesktopEdit> controls;
  for (DesktopEdit e : desktop) {
    const core::ParamDef* def = ui::FindParamByControl(e.control);
    ASSERT_NE(def, nullptr) << e.control;
    e.address = def->address;
    controls.push_back(e);
  }
  // What the pages edit: plain values of the system and microphone groups, no mode selector
  // and no limit (which would move other cells too).
  std::vector<const core::ParamDef*> pageParams;
  for (const core::ParamDef& def : core::Catalogue())
    if ((def.group() == 0 || def.group() == 2) && def.limit == 0 && def.max > def.min &&
        def.kind != core::Kind::ModeSelector && def.address != 0x0008 /* System Reset */)
      pageParams.push_back(&def);
  ASSERT_GT(pageParams.size(), 20u);

  QRandomGenerator random(2027);
  for (int i = 0; i < 200; ++i) {
    const int who = static_cast<int>(random.bounded(3));
    if (who == 2) {
      const DesktopEdit& e = controls[random.bounded(static_cast<quint32>(controls.size()))];
      QWidget* w = window().findChild<QWidget*>(e.control);
      ASSERT_NE(w, nullptr) << e.control;
      if (auto* stepper = qobject_cast<ui::Stepper*>(w))
        stepper->ArrowClick(random.bounded(2) ? ui::StepDirection::Up : ui::StepDirection::Down);
      else if (auto* slider = qobject_cast<ui::TrackBar*>(w))
        slider->setValue(slider->minimum() + static_cast<int>(random.bounded(slider->maximum() - slider->minimum() + 1)));
      else if (auto* button = qobject_cast<QPushButton*>(w))
        button->click();
    } else {
      const core::ParamDef* def = pageParams[random.bounded(static_cast<quint32>(pageParams.size()))];
      const int value = def->min + static_cast<int>(random.bounded(def->max - def->min + 1));
      (who == 0 ? a : b)->Send(QJsonObject{{"type", "set"}, {"address", def->address}, {"index", value}});
    }
    if (i % 10 == 9) QCoreApplication::processEvents();
  }
  // Every page and the desktop settle on the values the processor holds.
  std::string difference;
  const auto settled = [&] {
    processor.Take();
    for (const auto& [address, value] : processor.memory) {
      const auto at = static_cast<std::uint16_t>(address);
      const int desktop = session().Value(at), pageA = a->LastValue(at), pageB = b->LastValue(at);
      if (desktop != value || pageA != value || pageB != value) {
        difference = QString("address 0x%1: processor %2, desktop %3, pages %4 and %5")
                         .arg(address, 4, 16, QChar('0')).arg(value).arg(desktop).arg(pageA).arg(pageB)
                         .toStdString();
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(WaitFor(settled, 10000)) << difference;
  EXPECT_GT(processor.memory.size(), 10u);
  // The desktop's controls show the processor's values too.
  for (const DesktopEdit& e : controls) {
    QWidget* w = window().findChild<QWidget*>(e.control);
    if (auto* slider = qobject_cast<ui::TrackBar*>(w); slider && processor.memory.count(e.address))
      EXPECT_EQ(slider->value(), processor.memory[e.address]) << e.control;
  }
}

TEST_F(RemotePanelTest, APhoneEditIsUndoneOnTheDesktopAndTheProcessorGetsTheOldValueBack) {
  StartServing();
  auto phone = Page();
  const core::ParamDef* threshold = ui::FindParamByControl("RzTrackBar40");
  ASSERT_NE(threshold, nullptr);
  const int old = session().Value(threshold->address);
  const int edited = old == threshold->max ? threshold->min : old + 1;
  port.written.clear();
  phone->Send(QJsonObject{{"type", "set"}, {"address", threshold->address}, {"index", edited}});
  auto* slider = window().findChild<ui::TrackBar*>("RzTrackBar40");
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(WaitFor([&] { return slider->value() == edited; })) << "the desktop shows the phone's edit";
  ASSERT_EQ(port.written, ValueFrames(threshold->address, edited));
  ASSERT_TRUE(frame().undoItem->isEnabled());

  port.written.clear();
  frame().undoItem->trigger();
  EXPECT_EQ(port.written, ValueFrames(threshold->address, old));
  EXPECT_EQ(slider->value(), old);
  EXPECT_TRUE(WaitFor([&] { return phone->LastValue(threshold->address) == old; }));
}

// The off-line-edits question of a download is asked where the download was started: on the
// page whose Connect started it, in the window's box when the window's menu did.
TEST_F(RemotePanelTest, TheQuestionOfADownloadIsAskedWhereItsConnectWasMade) {
  StartServing();
  // Off-line, so that a page may connect.
  port.ClosePort();
  Inside(*program).link().LinkState = core::LinkOffline;
  auto page = Page();
  const auto ask = [&](int id) {
    core::Question question;
    question.id = id;
    question.kind = core::QuestionKind::SendOfflineEdits;
    question.text = "send the edits?";
    program->presenter()->QuestionAsked(question);
  };
  page->Send(QJsonObject{{"type", "connect"}, {"id", 1}});
  ASSERT_TRUE(page->WaitForType("ok"));
  dialogs.questions.clear();
  ask(101);
  EXPECT_TRUE(dialogs.questions.empty()) << "the page that connected is asked, not the window";

  frame().OnDeviceMenuItem(frame().connectItem);
  ask(102);
  ASSERT_EQ(dialogs.questions.size(), 1u) << "the window's own connect asks in the window";
  EXPECT_EQ(dialogs.questions[0].text, "send the edits?");
}

TEST_F(RemotePanelTest, TheMenuItemOpensTheWindowWhoseStopEndsEveryPage) {
  StartServing();
  auto page = Page();
  ASSERT_NE(frame().remotePanelItem, nullptr);
  frame().remotePanelItem->trigger();
  auto* dialog = frame().findChild<ui::RemotePanelDialog*>("RemotePanelDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  auto* start = dialog->findChild<QPushButton*>("RemotePanelStart");
  ASSERT_NE(start, nullptr);
  start->click();  // serving: the button stops it
  EXPECT_FALSE(program->remotePanel().Serving());
  EXPECT_TRUE(WaitFor([&] { return page->closed; }));
}

}  // namespace
