// The web panel's messages as the server reads them, and the pacing of one client's edits.
#include <gtest/gtest.h>

#include <string>

#include "core/Catalogue.h"
#include "core/WebMessage.h"

namespace {

using core::ParseWebMessage;
using core::WebCommandKind;

// What a good message has to turn into. Commands that concern no parameter are expected with
// address and value 0.
struct Accepted {
  const char* text;
  WebCommandKind kind;
  std::uint16_t address;
  std::int32_t value;
};

TEST(WebMessage, SetsByNameOrAddressWithTheValueAsShownOrStored) {
  const Accepted cases[] = {
      {R"({"type":"set","name":"Mic-EQ band 3 gain","value":"+2.0dB"})", WebCommandKind::Set, 0x0206, 140},
      {R"({"type":"set","name":"mic:Comp Ratio","value":"45%"})", WebCommandKind::Set, 0x0231, 45},
      {R"({"type":"set","name":"话筒:压限器启动阀值","value":"-60.0dB"})", WebCommandKind::Set, 0x022E, 0},
      {R"({"type":"set","name":"\u8bdd\u7b52:\u538b\u9650\u5668\u542f\u52a8\u9600\u503c","index":3})", WebCommandKind::Set, 0x022E, 3},
      {R"({"type":"set","name":"0x011E","value":"OFF"})", WebCommandKind::Set, 0x011E, 20},
      {R"({ "type" : "set", "address" : 799, "index" : 25 })", WebCommandKind::Set, 0x031F, 25},
      {R"({"type":"undo"})", WebCommandKind::Undo, 0, 0},
      {R"({"type":"redo","id":7})", WebCommandKind::Redo, 0, 0},
      {R"({"type":"connect"})", WebCommandKind::Connect, 0, 0},
  };
  for (const Accepted& c : cases) {
    const core::WebParse p = ParseWebMessage(c.text);
    // This has to be an ASSERT, because the next lines dereference the command.
    ASSERT_TRUE(p.command) << c.text << ": " << p.reason;
    EXPECT_EQ(p.command->kind, c.kind) << c.text;
    EXPECT_EQ(p.command->address, c.address) << c.text;
    EXPECT_EQ(p.command->value, c.value) << c.text;
  }
  EXPECT_EQ(ParseWebMessage(R"({"type":"redo","id":7})").id, 7);
}

TEST(WebMessage, CopiesNameTwoModesOfOneChannel) {
  const core::WebParse copy = ParseWebMessage(R"({"type":"copy","from":"effect:EFF2/eq","to":"effect:3/eq"})");
  ASSERT_TRUE(copy.command) << copy.reason;
  EXPECT_EQ(copy.command->kind, WebCommandKind::Copy);
  // Modes are counted from 0 inside: "3" in the message becomes 2, and the name "EFF2" stands for
  // 5. The last member is true because both parts end in "/eq".
  EXPECT_EQ(copy.command->from, (core::ModePart{core::EffectGroup, 5, true}));
  EXPECT_EQ(copy.command->to, (core::ModePart{core::EffectGroup, 2, true}));
}

TEST(WebMessage, AnswersAndGestures) {
  const core::WebParse answer = ParseWebMessage(R"({"type":"answer","question":3,"yes":true})");
  ASSERT_TRUE(answer.command) << answer.reason;
  EXPECT_EQ(answer.command->question, 3);
  EXPECT_TRUE(answer.command->yes);
  const core::WebParse end = ParseWebMessage(R"({"type":"gesture","begin":false})");
  ASSERT_TRUE(end.command) << end.reason;
  EXPECT_EQ(end.command->kind, WebCommandKind::Gesture);
  // A gesture has no field of its own in the command: its "begin" arrives in `yes`, the same
  // member that holds the reply of an answer.
  EXPECT_FALSE(end.command->yes);
}

TEST(WebMessage, AnyMessageNamesTheProcessorItIsMeantFor) {
  const core::WebParse choose = ParseWebMessage(R"({"type":"processor","processor":2})");
  ASSERT_TRUE(choose.command) << choose.reason;
  EXPECT_EQ(choose.command->kind, WebCommandKind::Choose);
  // The number is found on the parse result, not in the command, as any type of message may carry
  // it.
  EXPECT_EQ(choose.processor, 2);
  const core::WebParse set = ParseWebMessage(R"({"type":"set","address":518,"index":120,"processor":64})");
  ASSERT_TRUE(set.command) << set.reason;
  EXPECT_EQ(set.processor, 64);
  // A message that names no processor leaves this empty and gets no default number, so the caller
  // has to decide where it goes.
  EXPECT_FALSE(ParseWebMessage(R"({"type":"undo"})").processor);
}

struct Refusal {
  std::string text;
  const char* reason;  // a part of the reason given
};

TEST(WebMessage, RefusesWithAReason) {
  // A number that is not written as plain digits fails as no whole number, even 1e2, which equals
  // 100, and so does one too big to hold. Only a proper integer such as 241 or -1 gets as far as
  // the range check. Address 518 is 0x0206, the very parameter the name means, yet giving both is
  // refused.
  const Refusal cases[] = {
      {R"({"type":"set","name":"Mic-EQ band 16 gain","value":"0dB"})", "no parameter is called"},
      {R"({"type":"set","name":"Comp Ratio","value":"45%"})", "could be"},
      {R"({"type":"set","address":51,"index":0})", "no parameter has the address 51"},
      {R"({"type":"set","address":65536,"index":0})", "0 to 65535"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","value":"+12.1dB"})", "is no value of"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":241})", "out of range"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":-1})", "out of range"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":120.5})", "whole number"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":1e2})", "whole number"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":99999999999999999999})", "whole number"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":"120"})", "whole number"},
      {R"({"type":"set","name":"Mic-EQ band 3 gain"})", "\"value\""},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","value":"0dB","index":120})", "\"value\""},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","address":518,"index":120})", "\"name\" or \"address\""},
      {R"({"type":"set","name":"Mic-EQ band 3 gain","index":120,"extra":1})", "no field \"extra\""},
      {R"({"type":"undo","name":"x"})", "no field \"name\""},
      {R"({"type":"set","type":"undo"})", "appears twice"},
      {R"({"type":"reboot"})", "unknown type"},
      {R"({"kind":"set"})", "has a \"type\""},
      {R"({"type":"set","name":{"a":1},"index":1})", "nested"},
      {R"({"type":["undo"]})", "nested"},
      {R"(["undo"])", "one JSON object"},
      {R"({"type":"undo"} {"type":"undo"})", "text after"},
      {R"({"type":"undo",})", "field name"},
      {R"({"type":"und)", "not closed"},
      {R"({"type":"\ud800"})", "bad escape"},
      {"{\"type\":\"un\x01do\"}", "not closed"},
      {R"({"type":"undo","id":"a"})", "\"id\""},
      {R"({"type":"undo","id":007})", "start with 0"},
      {R"({"type":"answer","question":3})", "\"yes\""},
      {R"({"type":"gesture","begin":1})", "\"begin\""},
      {R"({"type":"copy","from":"music:1","to":"mic:1"})", "its own channel"},
      {R"({"type":"copy","from":"music:2","to":"music:2"})", "another mode"},
      {R"({"type":"copy","from":"music:2/eq","to":"music:3"})", "an equaliser is copied onto an equaliser"},
      {R"({"type":"copy","from":"music:9","to":"music:2"})", "modes 1 to 6"},
      {R"({"type":"copy","from":"music:1"})", "\"to\""},
      {R"({"type":"copy","from":1,"to":"music:2"})", "\"from\""},
      {R"({"type":"processor"})", "names its \"processor\""},
      {R"({"type":"processor","processor":0})", "1 to 64"},
      {R"({"type":"undo","processor":65})", "1 to 64"},
      {R"({"type":"undo","processor":"Room 3"})", "1 to 64"},
      {"", "one JSON object"},
      {"{\"type\":\"undo\",\"pad\":\"" + std::string(core::WebMessageLimit, 'x') + "\"}", "longer than 4096 bytes"},
  };
  for (const Refusal& c : cases) {
    const core::WebParse p = ParseWebMessage(c.text);
    EXPECT_FALSE(p.command) << c.text;
    // Only a part of the reason is compared, so its wording may grow around that part. The text is
    // cut to 80 characters to keep the oversized last case from flooding the output.
    EXPECT_NE(p.reason.find(c.reason), std::string::npos) << c.text.substr(0, 80) << " -> " << p.reason;
  }
}

