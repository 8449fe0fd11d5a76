// The processor model driven directly: bytes in, bytes out, on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/Catalogue.h"
#include "core/Frames.h"
#include "sim/Factory.h"
#include "sim/Processor.h"

namespace {

using sim::Bytes;
using sim::Time;
using namespace std::chrono_literals;

// Feeds frames to the simulated processor and compares what comes out byte for byte with frames
// built by the core library. A test makes a processor with chosen faults, sends requests at the
// current time, and collects output by moving the clock; nothing waits in real time. Small
// builders supply the commands, blocks and replies for both directions. The later tests leave the
// processor aside and check that the factory settings it starts from lie within their ranges.
Bytes Command(std::uint16_t address, std::int32_t value) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return Bytes(f.begin(), f.end());
}
// Value 1 at this address asks for a download, and value 2, built where it is needed, is the
// disconnect notice.
const Bytes ConnectRequest = Command(core::ConnectAddress, 1);
// One address carries three requests: 1 acknowledges a block, 2 asks for it again and 3 asks
// whether a processor is there.
const Bytes Ack = Command(core::FlowAddress, 1);
const Bytes ResendRequest = Command(core::FlowAddress, 2);
const Bytes Probe = Command(core::FlowAddress, 3);

// Block numbers follow the upload order: 0 is the system block, 1 to 6 music, 7 to 12 microphone,
// 13 to 20 effect. The default kind is for blocks expected from the processor; uploads pass the
// other one.
Bytes BlockOf(const core::ParamImage& image, int number, std::uint8_t kind = core::BlockFromDevice) {
  const core::BlockId id = core::UploadBlockId(number);
  const auto f = core::MakeBlockFrame(kind, image, id.group, id.mode);
  return Bytes(f.begin(), f.end());
}

// Replies have the same form as commands and differ only in their code, so the flow address serves
// both directions.
Bytes Reply(std::uint8_t code) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, code);
  return Bytes(f.begin(), f.end());
}

// A processor with factory settings and a clock that only the test moves. Output is drained
// generously late unless a test looks at the timing itself.
class ProcessorTest : public ::testing::Test {
 protected:
  // Replaces any earlier processor but leaves the clock and the log as they are, so a test that
  // makes a second one may have to clear the log. The settings are passed twice: as the memory to
  // start with and as what a system reset restores.
  void Make(sim::Faults faults = {}, bool pace = true) {
    processor_.emplace(factory_, factory_, faults, 57600, pace);
    processor_->SetLog([this](const sim::LogEntry& e) { log_.push_back(e); });
  }
  // Valid only once a processor has been made; until then the optional is empty.
  sim::Processor& P() { return *processor_; }
  // Hands the bytes over at the current time and does not move the clock.
  void Send(const Bytes& bytes) { P().Receive(bytes.data(), bytes.size(), now_); }
  // Everything the processor sends within `wait`.
  Bytes Drain(Time wait = 1s) {
    // The clock stays moved, so each call goes on from where the last one ended. The default
    // second is ample for a block, which takes 25 ms at this speed.
    now_ += wait;
    return P().TakeOutput(now_);
  }

  const core::ParamImage factory_ = sim::FactorySettings();
  std::optional<sim::Processor> processor_;
  std::vector<sim::LogEntry> log_;
  Time now_{0};
};

TEST_F(ProcessorTest, DownloadOffersEveryBlockInUploadOrderOneAckAtATime) {
  Make();
  Send(ConnectRequest);
  for (int number = 0; number < core::BlockTotal; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Drain(), BlockOf(factory_, number));
    // Waits a further second with nothing acknowledged, to show that time alone does not release
    // the next block.
    EXPECT_TRUE(Drain().empty()) << "a block goes out only after the previous one's acknowledgement";
    EXPECT_TRUE(P().Downloading());
    Send(Ack);
  }
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(P().Downloading());
  EXPECT_EQ(P().DownloadsCompleted(), 1);
  EXPECT_TRUE(Drain(10s).empty()) << "nothing more is offered once the download is done";
}

