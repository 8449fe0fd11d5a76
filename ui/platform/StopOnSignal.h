// Ctrl+C and kill for the programs without windows: the signal only wakes the event loop, which
// then runs `stop` (so that the processor hears the closing notice before the program ends).
#pragma once

#include <functional>

class QObject;

namespace ui {

// Once per program; `stop` runs on the event loop's thread, as long as `context` lives.
void StopOnSignal(QObject* context, std::function<void()> stop);

}  // namespace ui
