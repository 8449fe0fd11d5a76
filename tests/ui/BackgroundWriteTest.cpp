// The write beside the window thread: the newest request wins, a failure comes back on the
// window thread, and nothing asked for is lost when it ends.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <future>
#include <mutex>
#include <vector>

#include "ui/platform/BackgroundWrite.h"

namespace {

struct Written {
  std::mutex mutex;
  std::vector<int> jobs;
  std::vector<Qt::HANDLE> threads;
  void Add(int job) {
    const std::lock_guard lock(mutex);
    jobs.push_back(job);
    threads.push_back(QThread::currentThreadId());
  }
};

TEST(BackgroundWrite, TheNewestRequestReplacesOnesNotStartedAndFailuresComeBackOnTheWindowThread) {
  QObject context;
  QStringList told;
  std::vector<Qt::HANDLE> toldOn;
  Written written;
  std::promise<void> firstStarted, release;
  std::shared_future<void> released = release.get_future().share();
  {
    ui::BackgroundWrite writer(&context, [&](const QString& error) {
      told << error;
      toldOn.push_back(QThread::currentThreadId());
    });
    writer.Request([&] {
      written.Add(1);
      firstStarted.set_value();
      released.wait();  // a slow disk
      return QString();
    });
    firstStarted.get_future().wait();
    // While the first is written, two more come: only the newer is written.
    writer.Request([&] { return written.Add(2), QStringLiteral("two"); });
    writer.Request([&] { return written.Add(3), QStringLiteral("no room on the disk"); });
    release.set_value();
    writer.Wait();
    EXPECT_EQ(written.jobs, (std::vector<int>{1, 3}));
    for (Qt::HANDLE t : written.threads) EXPECT_NE(t, QThread::currentThreadId()) << "written beside the window";
    EXPECT_EQ(told, QStringList{"no room on the disk"}) << "told by the time Wait returns";
    ASSERT_EQ(toldOn.size(), 1u);
    EXPECT_EQ(toldOn[0], QThread::currentThreadId());

    // A request just before the end is still written.
    writer.Request([&] { return written.Add(4), QString(); });
  }
  EXPECT_EQ(written.jobs, (std::vector<int>{1, 3, 4}));
  QCoreApplication::processEvents();
  EXPECT_EQ(told.size(), 1);
}

}  // namespace