TEST(EditPacer, OneEditPerParameterPerIntervalAndTheLastValueKept) {
  // The pacer is handed the time with each call and the test supplies it, so no real waiting is
  // involved.
  core::EditPacer pacer(16);
  EXPECT_TRUE(pacer.Offer(0x0100, 1, 0));
  EXPECT_TRUE(pacer.Offer(0x0101, 1, 1));   // another parameter goes at once
  EXPECT_FALSE(pacer.Offer(0x0100, 2, 5));  // held
  EXPECT_FALSE(pacer.Offer(0x0100, 3, 9));  // replaces the held one
  // The wait runs from the edit sent at 0, so 0 + 16 = 16; the offers at 5 and 9 do not push it
  // back.
  EXPECT_EQ(pacer.NextDue(), 16);
  EXPECT_TRUE(pacer.Due(15).empty());
  const auto due = pacer.Due(16);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0], (std::pair<std::uint16_t, std::int32_t>{0x0100, 3}));
  EXPECT_FALSE(pacer.Holding());
  // Sent at 16: the next edit before 32 waits, even though nothing is held.
  EXPECT_FALSE(pacer.Offer(0x0100, 4, 20));
  // At 40 the interval since 16 is over, yet Offer still says no because a value is waiting. A
  // caller that sends only when Offer agrees would never send it; Due or TakeAll has to fetch it.
  EXPECT_FALSE(pacer.Offer(0x0100, 5, 40));  // still held: the held one goes first, as the newest
  EXPECT_EQ(pacer.TakeAll(41), (std::vector<std::pair<std::uint16_t, std::int32_t>>{{0x0100, 5}}));
  EXPECT_FALSE(pacer.NextDue());
  EXPECT_FALSE(pacer.Offer(0x0100, 6, 50));  // TakeAll counted as sent at 41
  // This parameter was last sent at 1 and had nothing held when TakeAll ran, so it is free again
  // at 50, while 0x0100 has to wait until 57.
  EXPECT_TRUE(pacer.Offer(0x0101, 2, 50));
}