TEST_F(ProcessorTest, ResendRequestRepeatsTheOfferedBlockAndConnectStartsOver) {
  Make();
  Send(ConnectRequest);
  Drain();
  Send(Ack);
  // The acknowledgement of block 0 moves the offer on to block 1. The resend request repeats that
  // block without moving further, while a new connection request goes back to block 0.
  EXPECT_EQ(Drain(), BlockOf(factory_, 1));
  Send(ResendRequest);
  EXPECT_EQ(Drain(), BlockOf(factory_, 1));
  Send(ConnectRequest);
  EXPECT_EQ(Drain(), BlockOf(factory_, 0));
  Send(Command(core::ConnectAddress, 2));  // the disconnect notice withdraws the offer
  Send(Ack);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(ProcessorTest, AcknowledgementsOutsideADownloadAreIgnored) {
  Make();
  Send(Ack);
  Send(ResendRequest);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(ProcessorTest, PacedOutputLeavesAtTheLineSpeed) {
  Make();
  Send(ConnectRequest);
  // The request itself takes its line time before it is answered; the block then goes out
  // byte by byte.
  const Time requestTime = P().LineTime(core::CommandFrameSize);
  const Time frameTime = P().LineTime(core::BlockFrameSize);
  // A byte takes ten bits on the line, so 144 bytes at 57600 baud need 144 * 10,000,000 / 57600 =
  // 25,000 microseconds.
  EXPECT_EQ(frameTime, Time{144 * 10'000'000 / 57600});  // 25 ms
  ASSERT_TRUE(P().NextWake().has_value());
  // The next wake is when the first byte has left completely, not when it starts.
  EXPECT_EQ(*P().NextWake(), requestTime + P().LineTime(1));
  EXPECT_EQ(P().TakeOutput(requestTime + frameTime - 1us).size(), core::BlockFrameSize - 1);
  // Output already taken is not given again, so the last microsecond brings just the one byte
  // still missing.
  EXPECT_EQ(P().TakeOutput(requestTime + frameTime).size(), 1u);
  // With all output taken and no input pending there is nothing to wake for, which an empty
  // optional says.
  EXPECT_FALSE(P().NextWake().has_value());
}

TEST_F(ProcessorTest, BytesFromThePcArriveAtTheLineSpeedToo) {
  Make();
  // A block handed over at once by the pseudo-terminal is taken as complete, and answered,
  // only when its 144 bytes would have come over the cable; bytes in pieces add up the same.
  const Bytes block = BlockOf(factory_, 0, core::BlockToDevice);
  P().Receive(block.data(), 100, now_);
  // The second piece arrives after 1 ms, while the first 100 bytes still need about 17 ms on the
  // line. It therefore queues behind them and does not count from its own arrival.
  P().Receive(block.data() + 100, block.size() - 100, now_ + 1ms);
  // Added up piece by piece because each line time is a whole number of microseconds; the sum may
  // differ slightly from the time of 144 bytes in one go.
  const Time complete = P().LineTime(100) + P().LineTime(block.size() - 100);  // the pieces' line times
  ASSERT_TRUE(P().NextWake().has_value());
  EXPECT_EQ(*P().NextWake(), complete + P().LineTime(1));
  EXPECT_TRUE(P().TakeOutput(complete).empty());
  EXPECT_EQ(P().TakeOutput(complete + P().LineTime(core::CommandFrameSize)), Reply(core::ReplyNext));
}

TEST_F(ProcessorTest, UnpacedOutputIsDueAtOnce) {
  Make({}, false);
  Send(ConnectRequest);
  // Taken at the very time of the request, without moving the clock, so any delay left in would
  // give an empty result.
  EXPECT_EQ(P().TakeOutput(now_), BlockOf(factory_, 0));
}

TEST_F(ProcessorTest, ProbeGetsReplyThreeUnlessProbeRepliesAreOff) {
  Make();
  Send(Probe);
  const Bytes reply = Drain();
  EXPECT_EQ(core::ReplyCodeOf(reply.data(), reply.size()), std::optional<std::uint8_t>(core::ReplyPresent));

  sim::Faults faults;
  faults.noProbeReplies = true;
  // A new processor is needed because the faults are fixed when it is made.
  Make(faults);
  for (int i = 0; i < 3; ++i) {
    Send(Probe);
    EXPECT_TRUE(Drain().empty());
  }
}

struct WriteCase {
  const char* name;
  std::vector<std::pair<std::uint16_t, std::int32_t>> writes;
  // The cell that must hold the expected value after all the writes, which are sent in the order
  // listed.
  int group, mode, offset;
  std::int32_t expected;
};

TEST_F(ProcessorTest, ParameterWritesLandInTheCurrentModeOfTheirGroup) {
  // The high byte of an address is the group and the low byte the offset: 0x0120 is group 1, cell
  // 32. System cells 23 to 25 choose the mode that later writes to groups 1 to 3 go to. With 9
  // chosen for music the write lands in mode 5, the highest. The last case chooses no mode and so
  // uses the factory's, which is 1.
  const std::vector<WriteCase> cases = {
      {"music mode 3", {{0x0017, 3}, {0x0120, 300}}, 1, 3, 32, 300},
      {"microphone mode 5", {{0x0018, 5}, {0x022D, 150}}, 2, 5, 45, 150},
      {"effect mode 7", {{0x0019, 7}, {0x0330, 1}}, 3, 7, 48, 1},
      {"system cell", {{0x0019, 7}, {0x000E, 33}}, 0, 0, 14, 33},
      {"mode cell itself", {{0x0017, 2}}, 0, 0, 23, 2},
      {"mode out of range uses the highest", {{0x0017, 9}, {0x0100, 7}}, 1, 5, 0, 7},
      {"full 16-bit value", {{0x0101, 65535}}, 1, 1, 1, 65535},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    for (const auto& [address, value] : c.writes) Send(Command(address, value));
    EXPECT_EQ(P().Memory().Cell(c.group, c.mode, c.offset), c.expected);
    // Nothing else changed, and nothing is answered to a write.
    core::ParamImage expected = factory_;
    for (const auto& [address, value] : c.writes) {
      // System writes are expected exactly as sent. The mode cell keeps a 9 even though the write
      // after it went to mode 5.
      if (address >> 8 == 0) expected[core::CellIndex(0, 0, address & 0xFF)] = value;
    }
    expected[core::CellIndex(c.group, c.mode, c.offset)] = c.expected;
    EXPECT_EQ(P().Memory(), expected);
    EXPECT_TRUE(Drain().empty());
  }
}

TEST_F(ProcessorTest, WritesOutsideTheBlocksAreIgnored) {
  Make();
  // These addresses lie past the end of a group's cells or in a group that does not exist.
  for (const std::uint16_t address : {0x0045, 0x01FF, 0x0400, 0x0A00}) Send(Command(address, 5));
  // The checksum is right, so the frame is ignored for its command byte and not for damage. The
  // cast keeps the low byte of the sum: 0x1A4 becomes 0xA4.
  Send({0xFC, 0xA2, 0x01, 0x00, 0x00, 0x05, static_cast<std::uint8_t>(0xFC + 0xA2 + 0x01 + 0x05)});
  EXPECT_EQ(P().Memory(), factory_);
  // An ignored write must not count as a change of memory either.
  EXPECT_EQ(P().Revision(), 0u);
}

TEST_F(ProcessorTest, SystemResetRestoresTheFactorySettings) {
  core::ParamImage changed = factory_;
  changed[core::CellIndex(1, 2, 5)] = 999;
  // Made directly, because memory and factory settings have to differ here; otherwise a reset
  // would change nothing that could be seen.
  processor_.emplace(changed, factory_);
  // The reset acts on the value 1 only; 0 at the same address leaves the memory alone.
  Send(Command(0x0008, 0));
  EXPECT_EQ(P().Memory().Cell(1, 2, 5), 999);
  Send(Command(0x0008, 1));
  EXPECT_EQ(P().Memory(), factory_);
}

TEST_F(ProcessorTest, UploadedBlockReplacesMemoryAndGetsReplyOne) {
  Make();
  core::ParamImage image = factory_;
  // Each cell gets its own number, so values stored one place off or in another mode would show.
  for (int j = 0; j < core::ModeBlockSize; ++j) image[core::CellIndex(2, 4, j)] = 1000 + j;
  Send(BlockOf(image, 11, core::BlockToDevice));  // microphone mode 4
  EXPECT_EQ(Drain(), Reply(core::ReplyNext));
  EXPECT_EQ(P().Memory(), image);
  EXPECT_GT(P().Revision(), 0u);
  // The next download hands the new values back.
  Send(ConnectRequest);
  // Blocks 0 to 10 are acknowledged unread to bring the download to block 11.
  for (int number = 0; number < 11; ++number) {
    Drain();
    Send(Ack);
  }
  EXPECT_EQ(Drain(), BlockOf(image, 11));
}

TEST_F(ProcessorTest, BadUploadsGetReplyTwoAndChangeNothing) {
  core::ParamImage image = factory_;
  image[core::CellIndex(3, 0, 0)] = 77;
  Bytes wrongSum = BlockOf(image, 13, core::BlockToDevice);
  wrongSum.back() ^= 0x01;
  Bytes badMode = BlockOf(image, 13, core::BlockToDevice);
  badMode[2] = 8;  // effect has modes 0..7
  // The sum is made right again after the change, so the refusal is due to the mode number alone.
  badMode.back() = core::Checksum(badMode.data(), badMode.size() - 1);
  // Its checksum is right too, but it is far shorter than a full block.
  Bytes shortBlock = {0xFC, core::BlockToDevice, 0, 3, 2, 0x00, 0x10};
  shortBlock.push_back(core::Checksum(shortBlock.data(), shortBlock.size()));
  // Each frame gets a new processor, so a refusal cannot depend on the frame before it.
  for (const Bytes& frame : {wrongSum, badMode, shortBlock}) {
    Make();
    Send(frame);
    EXPECT_EQ(Drain(), Reply(core::ReplyResend));
    EXPECT_EQ(P().Memory(), factory_);
  }
}

TEST_F(ProcessorTest, RejectUploadAnswersTwoOnceThenAccepts) {
  sim::Faults faults;
  faults.rejectUpload = 7;
  Make(faults);
  core::ParamImage image = factory_;
  image[core::CellIndex(2, 0, 3)] = 4321;
  const Bytes block7 = BlockOf(image, 7, core::BlockToDevice);
  // Block 6 goes through first, which shows that the fault strikes by block number and not at the
  // first upload.
  Send(BlockOf(image, 6, core::BlockToDevice));
  EXPECT_EQ(Drain(), Reply(core::ReplyNext));
  Send(block7);
  EXPECT_EQ(Drain(), Reply(core::ReplyResend));
  // A rejected block must not be stored, even though the frame itself was good.
  EXPECT_EQ(P().Memory().Cell(2, 0, 3), factory_.Cell(2, 0, 3));
  Send(block7);
  EXPECT_EQ(Drain(), Reply(core::ReplyNext));
  EXPECT_EQ(P().Memory().Cell(2, 0, 3), 4321);
}

TEST_F(ProcessorTest, CorruptBlockIsSentOnceWithAWrongChecksum) {
  sim::Faults faults;
  faults.corruptBlock = 4;
  Make(faults);
  Send(ConnectRequest);
  // Acknowledging blocks 0 to 3 makes block 4, the one to be damaged, the next offered.
  for (int number = 0; number < 4; ++number) {
    Drain();
    Send(Ack);
  }
  const Bytes bad = Drain();
  const Bytes good = BlockOf(factory_, 4);
  ASSERT_EQ(bad.size(), good.size());
  // Everything but the last byte is intact: only the checksum is spoiled, so the receiver can
  // notice the damage.
  EXPECT_TRUE(std::equal(good.begin(), good.end() - 1, bad.begin()));
  EXPECT_NE(bad.back(), core::Checksum(bad.data(), bad.size() - 1));
  Send(ResendRequest);
  EXPECT_EQ(Drain(), good);
  // Once only: a later download sends it right.
  Send(ConnectRequest);
  for (int number = 0; number < 4; ++number) {
    Drain();
    Send(Ack);
  }
  EXPECT_EQ(Drain(), good);
}

TEST_F(ProcessorTest, SplitBlockComesInTwoPartsAPauseApart) {
  sim::Faults faults;
  faults.splitBlock = 0;
  Make(faults);
  Send(ConnectRequest);
  const Time part = P().LineTime(sim::SplitFirstPart);
  // The pause starts when the first part has left the line. One microsecond before it ends, only
  // that part may have come.
  const Bytes first = P().TakeOutput(part + sim::SplitPause - 1us);
  EXPECT_EQ(first.size(), sim::SplitFirstPart) << "nothing of the second part within the pause";
  const Bytes second = Drain();
  Bytes whole = first;
  whole.insert(whole.end(), second.begin(), second.end());
  EXPECT_EQ(whole, BlockOf(factory_, 0));
  // The log has an entry for each write, so the split block appears as two.
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const auto& e) { return e.kind == sim::LogKind::Sent; }), 2);
}

