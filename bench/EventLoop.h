// Runs Qt's event loop until a condition holds, in slices of `sliceMs`; false once `limitMs`
// have passed without it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace bench {

template <class Done>
bool RunUntil(Done done, int limitMs, int sliceMs = 1) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
  }
  return true;
}

}  // namespace bench
