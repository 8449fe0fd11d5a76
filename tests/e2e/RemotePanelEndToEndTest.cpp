// The window program's remote panel against ds521-sim: two pages and the window itself edit one
// processor at once, and all of them end with what the processor holds.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../web/Browser.h"
#include "FaultHarness.h"
#include "core/Catalogue.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/ControlIds.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/RemotePanel.h"

namespace {

using web_test::Browser;

// Makes 200 random edits, spread over two browser pages and the window's own controls, then waits
// until the simulator's memory, the window and both pages hold the same number for each address
// touched. Page() opens one page on the panel's WebSocket and returns after its first "state"
// message, or records a test failure if none comes. Each edit notes its address in one list, and
// the closing check walks that list, so it judges where the values end and not which edit won.
std::unique_ptr<Browser> Page(const QString& url) {
  auto page = std::make_unique<Browser>(url.chopped(1));  // the page's own origin
  // The address has to end in a slash: it is cut off for the origin above and kept here, so that
  // adding "ws" gives the path "/ws".
  page->Open(QString(url).replace("http://", "ws://") + "ws");
  EXPECT_TRUE(page->WaitForType("state")) << "closed: " << page->closed;
  return page;
}

TEST(RemotePanelEndToEnd, TwoPagesAndTheWindowMakeTwoHundredEditsAndAllEndWithTheSimulatorsValues) {
  e2e::Session s({}, /*keepMemory=*/true);
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(s.WaitOnline()) << s.pc->Caption().toStdString();
  ASSERT_EQ(s.P().remotePanel().Start(false, 0), "");
  const QString url = s.P().remotePanel().Url();
  auto a = Page(url), b = Page(url);

  // The window's controls of four kinds; the pages' plain values of the system and microphone
  // groups (no mode selector, no limit, not "System Reset").
  std::vector<QWidget*> controls;
  for (const char* name : {"UpDown7", "RzTrackBar40", "LRTrackBar", "RzButton21"}) {
    QWidget* w = s.P().parameterWindow()->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    controls.push_back(w);
  }
  std::vector<const core::ParamDef*> pageParams;
  // The list keeps pointers into what Catalogue() returns, so that has to stay in place for the
  // whole test.
  for (const core::ParamDef& def : core::Catalogue())
    if ((def.group() == 0 || def.group() == 2) && def.limit == 0 && def.max > def.min &&
        def.kind != core::Kind::ModeSelector && def.address != 0x0008)
      pageParams.push_back(&def);

  // The fixed seed gives the same choices in each run, so a failure can be repeated with the same
  // edits, though their timing may differ.
  QRandomGenerator random(31);
  std::vector<std::uint16_t> edited;
  for (int i = 0; i < 200; ++i) {
    const int who = static_cast<int>(random.bounded(3));
    if (who == 2) {
      QWidget* w = controls[random.bounded(static_cast<quint32>(controls.size()))];
      // The result is used without a null check, so each name in the list of controls above must
      // belong to a parameter.
      edited.push_back(ui::FindParamByControl(w->objectName().toStdString())->address);
      if (auto* stepper = qobject_cast<ui::Stepper*>(w))
        stepper->ArrowClick(random.bounded(2) ? ui::StepDirection::Up : ui::StepDirection::Down);
      else if (auto* slider = qobject_cast<ui::TrackBar*>(w))
        slider->setValue(slider->minimum() + static_cast<int>(random.bounded(slider->maximum() - slider->minimum() + 1)));
      else
        qobject_cast<QPushButton*>(w)->click();
    } else {
      const core::ParamDef* def = pageParams[random.bounded(static_cast<quint32>(pageParams.size()))];
      edited.push_back(def->address);
      // bounded() leaves out its upper end, so the + 1 makes max reachable: min 0 and max 240 draw
      // 0 to 240.
      const int value = def->min + static_cast<int>(random.bounded(def->max - def->min + 1));
      (who == 0 ? a : b)->Send(QJsonObject{{"type", "set"}, {"address", def->address}, {"index", value}});
    }
    // The loop itself waits only after each tenth edit (i = 9, 19, ...), so edits pile up and
    // overlap instead of settling one by one.
    if (i % 10 == 9) QTest::qWait(1);
  }

  // The simulator's memory, the window and both pages agree on every value edited.
  std::string difference;
  const bool agreed = QTest::qWaitFor(
      [&] {
        const core::ParamImage memory = s.Memory();
        const auto& modes = s.P().session()->CurrentMode();
        for (const std::uint16_t address : edited) {
          const core::ParamDef* def = core::FindParam(address);
          // An address names no mode. Group 0 is read in mode 0, the other groups in the mode in
          // force now.
          const int mode = def->group() == 0 ? 0 : modes[static_cast<std::size_t>(def->group())];
          const int held = static_cast<int>(memory[core::CellIndex(def->group(), mode, def->offset())]);
          const int shown = s.P().session()->Value(address);
          if (held != shown || a->LastValue(address) != held || b->LastValue(address) != held) {
            // Each failed pass overwrites this text, so after a timeout it tells the mismatch seen
            // last.
            difference = def->name + ": simulator " + std::to_string(held) + ", window " + std::to_string(shown) +
                         ", pages " + std::to_string(a->LastValue(address)) + " and " +
                         std::to_string(b->LastValue(address));
            return false;
          }
        }
        return true;
      },
      30000);
  EXPECT_TRUE(agreed) << difference;
  s.P().remotePanel().Stop();
}

}  // namespace