TEST_F(ProcessorTest, AnswerToARequestDuringTheSplitPauseKeepsItsDistance) {
  sim::Faults faults;
  faults.splitBlock = 0;
  Make(faults, false);
  Send(ConnectRequest);
  EXPECT_EQ(P().TakeOutput(now_).size(), sim::SplitFirstPart);
  // The PC asks for a resend while the second part is still to come.
  now_ += 100ms;
  Send(ResendRequest);
  // These times count from the start of the test. The resend request at 100 ms neither cancels nor
  // hurries the second part, which still comes at the end of the pause.
  EXPECT_EQ(P().TakeOutput(sim::SplitPause).size(), core::BlockFrameSize - sim::SplitFirstPart);
  EXPECT_TRUE(P().TakeOutput(sim::SplitPause + sim::FrameGap - 1us).empty());
  // The repeated block keeps a gap behind the second part, so the receiver does not get the two
  // run together.
  EXPECT_EQ(P().TakeOutput(sim::SplitPause + sim::FrameGap), BlockOf(factory_, 0));
}

// What one write of the processor held, from its log.
std::vector<Bytes> SentWrites(const std::vector<sim::LogEntry>& log) {
  std::vector<Bytes> writes;
  for (const auto& e : log)
    if (e.kind == sim::LogKind::Sent) writes.push_back(e.bytes);
  return writes;
}

