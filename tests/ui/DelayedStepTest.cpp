// A delayed step: the window lives on during the delay, input that could act waits for the step.
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/widgets/DelayedStep.h"

namespace {

constexpr int DelayMs = 20;

// Records the presses it gets, after whatever happened before them.
class PressRecorder : public QWidget {
 public:
  explicit PressRecorder(std::vector<std::string>& log) : log_(log) {}

 protected:
  void mousePressEvent(QMouseEvent*) override { log_.push_back("press"); }

 private:
  std::vector<std::string>& log_;
};

// A step that notes when it ran, in a log it shares with what happens around it.
struct LoggedStep {
  void Start() {
    clock.start();
    step.Start(DelayMs, [this] {
      ranAt = clock.elapsed();
      log.push_back("step");
    });
  }
  ui::DelayedStep step;
  std::vector<std::string> log;
  QElapsedTimer clock;
  qint64 ranAt = -1;
};

TEST(DelayedStep, RunsAfterItsDelayWhileTimersGoOn) {
  LoggedStep s;
  auto& [step, log, clock, ranAt] = s;
  s.Start();
  EXPECT_TRUE(step.Pending());
  EXPECT_TRUE(log.empty()) << "run at once";
  QTimer::singleShot(1, [&] { log.push_back("timer"); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !step.Pending(); }, 5000));
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "step"})) << "the event loop stood still";
  EXPECT_GE(ranAt, DelayMs);
}

TEST(DelayedStep, InputThatCouldActWaitsUntilTheStepHasRun) {
  LoggedStep s;
  auto& [step, log, clock, ranAt] = s;
  PressRecorder widget(log);
  widget.resize(50, 50);
  s.Start();
  QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));  // well inside the delay
  EXPECT_EQ(log, (std::vector<std::string>{"step", "press"}));
  EXPECT_GE(ranAt, DelayMs) << "the press cut the delay short";
  EXPECT_FALSE(step.Pending());
  // Without a pending step a press goes straight through.
  QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(log.back(), "press");
  EXPECT_EQ(log.size(), 3u);
}

TEST(DelayedStep, ASecondStepRunsAfterTheFirst) {
  ui::DelayedStep step;
  std::vector<std::string> log;
  step.Start(DelayMs, [&] { log.push_back("first"); });
  step.Start(DelayMs, [&] { log.push_back("second"); });
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !step.Pending(); }, 5000));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
