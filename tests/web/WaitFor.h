// A wait for a condition on Qt's event loop, in the web panel's tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace web_test {

inline bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace web_test