TEST_F(ProcessorTest, JunkGoesOutAroundBlocksAndNeverChangesWhatTheBlocksHold) {
  const Bytes block0 = BlockOf(factory_, 0);
  const Bytes piece0(block0.begin(), block0.begin() + sim::BlockPieceSize);
  {  // one piece of block 5, 150 ms ahead of it
    sim::Faults faults;
    faults.junkBefore = 5;
    Make(faults, false);
    Send(ConnectRequest);
    for (int number = 0; number < 5; ++number) {
      EXPECT_EQ(Drain(), BlockOf(factory_, number));
      Send(Ack);
    }
    const Bytes block5 = BlockOf(factory_, 5);
    // The piece goes out at once and the block follows after the full lead, so the two arrive
    // separately.
    EXPECT_EQ(P().TakeOutput(now_ + sim::JunkLead - 1us), Bytes(block5.begin(), block5.begin() + 20));
    EXPECT_EQ(P().TakeOutput(now_ + sim::JunkLead), block5);
    Send(Ack);
    EXPECT_EQ(Drain(), BlockOf(factory_, 6)) << "once";
  }
  // The log outlives the processor; without this the writes of the first part would be counted
  // below.
  log_.clear();
  {  // every kind in turn, before and right behind every block
    sim::Faults faults;
    faults.junkAroundBlocks = true;
    Make(faults, false);
    Send(ConnectRequest);
    for (int number = 0; number < 4; ++number) {
      Drain();
      Send(Ack);
    }
    const std::vector<Bytes> writes = SentWrites(log_);
    // Four blocks, each with junk in front and behind, make 3 * 4 = 12 writes. The last
    // acknowledgement is not followed by a drain, so block 4 is not among them.
    ASSERT_EQ(writes.size(), 12u);
    for (int number = 0; number < 4; ++number) {
      const Bytes block = BlockOf(factory_, number);
      EXPECT_EQ(writes[3 * number + 1], block) << number;
      for (const int at : {3 * number, 3 * number + 2}) {
        // The remainder is 0 for junk in front and 2 for junk behind. Block 1 therefore gets kind
        // 1 before it and kind 3 after it.
        const auto kind = static_cast<sim::JunkKind>((number + (at % 3) ) % sim::JunkKinds);
        EXPECT_EQ(writes[at], sim::Junk(kind, number, block)) << number;
      }
    }
    EXPECT_EQ(writes[0], piece0);
  }
  // The kinds themselves.
  const Bytes piece = sim::Junk(sim::JunkKind::BlockPiece, 0, block0);
  const Bytes random = sim::Junk(sim::JunkKind::RandomBytes, 3, block0);
  const Bytes burst = sim::Junk(sim::JunkKind::LongBurst, 2, block0);
  const Bytes reply = sim::Junk(sim::JunkKind::BadReply, 1, block0);
  EXPECT_EQ(piece, piece0);
  EXPECT_GE(random.size(), 30u);
  EXPECT_LT(random.size(), core::BlockFrameSize);
  EXPECT_EQ(random, sim::Junk(sim::JunkKind::RandomBytes, 3, block0)) << "the same every run";
  // Fatal, since the next check reads the first five bytes and needs them to exist.
  ASSERT_EQ(burst.size(), sim::LongBurstSize);
  EXPECT_EQ(Bytes(burst.begin(), burst.begin() + 5), (Bytes{0xFC, 0xB0, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(reply.size(), core::CommandFrameSize);
  // It has the length of a proper reply but must fail the checksum, or a receiver could take it
  // for a real answer.
  EXPECT_FALSE(core::FrameChecksOut(reply.data(), reply.size()));
}

TEST_F(ProcessorTest, ASlowProcessorAnswersEveryConnectionRequestLate) {
  sim::Faults faults;
  faults.slowConnect = 300ms;
  Make(faults, false);
  Send(ConnectRequest);
  now_ += 100ms;
  // Each request keeps its own delay: this one, sent at 100 ms, falls due at 400 ms.
  Send(ConnectRequest);  // a second request before the first is answered
  EXPECT_TRUE(P().TakeOutput(300ms - 1us).empty());
  EXPECT_EQ(P().TakeOutput(300ms), BlockOf(factory_, 0));
  now_ = 300ms;
  Send(Ack);
  EXPECT_EQ(P().TakeOutput(now_), BlockOf(factory_, 1));
  // Block 1 was still waiting for its acknowledgement; the late request drops that and begins
  // again at block 0.
  EXPECT_EQ(P().TakeOutput(400ms), BlockOf(factory_, 0)) << "the second request starts a download of its own";

  // A disconnect notice withdraws what is still to come.
  now_ = 1s;
  Send(ConnectRequest);
  // The request has not been answered yet at this point, so the notice must cancel the delayed
  // answer as well as a block already on offer.
  Send(Command(core::ConnectAddress, 2));
  EXPECT_TRUE(Drain(2s).empty());
}

TEST_F(ProcessorTest, DroppedAckMakesTheBlockComeTwice) {
  sim::Faults faults;
  faults.dropAck = 2;
  Make(faults, false);
  Send(ConnectRequest);
  for (int number = 0; number < 2; ++number) {
    Drain();
    Send(Ack);
  }
  EXPECT_EQ(Drain(), BlockOf(factory_, 2));
  Send(Ack);  // lost
  // No request is sent here: the processor repeats the block by itself once the delay, counted
  // from the lost acknowledgement, has passed.
  EXPECT_TRUE(P().TakeOutput(now_ + sim::DropAckResendDelay - 1us).empty());
  EXPECT_EQ(P().TakeOutput(now_ + sim::DropAckResendDelay), BlockOf(factory_, 2));
  now_ += sim::DropAckResendDelay;
  // The fault strikes once, so the acknowledgement of the repeated block counts and the download
  // moves on.
  Send(Ack);
  EXPECT_EQ(Drain(), BlockOf(factory_, 3));
}

TEST_F(ProcessorTest, SilentAfterBlocksAnswersNothingUntilTheNextConnectionRequest) {
  sim::Faults faults;
  faults.silentAfterBlocks = 3;
  Make(faults);
  Send(ConnectRequest);
  for (int number = 0; number < 3; ++number) {
    EXPECT_EQ(Drain(), BlockOf(factory_, number));
    Send(Ack);
  }
  EXPECT_TRUE(Drain().empty());
  // A resend request, a probe and an upload are all tried, because the silence covers every kind
  // of answer and not just the download.
  Send(ResendRequest);
  Send(Probe);
  Send(BlockOf(factory_, 0, core::BlockToDevice));
  EXPECT_TRUE(Drain(5s).empty());
  // The full download that follows passes the third block without falling silent again, so the
  // fault is spent.
  Send(ConnectRequest);
  for (int number = 0; number < core::BlockTotal; ++number) {
    EXPECT_EQ(Drain(), BlockOf(factory_, number)) << number;
    Send(Ack);
  }
  // The download cut off by the silence does not count as completed.
  EXPECT_EQ(P().DownloadsCompleted(), 1);
}

TEST_F(ProcessorTest, SilentAfterUploadStoresAndAnswersNothingUntilTheNextConnectionRequest) {
  sim::Faults faults;
  faults.silentAfterUploads = 2;
  faults.rejectUpload = 1;
  Make(faults);
  core::ParamImage image = factory_;
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    // Each block carries its own number at offset 7, so a look at one cell tells whether that
    // block was stored.
    image[core::CellIndex(id.group, id.mode, 7)] = 2000 + number;
  }
  // A rejected block is no accepted one: the silence comes after blocks 0 and 1 are stored.
  Send(BlockOf(image, 0, core::BlockToDevice));
  EXPECT_EQ(Drain(), Reply(core::ReplyNext));
  Send(BlockOf(image, 1, core::BlockToDevice));
  EXPECT_EQ(Drain(), Reply(core::ReplyResend));
  Send(BlockOf(image, 1, core::BlockToDevice));
  EXPECT_EQ(Drain(), Reply(core::ReplyNext));
  Send(BlockOf(image, 2, core::BlockToDevice));
  Send(BlockOf(image, 2, core::BlockToDevice));
  Send(Probe);
  EXPECT_TRUE(Drain(20s).empty());
  // Block 1 is music mode 0 and holds 2000 + 1.
  EXPECT_EQ(P().Memory().Cell(1, 0, 7), 2001);
  EXPECT_EQ(P().Memory().Cell(1, 1, 7), factory_.Cell(1, 1, 7)) << "block 2 was not stored";

  // A connection request ends the silence; the fault struck once, so uploads are answered again.
  Send(ConnectRequest);
  EXPECT_EQ(Drain(), BlockOf(P().Memory(), 0));
  // Withdraws the download just started, so the drains below see only the replies to the uploads.
  Send(Command(core::ConnectAddress, 2));
  for (int number = 2; number < 5; ++number) {
    Send(BlockOf(image, number, core::BlockToDevice));
    EXPECT_EQ(Drain(), Reply(core::ReplyNext)) << number;
  }
  EXPECT_EQ(P().Memory().Cell(1, 1, 7), 2002);
}

TEST_F(ProcessorTest, FramesAreFoundInAnyChunkingAndNoiseIsSkipped) {
  Make({}, false);
  // After 0xFC the next byte does not fit a frame, so the search has to go on from there and not
  // swallow the frames that follow.
  Bytes stream = {0x00, 0x13, 0xFC, 0x42};  // noise, including a lone start byte
  Bytes badSum = Command(0x0100, 1);
  badSum.back() ^= 0xFF;
  stream.insert(stream.end(), badSum.begin(), badSum.end());
  for (const Bytes& f : {Command(0x0017, 2), Command(0x0110, 4242), Probe})
    stream.insert(stream.end(), f.begin(), f.end());
  // One byte at a time is the hardest chunking: a frame must be put together across many calls.
  for (const std::uint8_t b : stream) P().Receive(&b, 1, now_);
  EXPECT_EQ(P().Memory().Cell(1, 2, 0x10), 4242);
  EXPECT_EQ(P().Memory().Cell(1, 0, 0), factory_.Cell(1, 0, 0));
  EXPECT_EQ(P().TakeOutput(now_), Reply(core::ReplyPresent));
  const auto received = std::count_if(log_.begin(), log_.end(), [](const auto& e) { return e.kind == sim::LogKind::Received; });
  // The noise and the frame with the wrong sum are not logged as received, so only the good frames
  // count.
  EXPECT_EQ(received, 2 + 1);  // the two writes and the probe
}

TEST_F(ProcessorTest, AStalePartialFrameIsDropped) {
  Make({}, false);
  // Three bytes are enough to look like the start of a frame but not to complete one.
  const Bytes head(ConnectRequest.begin(), ConnectRequest.begin() + 3);
  Send(head);
  ASSERT_TRUE(P().NextWake().has_value());
  EXPECT_EQ(*P().NextWake(), now_ + sim::StaleInputTimeout);
  now_ += sim::StaleInputTimeout;
  // Sent exactly at the timeout, when the old bytes must already be gone; otherwise the probe
  // would be taken for the rest of the unfinished frame.
  Send(Probe);
  EXPECT_EQ(P().TakeOutput(now_), Reply(core::ReplyPresent));
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.front().kind, sim::LogKind::Discarded);
  // Dropped bytes are logged exactly as they came, so the log accounts for input that had no
  // effect.
  EXPECT_EQ(log_.front().bytes, head);
}

TEST_F(ProcessorTest, LogHoldsTheExactFramesWithTheirTimes) {
  Make();
  // Starting at 2 s shows that the log holds times on the test's clock and not times since the
  // request.
  now_ = 2s;
  Send(ConnectRequest);
  P().TakeOutput(now_ + 1s);
  ASSERT_EQ(log_.size(), 2u);
  // Received when its last byte has come; the answer starts at once.
  const Time complete = 2s + P().LineTime(core::CommandFrameSize);
  EXPECT_EQ(log_[0].kind, sim::LogKind::Received);
  EXPECT_EQ(log_[0].time, complete);
  EXPECT_EQ(log_[0].bytes, ConnectRequest);
  EXPECT_EQ(log_[1].kind, sim::LogKind::Sent);
  // A write is logged with the time its first byte starts, not when the block has left the line.
  EXPECT_EQ(log_[1].time, complete);
  EXPECT_EQ(log_[1].bytes, BlockOf(factory_, 0));
}

TEST(FactorySettings, ArePlausibleAndDifferBetweenModes) {
  const core::ParamImage f = sim::FactorySettings();
  // System cells 23 to 25 hold the current mode of groups 1 to 3. A value equal to its own clamped
  // form lies in the range.
  for (int group = 1; group < core::GroupCount; ++group)
    EXPECT_EQ(f.Cell(0, 0, 22 + group), std::clamp(f.Cell(0, 0, 22 + group), 0, core::HighestMode[group]));
  // Each limit is the last of three cells: the volume lies two before it and the start volume one
  // before it, so 16 goes with 14 and 15.
  for (int limit : {16, 19, 22}) {
    EXPECT_GT(f.Cell(0, 0, limit), 0);
    EXPECT_LE(f.Cell(0, 0, limit - 2), f.Cell(0, 0, limit));  // volume
    EXPECT_LE(f.Cell(0, 0, limit - 1), f.Cell(0, 0, limit));  // start volume
  }
  for (int eq = 0; eq < core::EqCount; ++eq) {
    const int group = core::EqGroup[eq];
    for (int mode = 0; mode <= core::HighestMode[group]; ++mode) {
      // The gain runs from 0 to 240 with 120 as 0 dB, and the third cell is the frequency in Hz.
      for (int b = 0; b < core::EqBandCount[eq]; ++b) {
        SCOPED_TRACE(testing::Message() << "eq " << eq << " mode " << mode << " band " << b);
        EXPECT_GE(f.Cell(group, mode, 3 * b), 0);
        EXPECT_LE(f.Cell(group, mode, 3 * b), 240);
        EXPECT_GE(f.Cell(group, mode, 3 * b + 1), 1);
        EXPECT_LE(f.Cell(group, mode, 3 * b + 1), 150);
        EXPECT_GE(f.Cell(group, mode, 3 * b + 2), 20);
        EXPECT_LE(f.Cell(group, mode, 3 * b + 2), 20000);
      }
      // A negative offset marks an equaliser without a high-pass cell.
      if (core::HighPassOffset[eq] >= 0) {
        EXPECT_GE(f.Cell(group, mode, core::HighPassOffset[eq]), 20);
        EXPECT_LE(f.Cell(group, mode, core::HighPassOffset[eq]), 200);
      }
    }
  }
  // Modes are not copies of each other: the equaliser gains differ between neighbours.
  auto gains = [&f](int group, int mode) {
    std::vector<int> g;
    // Only the gains of the first ten bands are compared, at offsets 0, 3 and so on up to 27.
    for (int b = 0; b < 10; ++b) g.push_back(f.Cell(group, mode, 3 * b));
    return g;
  };
  // Each mode is compared only with the one before it, so the loop starts at mode 1.
  for (int group = 1; group < core::GroupCount; ++group)
    for (int mode = 1; mode <= core::HighestMode[group]; ++mode)
      EXPECT_NE(gains(group, mode), gains(group, mode - 1)) << group << "/" << mode;
}

}  // namespace

namespace {

TEST(FactorySettings, EveryCatalogueParameterLiesInItsRangeInEveryMode) {
  const core::ParamImage f = sim::FactorySettings();
  // With an empty catalogue the loop would check nothing and the test would still pass.
  ASSERT_FALSE(core::Catalogue().empty());
  for (const core::ParamDef& def : core::Catalogue()) {
    // Each parameter is checked in every mode of its group, since a bad value might sit in a mode
    // that is not the current one.
    for (int mode = 0; mode <= core::HighestMode[def.group()]; ++mode) {
      const std::int32_t v = f.Cell(def.group(), mode, def.offset());
      EXPECT_GE(v, def.min) << std::hex << def.address << " mode " << mode;
      EXPECT_LE(v, def.max) << std::hex << def.address << " mode " << mode;
    }
  }
}

}  // namespace