TEST(EditPacer, AFloodReachesTheWireAtMostOncePerIntervalEndingOnItsLastValue) {
  core::EditPacer pacer(16);
  std::vector<std::pair<std::int64_t, std::int32_t>> sent;
  // 10 000 edits in one second, the due ones released as a 1 ms timer would.
  for (int i = 0; i < 10000; ++i) {
    // Ten edits fall on each millisecond, from 0 to 999.
    const std::int64_t now = i / 10;
    for (const auto& [a, v] : pacer.Due(now)) sent.emplace_back(now, v);
    // An edit leaves by one of two ways, at once when Offer agrees or later through Due, so both
    // are recorded. With a single parameter in play, the times can be compared directly.
    if (pacer.Offer(0x0206, i % 241, now)) sent.emplace_back(now, i % 241);
  }
  // The flood ends with a value still held, so the clock runs on until that one is released as
  // well.
  for (std::int64_t now = 1000; pacer.Holding(); ++now)
    for (const auto& [a, v] : pacer.Due(now)) sent.emplace_back(now, v);
  ASSERT_FALSE(sent.empty());
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i].first - sent[i - 1].first, 16) << i;
  // 1000 / 16 is 62 in whole numbers, so the bound is 64: sends at 0, 16 and so on up to 992 are
  // 63, and the held last value follows at 1008.
  EXPECT_LE(sent.size(), 1000u / 16 + 2);
  // The last edit offered is 9999 % 241 = 118. Dropping held values instead of replacing them
  // would leave the parameter on an older one.
  EXPECT_EQ(sent.back().second, 9999 % 241);
}

}  // namespace
