#include "BackgroundWrite.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ui {

BackgroundWrite::BackgroundWrite(QObject* context, std::function<void(const QString&)> failed)
    : context_(context), failed_(std::move(failed)), thread_([this] { Run(); }) {}

BackgroundWrite::~BackgroundWrite() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BackgroundWrite::Request(Job job) {
  {
    const std::lock_guard lock(mutex_);
    pending_ = std::move(job);
  }
  wake_.notify_all();
}

void BackgroundWrite::Wait() {
  {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !pending_ && !busy_; });
  }
  // The failure is told through the context's event queue.
  QCoreApplication::sendPostedEvents(context_, QEvent::MetaCall);
}

void BackgroundWrite::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;  // stopping, and nothing left to write
    Job job = std::move(pending_);
    pending_ = nullptr;
    busy_ = true;
    lock.unlock();
    const QString error = job();
    // Told before this write counts as done, so that Wait() finds the message queued.
    if (!error.isEmpty())
      QMetaObject::invokeMethod(
          context_, [failed = failed_, error] { failed(error); }, Qt::QueuedConnection);
    lock.lock();
    busy_ = false;
    wake_.notify_all();
  }
}

}  // namespace ui
