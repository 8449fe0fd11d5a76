// Several front ends watching one session (the window and the web panel): every event goes to
// each observer in the order they were added. An observer may be added or removed from inside
// a handler; one removed is told nothing more, one added hears the next event.
#pragma once

#include <cstddef>
#include <vector>

#include "core/session/SessionObserver.h"

namespace core {

class SessionObservers final : public ISessionObserver {
 public:
  // Adding one already there does nothing.
  void Add(ISessionObserver& observer);
  void Remove(ISessionObserver& observer);
  std::size_t Count() const;

  void StatusEntered(LinkActivity activity, int blocks, int total) override;
  void CaptionChanged(const std::string& status) override;
  void WindowWanted(ChildWindow window, bool shown) override;
  void ProgressText(const std::string& text) override;
  void Progress(int percent) override;
  void TransferEnded(const TransferResult& result) override;
  void PortsListed(const std::vector<std::string>& names) override;
  void PortSelected(const std::string& name) override;
  void PortProblemShown(const std::string& port, PortProblem problem) override;
  void PauseAsked(int ms) override;
  void DownloadFinished() override;
  void NoticeShown(const Notice& notice) override;
  void QuestionAsked(const Question& question) override;
  void ValueShown(std::uint16_t address, std::int32_t value) override;
  void ValueStored(std::uint16_t address, std::int32_t value) override;
  void BypassesShown() override;
  void CurvesChanged(bool refreshing) override;
  void PresetLoaded(const std::string& path, bool changed) override;
  void HistoryChanged() override;

 private:
  template <class Event>
  void Each(const Event& event);

  std::vector<ISessionObserver*> observers_;  // nullptr: removed while an event was going round
  int depth_ = 0;                              // events going round now (a handler may raise one)
};

}  // namespace core
