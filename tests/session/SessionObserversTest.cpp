// Several observers on one session: each hears every event in the order they were added, also
// when a handler adds or removes an observer while the event goes round.
#include "core/session/SessionObservers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Named : public core::ISessionObserver {
 public:
  Named(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void CaptionChanged(const std::string& status) override {
    log_.push_back(name_ + " " + status);
    if (onCaption) onCaption();
  }
  void QuestionAsked(const core::Question& q) override { log_.push_back(name_ + " question " + std::to_string(q.id)); }
  std::function<void()> onCaption;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(SessionObservers, EachHearsEveryEventInTheOrderAdded) {
  std::vector<std::string> log;
  Named a("a", log), b("b", log);
  core::SessionObservers all;
  all.Add(a);
  all.Add(b);
  all.Add(a);  // already there
  EXPECT_EQ(all.Count(), 2u);
  all.CaptionChanged("[On-line]");
  all.QuestionAsked({7, core::QuestionKind::LoadPreset, "?", "information"});
  EXPECT_EQ(log, (std::vector<std::string>{"a [On-line]", "b [On-line]", "a question 7", "b question 7"}));
  all.Remove(a);
  all.Remove(a);  // gone already
  all.CaptionChanged("[Off-line]");
  EXPECT_EQ(log.back(), "b [Off-line]");
  EXPECT_EQ(all.Count(), 1u);
}

TEST(SessionObservers, AHandlerMayRemoveOrAddObserversWhileTheEventGoesRound) {
  std::vector<std::string> log;
  Named a("a", log), b("b", log), c("c", log);
  core::SessionObservers all;
  all.Add(a);
  all.Add(b);
  // a removes b, which is not told this event any more, and adds c, which hears the next one.
  a.onCaption = [&] {
    all.Remove(b);
    all.Add(c);
    a.onCaption = nullptr;
  };
  all.CaptionChanged("1");
  EXPECT_EQ(log, std::vector<std::string>{"a 1"});
  all.CaptionChanged("2");
  EXPECT_EQ(log, (std::vector<std::string>{"a 1", "a 2", "c 2"}));
  // An observer that removes itself, and an event raised from inside a handler.
  c.onCaption = [&] {
    all.Remove(c);
    all.QuestionAsked({1, core::QuestionKind::LoadPreset, "", ""});
  };
  all.CaptionChanged("3");
  EXPECT_EQ(log, (std::vector<std::string>{"a 1", "a 2", "c 2", "a 3", "c 3", "a question 1"}));
  EXPECT_EQ(all.Count(), 1u);
}

}  // namespace
