// The session's events handed to each observer in turn.
#include "core/session/SessionObservers.h"

#include <algorithm>

namespace core {

// Only the address is kept, so an observer has to stay alive until it is removed. Duplicates are
// found by address, which keeps one observer from hearing an event twice. One removed and added
// again during an event gets a new place at the end, past the count that event runs to.
void SessionObservers::Add(ISessionObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) observers_.push_back(&observer);
}

void SessionObservers::Remove(ISessionObserver& observer) {
  const auto found = std::find(observers_.begin(), observers_.end(), &observer);
  // An observer that is not in the list is ignored, so removing one twice does nothing.
  if (found == observers_.end()) return;
  // While an event goes round the list keeps its places; the gap is closed afterwards.
  if (depth_ > 0)
    *found = nullptr;
  else
    observers_.erase(found);
}

// Places emptied during an event are not counted, so the number is right inside a handler too.
std::size_t SessionObservers::Count() const {
  return static_cast<std::size_t>(std::count_if(observers_.begin(), observers_.end(), [](auto* o) { return o; }));
}

template <class Event>
void SessionObservers::Each(const Event& event) {
  ++depth_;
  // By index, to the ones there when it started: a handler may add an observer, which moves
  // the list and hears the next event.
  const std::size_t count = observers_.size();
  // The place is read anew at each step, so an observer removed by an earlier handler is met as
  // nullptr and skipped. With A, B and C, when A removes itself, place 0 becomes empty and B is
  // still found at 1; erasing at once would move B to 0 and the loop would miss it.
  for (std::size_t i = 0; i < count; ++i)
    if (ISessionObserver* o = observers_[i]) event(*o);
  // An inner event leaves the gaps alone, because the outer loop still relies on its places; only
  // the outermost brings the depth back to 0.
  if (--depth_ == 0) std::erase(observers_, nullptr);
}

// The lambdas here and below capture by reference, which holds because Each calls them before it
// returns and keeps none.
void SessionObservers::StatusEntered(LinkActivity activity, int blocks, int total) {
  Each([&](ISessionObserver& o) { o.StatusEntered(activity, blocks, total); });
}
void SessionObservers::CaptionChanged(const std::string& status) {
  Each([&](ISessionObserver& o) { o.CaptionChanged(status); });
}
void SessionObservers::WindowWanted(ChildWindow window, bool shown) {
  Each([&](ISessionObserver& o) { o.WindowWanted(window, shown); });
}
void SessionObservers::ProgressText(const std::string& text) {
  Each([&](ISessionObserver& o) { o.ProgressText(text); });
}
void SessionObservers::Progress(int percent) {
  Each([&](ISessionObserver& o) { o.Progress(percent); });
}
void SessionObservers::TransferEnded(const TransferResult& result) {
  Each([&](ISessionObserver& o) { o.TransferEnded(result); });
}
void SessionObservers::PortsListed(const std::vector<std::string>& names) {
  Each([&](ISessionObserver& o) { o.PortsListed(names); });
}
void SessionObservers::PortSelected(const std::string& name) {
  Each([&](ISessionObserver& o) { o.PortSelected(name); });
}
void SessionObservers::PortProblemShown(const std::string& port, PortProblem problem) {
  Each([&](ISessionObserver& o) { o.PortProblemShown(port, problem); });
}
void SessionObservers::PauseAsked(int ms) {
  Each([&](ISessionObserver& o) { o.PauseAsked(ms); });
}
void SessionObservers::DownloadFinished() {
  Each([&](ISessionObserver& o) { o.DownloadFinished(); });
}
void SessionObservers::NoticeShown(const Notice& notice) {
  Each([&](ISessionObserver& o) { o.NoticeShown(notice); });
}
void SessionObservers::PresetLoaded(const std::string& path, bool changed) {
  Each([&](ISessionObserver& o) { o.PresetLoaded(path, changed); });
}
void SessionObservers::QuestionAsked(const Question& question) {
  Each([&](ISessionObserver& o) { o.QuestionAsked(question); });
}
void SessionObservers::ValueShown(std::uint16_t address, std::int32_t value) {
  Each([&](ISessionObserver& o) { o.ValueShown(address, value); });
}
void SessionObservers::ValueStored(std::uint16_t address, std::int32_t value) {
  Each([&](ISessionObserver& o) { o.ValueStored(address, value); });
}
void SessionObservers::BypassesShown() {
  Each([&](ISessionObserver& o) { o.BypassesShown(); });
}
void SessionObservers::CurvesChanged(bool refreshing) {
  Each([&](ISessionObserver& o) { o.CurvesChanged(refreshing); });
}
void SessionObservers::HistoryChanged() {
  Each([&](ISessionObserver& o) { o.HistoryChanged(); });
}

}  // namespace core
