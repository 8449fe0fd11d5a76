// Frame bytes on the wire, block checking and storing, and the classification of deliveries.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "FakeSerialPort.h"
#include "core/Frames.h"
#include "core/Link.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::FakeSerialPort;

struct CommandCase {
  const char* what;
  std::uint16_t address;
  std::int32_t value;
  Bytes frame;
};

// A frame is FC, the kind, the address and the value, each high byte first, then the low byte of
// the sum of the six bytes before it. For the connection request FC + A1 + 00 + 02 + 00 + 01 =
// 1A0, so the last byte is A0.
TEST(Frames, CommandFramesAreByteExact) {
  const CommandCase cases[] = {
      {"connection request", 0x0002, 1, {0xFC, 0xA1, 0x00, 0x02, 0x00, 0x01, 0xA0}},
      {"disconnect notice", 0x0002, 2, {0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1}},
      {"next block", 0x0003, 1, {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1}},
      {"resend", 0x0003, 2, {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x02, 0xA2}},
      {"presence probe", 0x0003, 3, {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3}},
      {"parameter 0x0120 = 300", 0x0120, 300, {0xFC, 0xA1, 0x01, 0x20, 0x01, 0x2C, 0xEB}},
      {"largest value", 0x0100, 65535, {0xFC, 0xA1, 0x01, 0x00, 0xFF, 0xFF, 0x9C}},
      // div and mod truncate toward zero: -1 is 00 FF, -257 is FF FF, not two's complement.
      {"minus one", 0x0100, -1, {0xFC, 0xA1, 0x01, 0x00, 0x00, 0xFF, 0x9D}},
      {"minus 257", 0x0100, -257, {0xFC, 0xA1, 0x01, 0x00, 0xFF, 0xFF, 0x9C}},
      {"above 16 bits", 0x0100, 65536 + 5, {0xFC, 0xA1, 0x01, 0x00, 0x00, 0x05, 0xA3}},
  };
  for (const auto& c : cases) {
    const auto f = core::MakeCommandFrame(core::CmdWriteValue, c.address, c.value);
    EXPECT_EQ(Bytes(f.begin(), f.end()), c.frame) << c.what;
  }
}

class LinkTest : public ::testing::Test {
 protected:
  core::ParamImage image;
  FakeSerialPort port;
  core::ManualTimer probe;
  // Built from the three members above, which have to stay declared before it: members are
  // constructed in the order of their declaration.
  core::Link link{image, port, probe};

  void SetUp() override {
    ASSERT_TRUE(port.OpenPort());
    // Ties Deliver on the fake port to ReceiveData, so the link's marks can be checked right after
    // a delivery.
    port.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { link.ReceiveData(b, n); });
  }
};

TEST_F(LinkTest, ConnectAddressClearsBlockCountOthersDoNot) {
  link.BlockCount = {1, 2, 3, 4};
  link.SendCommand(core::CmdWriteValue, core::FlowAddress, 1);
  EXPECT_EQ(link.BlockCount, (core::BlockCounts{1, 2, 3, 4}));
  // The value 2 is the disconnect notice, not a connection request, yet the counts are cleared:
  // the address decides, not the value.
  link.SendCommand(core::CmdWriteValue, core::ConnectAddress, 2);
  EXPECT_EQ(link.BlockCount, (core::BlockCounts{0, 0, 0, 0}));
  ASSERT_EQ(port.written.size(), 2u);
  EXPECT_EQ(port.written[1], (Bytes{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1}));
}

