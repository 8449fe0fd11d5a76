// A small file write done on a thread of its own, so that the window never waits for the disk
// (the careful writer syncs before it renames). Only the newest request matters: one that comes
// while another is being written replaces any not yet started. A failure is handed back to the
// window thread.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ui {

class BackgroundWrite {
 public:
  using Job = std::function<QString()>;  // "" or what went wrong
  // `failed` runs on `context`'s thread with the reason of a failed job; `context` must outlive
  // this object.
  BackgroundWrite(QObject* context, std::function<void(const QString&)> failed);
  ~BackgroundWrite();  // writes what was asked, then ends the thread
  BackgroundWrite(const BackgroundWrite&) = delete;
  BackgroundWrite& operator=(const BackgroundWrite&) = delete;

  void Request(Job job);  // returns at once
  // Until every request has been written, and its failure, if any, told.
  void Wait();

 private:
  void Run();

  QObject* context_;
  std::function<void(const QString&)> failed_;
  std::mutex mutex_;
  std::condition_variable wake_;
  Job pending_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the rest is set
};

}  // namespace ui
