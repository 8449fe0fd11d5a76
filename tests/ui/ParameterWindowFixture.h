// A parameter window over a fake serial port, bound and refreshed as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "../core/FakeSerialPort.h"
#include "core/Link.h"
#include "core/Params.h"
#include "core/Timer.h"
#include "ui/windows/ParameterWindow.h"

namespace testing_support {

// The controls a user edits with: what Tab must reach and a screen reader must name.
inline bool IsEditingControl(const QWidget* w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (qobject_cast<const QComboBox*>(p)) return false;
    return !edit->isReadOnly();
  }
  return qobject_cast<const ui::Stepper*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QTabBar*>(w);
}

// A fake port that can look at the window at the moment a frame is written.
class ObservedPort : public FakeSerialPort {
 public:
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    if (onWrite) onWrite();
    return FakeSerialPort::WriteBytes(bytes, count);
  }
  std::function<void()> onWrite;
};

class ParameterWindowTest : public ::testing::Test {
 protected:
  using Frame = std::pair<int, int>;  // address, value of one FC A1 command

  void SetUp() override {
    window = std::make_unique<ui::ParameterWindow>(params);
    window->SetHooks({.systemResetReconnect = [this] { ++reconnects; },
                      .pause = [this](int ms) { pauses.push_back(ms); },
                      .wait =
                          [this](int ms, std::function<void()> then) {
                            pauses.push_back(ms);
                            then();
                          },
                      .eqCurvesUpdate = [this](int eq) { curveUpdates.push_back(eq); }});
    window->BindControlAddresses();
    params.RefreshView(0);
    curveUpdates.clear();
  }

  // The window shown and active, so that it takes the keyboard focus.
  void ShowActive() {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void GoOnline() {
    port.OpenPort();
    link.LinkState = core::LinkOnline;
    port.written.clear();
  }

  // The command frames written since the last call, checked for shape and checksum.
  std::vector<Frame> Sent() {
    std::vector<Frame> frames;
    for (const auto& bytes : port.written) {
      EXPECT_EQ(bytes.size(), core::CommandFrameSize);
      if (bytes.size() != core::CommandFrameSize) continue;
      EXPECT_EQ(bytes[0], core::FrameStart);
      EXPECT_EQ(bytes[1], core::CmdWriteValue);
      EXPECT_EQ(bytes[6], core::Checksum(bytes.data(), 6));
      frames.emplace_back(bytes[2] * 256 + bytes[3], bytes[4] * 256 + bytes[5]);
    }
    port.written.clear();
    return frames;
  }

  template <class T>
  T* W(const char* name) {
    T* w = window->Control<T>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  std::int32_t Stored(std::uint16_t address) const { return params.Value(address); }

  core::ParamImage image;
  ObservedPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  std::unique_ptr<ui::ParameterWindow> window;
  std::vector<int> pauses;
  int reconnects = 0;
  std::vector<int> curveUpdates;
};

}  // namespace testing_support