TEST_F(LinkTest, WritesWhileClosedAreLostQuietly) {
  port.ClosePort();
  link.SendCommand(core::CmdWriteValue, 0x0100, 5);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(LinkTest, ZeroSystemBlockFrame) {
  probe.Start();
  link.SendBlock(0, 0);
  EXPECT_FALSE(probe.IsActive());
  ASSERT_EQ(port.written.size(), 1u);
  Bytes expected{0xFC, 0xB1, 0x00, 0x00, 0x8A};
  // Five header bytes and 138 zeros make 143 bytes; FC + B1 + 8A = 237, so the checksum that
  // follows is 37.
  expected.resize(143, 0);
  expected.push_back(0x37);
  EXPECT_EQ(port.written[0], expected);
}

TEST_F(LinkTest, UploadBlocksFollowTheUploadOrder) {
  // Mark each block's first cell with its own number so the frame tells which block went out.
  for (int number = 0; number < core::BlockTotal; ++number) {
    const auto id = core::UploadBlockId(number);
    image[core::CellIndex(id.group, id.mode, 0)] = number;
  }
  link.UploadReply = 2;
  link.ProbeMisses = 4;
  probe.Start();
  for (int number = 0; number < core::BlockTotal; ++number) link.SendUploadBlock(number);
  EXPECT_EQ(link.UploadReply, 0);
  EXPECT_EQ(link.ProbeMisses, 0);
  EXPECT_FALSE(probe.IsActive());
  ASSERT_EQ(port.written.size(), 21u);
  // One system block, six for music, six for the microphone and eight for effects make the 21;
  // block 10, for example, is group 2, mode 3.
  const int groups[] = {0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
  const int modes[] = {0, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int number = 0; number < core::BlockTotal; ++number) {
    const Bytes& f = port.written[static_cast<std::size_t>(number)];
    ASSERT_EQ(f.size(), core::BlockFrameSize);
    EXPECT_EQ(f[2], modes[number]) << number;
    EXPECT_EQ(f[3], groups[number]) << number;
    // The first cell fills bytes 5 and 6, high byte first, and the numbers up to 20 fit in the low
    // one.
    EXPECT_EQ(f[6], number) << number;
    EXPECT_EQ(f[143], core::Checksum(f.data(), 143));
    EXPECT_EQ(core::UploadBlockNumber(core::UploadBlockId(number)), number);
  }
  // Numbers outside 0 to 20 come back as the system block, the same answer as for number 0, so a
  // caller cannot tell a bad number from the result.
  EXPECT_EQ(core::UploadBlockId(21), (core::BlockId{0, 0}));
  EXPECT_EQ(core::UploadBlockId(-1), (core::BlockId{0, 0}));
}

// A device block frame in the receive buffer with data bytes 0, 1, 2, ... and a right checksum.
core::ReceiveBuffer DeviceBlock(std::uint8_t mode, std::uint8_t group, std::uint8_t n = 138) {
  core::ReceiveBuffer b{};
  b[0] = 0xFC;
  b[1] = 0xB0;
  b[2] = mode;
  b[3] = group;
  b[4] = n;
  // The bytes wrap at 256. i = 0 gives 1 and i = 1 gives 8, so the first cell is 1 * 256 + 8 =
  // 264, a value that several tests look for.
  for (int i = 0; i < n; ++i) b[5 + i] = static_cast<std::uint8_t>(i * 7 + 1);
  b[5 + n] = core::Checksum(b.data(), 5 + n);
  return b;
}

struct ParseCase {
  const char* what;
  std::uint8_t mode, group, n;
  std::size_t count;
  int corruptAt;  // byte index to change, -1 none
  core::BlockResult result;
  int storedValues;
};

// Several limits are tried from both sides. 49 bytes are too few while 50 pass with n = 0, and a
// length below n is refused. An odd n drops its last byte, so 137 gives 68 values. Mode 8 starts
// at column 8 * 69 = 552, so 49 values end at column 600, the last of the row, and a 50th would
// leave it.
TEST(ParseBlock, ResultsAndStores) {
  using R = core::BlockResult;
  const ParseCase cases[] = {
      {"full block", 2, 1, 138, 144, -1, R::Stored, 69},
      {"49 bytes", 2, 1, 138, 49, -1, R::BadHeader, 0},
      {"fewer bytes than n", 2, 1, 138, 137, -1, R::BadHeader, 0},
      {"mode 9", 9, 1, 138, 144, -1, R::BadHeader, 0},
      {"group 5", 2, 5, 138, 144, -1, R::BadHeader, 0},
      {"wrong checksum", 2, 1, 138, 144, 143, R::BadChecksum, 0},
      {"wrong data byte", 2, 1, 138, 144, 60, R::BadChecksum, 0},
      {"not FC", 2, 1, 138, 144, 0, R::NotABlock, 0},
      {"kind A0", 2, 1, 138, 144, 1, R::NotABlock, 0},
      {"odd n stores 68", 0, 3, 137, 144, -1, R::Stored, 68},
      {"n 0 stores nothing but counts", 0, 2, 0, 50, -1, R::Stored, 0},
      {"mode above the group's highest, inside the row", 6, 1, 138, 144, -1, R::Stored, 69},
      {"group 4 is stored, not counted", 0, 4, 138, 144, -1, R::Stored, 69},
      // Mode 8 would run from column 552 to 620, into the next group's row.
      {"mode 8 would leave its row", 8, 1, 138, 144, -1, R::BadHeader, 0},
      {"mode 8 of group 4 too", 8, 4, 138, 144, -1, R::BadHeader, 0},
      {"mode 8 with 49 values ends at column 600", 8, 2, 98, 144, -1, R::Stored, 49},
      {"mode 8 with 50 values would reach 601", 8, 2, 100, 144, -1, R::BadHeader, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    core::ParamImage image;
    // Stored values are built from two bytes and cannot be negative, so -7 marks a cell that was
    // not written.
    for (auto& cell : image.cells()) cell = -7;
    core::BlockCounts counts{};
    auto buffer = DeviceBlock(c.mode, c.group, c.n);
    // Done after the checksum was computed, so the sum no longer fits. On byte 1 the flip turns B0
    // into A0, and the frame is no longer a block at all.
    if (c.corruptAt >= 0) buffer[static_cast<std::size_t>(c.corruptAt)] ^= 0x10;
    EXPECT_EQ(core::ParseBlock(image, counts, buffer, c.count), c.result);

    int changed = 0;
    for (int flat = 0; flat < core::CellCount; ++flat) {
      if (image[flat] == -7) continue;
      ++changed;
      const int j = flat - core::CellIndex(c.group, c.mode, 0);
      ASSERT_TRUE(j >= 0 && j < c.storedValues) << "stored outside the block at " << flat;
      EXPECT_EQ(image[flat], buffer[5 + 2 * j] * 256 + buffer[6 + 2 * j]);
    }
    EXPECT_EQ(changed, c.storedValues);
    // The four counters belong to groups 0 to 3, so a stored block of group 4 leaves them alone. A
    // block with n = 0 still counts though it writes no cell.
    const bool counted = c.result == R::Stored && c.group < 4;
    const int total = std::accumulate(counts.begin(), counts.end(), 0);
    EXPECT_EQ(total, counted ? 1 : 0);
    if (counted) {
      EXPECT_EQ(counts[c.group], 1);
    }
  }
}

TEST(ParseBlock, FullBlockLandsInRowOneColumns138To206) {
  core::ParamImage image;
  core::BlockCounts counts{};
  const auto buffer = DeviceBlock(2, 1);
  ASSERT_EQ(core::ParseBlock(image, counts, buffer, 144), core::BlockResult::Stored);
  // Mode 2 starts at 2 * 69 = 138 and its 69 cells end at 206, so columns 137 and 207 must keep
  // their zeros.
  EXPECT_EQ(image[601 + 138], 1 * 256 + 8);
  EXPECT_NE(image[601 + 206], 0);
  EXPECT_EQ(image[601 + 137], 0);
  EXPECT_EQ(image[601 + 207], 0);
  EXPECT_EQ(counts, (core::BlockCounts{0, 1, 0, 0}));
}

TEST(ParseBlock, ShortFrameReadsItsTailFromTheEarlierDelivery) {
  // The same block delivered whole, then again with its last 3 bytes cut off: the buffer
  // still holds the old tail, so the cut frame checks out and is stored a second time.
  core::ParamImage image;
  core::BlockCounts counts{};
  auto buffer = DeviceBlock(1, 2);
  ASSERT_EQ(core::ParseBlock(image, counts, buffer, 144), core::BlockResult::Stored);
  EXPECT_EQ(core::ParseBlock(image, counts, buffer, 141), core::BlockResult::Stored);
  // ParseBlock itself counts the repeat; a block that was already stored is recognised in the
  // link, as the download test below shows.
  EXPECT_EQ(counts[2], 2);
}

TEST_F(LinkTest, RepliesSetTheirMarks) {
  struct Case {
    const char* what;
    Bytes bytes;
    int uploadReply;
    bool presence;
  } cases[] = {
      {"presence, any command byte", {0xFC, 0x5A, 0x00, 0x03, 0x00, 0x03, 0x5C}, 0, true},
      {"byte 4 not examined", {0xFC, 0xA1, 0x00, 0x03, 0x01, 0x03, 0xA4}, 0, true},
      {"upload accepted", {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1}, 1, false},
      {"upload rejected", {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x02, 0xA2}, 2, false},
      {"other code", {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x07, 0xA7}, 0, false},
      {"bad checksum", {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA4}, 0, false},
      {"other address", {0xFC, 0xA1, 0x00, 0x02, 0x00, 0x03, 0xA2}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The link lives through all the cases, so the marks of one reply have to be cleared before
    // the next is delivered.
    link.UploadReply = 0;
    link.PresenceAnswer = false;
    link.FrameSeen = false;
    port.Deliver(c.bytes);
    // Set for a bad checksum or an unknown code as well: the mark tells that a delivery began with
    // FC, not that the reply was valid.
    EXPECT_TRUE(link.FrameSeen);
    EXPECT_EQ(link.UploadReply, c.uploadReply);
    EXPECT_EQ(link.PresenceAnswer, c.presence);
    EXPECT_EQ(Bytes(link.LastShortDelivery.begin(), link.LastShortDelivery.end()), c.bytes);
    EXPECT_EQ(link.LastDeliveryLength, 7);
  }
}

TEST_F(LinkTest, DeliveriesThatAreNoReply) {
  // Two replies in one 14-byte delivery: a frame was seen, nothing else.
  Bytes two{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3, 0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1};
  // The first seven bytes alone would be a valid presence answer, but a delivery of 14 bytes is
  // not taken for a reply.
  port.Deliver(two);
  EXPECT_TRUE(link.FrameSeen);
  EXPECT_FALSE(link.PresenceAnswer);
  EXPECT_EQ(link.UploadReply, 0);
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::None);

  link.FrameSeen = false;
  // The FC in second place does not help; the delivery is judged from its first byte.
  port.Deliver(Bytes{0x00, 0xFC, 0xB0});
  EXPECT_FALSE(link.FrameSeen);
  EXPECT_EQ(link.LastDeliveryLength, 3);
}

TEST_F(LinkTest, BlockDeliveryIsParsedAndCounted) {
  const auto block = DeviceBlock(3, 3);
  Bytes bytes(block.begin(), block.begin() + 144);
  bytes.resize(300, 0xEE);  // a block followed by further bytes: they are ignored
  link.ReceiveData(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::Stored);
  EXPECT_EQ(link.BlockCount, (core::BlockCounts{0, 0, 0, 1}));
  EXPECT_EQ(image[core::CellIndex(3, 3, 0)], 1 * 256 + 8);
}

TEST_F(LinkTest, OverlongDeliveryIsCutToTheBuffer) {
  // 2048 bytes: a valid block at the start, the excess past 1001 bytes dropped.
  const auto block = DeviceBlock(0, 0);
  Bytes bytes(2048, 0x55);
  std::copy_n(block.begin(), 144, bytes.begin());
  link.ReceiveData(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::Stored);
  // The length is kept as delivered, though the buffer takes only 1001 bytes and index 1000 is its
  // last.
  EXPECT_EQ(link.LastDeliveryLength, 2048);
  EXPECT_EQ(link.Buffer[1000], 0x55);
}

// ---- a download's blocks among other deliveries ----

Bytes Whole(const core::ReceiveBuffer& b) { return Bytes(b.begin(), b.begin() + 144); }

// The steps share one link and depend on their order. Until the block is stored, a piece or a
// wrong sum is reported as Cut or BadChecksum; afterwards the same bytes give None, and a whole
// copy gives Repeated. The last three steps have shapes that ParseBlock stores (mode 6 of music,
// group 4, an odd n), but the link leaves them alone.
TEST_F(LinkTest, EachBlockOfADownloadIsStoredAndCountedOnceAndNothingElseCounts) {
  using R = core::BlockResult;
  const Bytes music3 = Whole(DeviceBlock(3, 1));  // block 4
  Bytes badSum = music3;
  badSum.back() ^= 0x01;
  Bytes cut(music3.begin(), music3.begin() + 100);
  const struct {
    const char* what;
    Bytes delivery;
    R result;        // None: left alone
    int music;       // the music group's count after it
  } steps[] = {
      {"a piece of the block", cut, R::Cut, 0},
      {"the block with a wrong sum", badSum, R::BadChecksum, 0},
      {"the block", music3, R::Stored, 1},
      {"the block again", music3, R::Repeated, 1},
      {"the block again with a wrong sum", badSum, R::None, 1},
      {"a piece of it again", cut, R::None, 1},
      {"a spare mode of music", Whole(DeviceBlock(6, 1)), R::None, 1},
      {"group 4", Whole(DeviceBlock(0, 4)), R::None, 1},
      {"137 data bytes", Whole(DeviceBlock(2, 1, 137)), R::None, 1},
  };
  core::ParamImage before = image;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Has to be reset first: a delivery that is left alone does not touch the result, so that of
    // the step before would still stand.
    link.LastBlockResult = R::None;
    port.Deliver(step.delivery);
    EXPECT_EQ(link.LastBlockResult, step.result);
    EXPECT_EQ(link.BlockCount, (core::BlockCounts{0, step.music, 0, 0}));
    if (step.result != R::Stored) {
      EXPECT_TRUE(image == before) << "only the first whole copy is stored";
    }
    before = image;
  }
  // The next connection request starts a download of its own.
  link.SendCommand(core::CmdWriteValue, core::ConnectAddress, 1);
  // The request made the link forget which blocks it had stored, besides clearing the counts, so
  // the same bytes are Stored again instead of Repeated.
  port.Deliver(music3);
  EXPECT_EQ(link.LastBlockResult, R::Stored);
  EXPECT_EQ(link.BlockCount, (core::BlockCounts{0, 1, 0, 0}));
}

// The bad block belongs to group 2, which has not arrived yet, so by itself it would be reported
// as BadChecksum. After a Stored that nobody has reset, neither it nor the piece may replace the
// result.
TEST_F(LinkTest, NoiseBeforeTheTickNeverHidesAStoredBlock) {
  const Bytes block = Whole(DeviceBlock(0, 0));
  Bytes badShaped = Whole(DeviceBlock(0, 2));
  badShaped.back() ^= 0x01;
  port.Deliver(block);
  port.Deliver(badShaped);
  port.Deliver(Bytes(block.begin(), block.begin() + 20));
  EXPECT_EQ(link.LastBlockResult, core::BlockResult::Stored);
}

// ---- cutting the received bytes into deliveries ----

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(ReceiveSplitter, FramesGoOnAtOnceAndNoiseNeverSwallowsThem) {
  const Bytes block = Whole(DeviceBlock(3, 1));
  const Bytes next = Whole(DeviceBlock(4, 1));
  const Bytes reply{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1};
  const Bytes badReply{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA2};
  Bytes badBlock = block;
  // The block's data also holds an FC at byte 114 (109 * 7 + 1 = 764, low byte FC), yet this bad
  // block is expected at once: a start byte followed by enough bytes to rule out a frame does not
  // hold it back.
  badBlock[60] ^= 0x10;
  Bytes badBlockWithStartNearItsEnd = badBlock;
  badBlockWithStartNearItsEnd[141] = 0xFC;  // a frame that may still be coming starts there
  const Bytes piece(block.begin(), block.begin() + 20);
  const Bytes noise{0x12, 0x34, 0x56};
  const Bytes strayStart{0xFC, 0x12, 0x34};
  Bytes burst{0xFC, 0xB0, 0xFF, 0xFF, 0xFF};  // announces 255 data bytes
  // A frame with 255 data bytes is 5 + 255 + 1 = 261 long, which is where the first expected chunk
  // ends; the other 339 bytes form a chunk of their own before the block.
  burst.resize(600, 0x5A);
  Bytes longNoise(5000);
  // The remainder is at most 250, so FC (252) does not occur and the noise holds no possible start
  // of a frame.
  for (std::size_t i = 0; i < longNoise.size(); ++i) longNoise[i] = static_cast<std::uint8_t>(i % 251);

  const struct {
    const char* what;
    std::vector<Bytes> pieces;      // appended one after another, without a pause
    std::vector<Bytes> atOnce;      // handed on as the bytes come in
    std::vector<Bytes> atSilence;   // handed on when the line falls silent
  } cases[] = {
      {"a block alone", {block}, {block}, {}},
      {"a block in two pieces", {Bytes(block.begin(), block.begin() + 70), Bytes(block.begin() + 70, block.end())},
       {block}, {}},
      {"a burst of frames, the last one too", {Concat({block, reply, next})}, {block, reply, next}, {}},
      {"noise right before a block", {noise, block}, {noise, block}, {}},
      {"a piece of a block right before the block", {piece, block}, {piece, block}, {}},
      {"a stray start byte right before a block", {strayStart, block}, {strayStart, block}, {}},
      {"a stray start byte right before a reply", {Concat({strayStart, reply})}, {strayStart, reply}, {}},
      {"a block with a wrong sum goes on whole at once", {badBlock}, {badBlock}, {}},
      {"a bad block in which a frame may still start waits", {badBlockWithStartNearItsEnd}, {},
       {badBlockWithStartNearItsEnd}},
      {"a bad reply", {badReply}, {badReply}, {}},
      {"a piece of a block alone", {piece}, {}, {piece}},
      {"noise after a block", {block, noise}, {block}, {noise}},
      {"a burst announcing 255 data bytes, then a block", {burst, block},
       {Bytes(burst.begin(), burst.begin() + 261), Bytes(burst.begin() + 261, burst.end()), block}, {}},
      {"long noise in chunks of 2048", {longNoise},
       {Bytes(longNoise.begin(), longNoise.begin() + 2048), Bytes(longNoise.begin() + 2048, longNoise.begin() + 4096)},
       {Bytes(longNoise.begin() + 4096, longNoise.end())}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    core::ReceiveSplitter splitter;
    std::vector<Bytes> atOnce, atSilence;
    core::ReceiveSplitter::Chunk chunk;
    for (const Bytes& piece : c.pieces) {
      // Next is drained after each piece, as it would be while bytes come in, and Rest is called
      // only after the last one, standing for the silence on the line.
      splitter.Append(piece.data(), piece.size());
      while (splitter.Next(chunk)) atOnce.push_back(chunk);
    }
    while (splitter.Rest(chunk)) atSilence.push_back(chunk);
    EXPECT_EQ(atOnce, c.atOnce);
    EXPECT_EQ(atSilence, c.atSilence);
    EXPECT_TRUE(splitter.Empty());
  }
}

}  // namespace
