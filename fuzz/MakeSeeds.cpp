// Writes the seed corpora of the fuzz targets from frames and files this program makes:
//   fuzz_seeds DIR  ->  DIR/receive, DIR/preset, DIR/language
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DownloadScript.h"
#include "ReceiveScript.h"
#include "core/Catalogue.h"
#include "core/EqExchange.h"
#include "core/Frames.h"
#include "core/LanguageFile.h"
#include "core/ParamImage.h"
#include "core/Preset.h"
#include "core/Rfc2217.h"

namespace {

namespace fs = std::filesystem;
using fuzz::ReceiveOp;
using fuzz::ReceiveScriptWriter;

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    std::exit(1);
  }
}
void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) { Write(file, std::string(bytes.begin(), bytes.end())); }

// A processor's parameters: every value a 16-bit one, as the wire carries them.
core::ParamImage DeviceImage() {
  core::ParamImage image;
  for (int g = 0; g < core::GroupCount; ++g)
    for (int m = 0; m <= core::HighestMode[g]; ++m)
      for (int o = 0; o < core::ModeBlockSize; ++o) image[core::CellIndex(g, m, o)] = (g * 4099 + m * 131 + o * 7) & 0xFFFF;
  return image;
}

core::BlockFrame DeviceBlock(const core::ParamImage& image, int number) {
  const core::BlockId id = core::UploadBlockId(number);
  return core::MakeBlockFrame(core::BlockFromDevice, image, id.group, id.mode);
}

core::CommandFrame Reply(int code) { return core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, code); }

// Connect on the chosen port: the request goes out once the port's short wait has passed.
void Connect(ReceiveScriptWriter& w) {
  w.Op(ReceiveOp::Connect);
  w.Op(ReceiveOp::PauseTick);
}

void Download(ReceiveScriptWriter& w, const core::ParamImage& image) {
  Connect(w);
  for (int b = 0; b < core::BlockTotal; ++b) {
    w.Deliver(DeviceBlock(image, b));
    w.Op(ReceiveOp::DownloadTick);
  }
}

// The processor answers each frame in turn, `times` times.
void Answers(ReceiveScriptWriter& w, int times) {
  for (int i = 0; i < times; ++i) w.Op(ReceiveOp::Processor);
}

// An edit of the catalogue's parameter at `address` (the script names it by its place there).
void Edit(ReceiveScriptWriter& w, std::uint16_t address, std::int16_t value) {
  const auto all = core::Catalogue();
  std::size_t index = 0;
  while (index + 1 < all.size() && all[index].address != address) ++index;
  const auto v = static_cast<std::uint16_t>(value);
  w.Op(ReceiveOp::SetParam, {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v & 0xFF)});
}

void ReceiveSeeds(const fs::path& dir) {
  const core::ParamImage image = DeviceImage();
  {  // a whole download, then an A/B switch written block by block with one rejected block, then probes
    ReceiveScriptWriter w;
    Download(w, image);
    w.Op(ReceiveOp::CopyLiveToOther);
    Edit(w, 0x0100, 3);  // Music mode 0's first value and the effect's: two blocks differ
    Edit(w, 0x0300, 7);
    w.Op(ReceiveOp::SwitchSlots);
    w.Deliver(Reply(2));
    w.Op(ReceiveOp::UploadTick);
    w.Deliver(Reply(1));
    w.Deliver(Reply(1));
    w.Op(ReceiveOp::UploadTick);
    w.Deliver(Reply(3));
    w.Op(ReceiveOp::ProbeTick);
    w.Op(ReceiveOp::ProbeTick);
    Write(dir / "download-upload-probe", w.bytes());
  }
  {  // a corrupted block answered by a resend, a block split over two deliveries
    ReceiveScriptWriter w;
    Connect(w);
    auto bad = DeviceBlock(image, 0);
    bad[20] ^= 0x40;
    w.Deliver(bad);
    w.Op(ReceiveOp::DownloadTick);
    w.Deliver(DeviceBlock(image, 0));
    w.Op(ReceiveOp::DownloadTick);
    const auto split = DeviceBlock(image, 1);
    w.Deliver(split.data(), 100);
    w.Deliver(split.data() + 100, split.size() - 100);
    w.Op(ReceiveOp::DownloadTick);
    w.Deliver(split.data(), 140);  // the tail comes from the earlier delivery
    w.Op(ReceiveOp::DownloadTick);
    Write(dir / "resend-and-split", w.bytes());
  }
  {  // a lost acknowledgement: the same block twice, then silence until the download gives up
    ReceiveScriptWriter w;
    Connect(w);
    w.Deliver(DeviceBlock(image, 3));
    w.Deliver(DeviceBlock(image, 3));
    for (int t = 0; t < 22; ++t) w.Op(ReceiveOp::DownloadTick);
    Write(dir / "duplicate-then-silence", w.bytes());
  }
  {  // blocks at the edges of the header checks, two replies in one delivery, a long delivery
    ReceiveScriptWriter w;
    Connect(w);
    core::ParamImage wide = image;
    auto g4 = core::MakeBlockFrame(core::BlockFromDevice, wide, 0, 0);
    g4[3] = 4;
    g4.back() = core::Checksum(g4.data(), g4.size() - 1);
    w.Deliver(g4);
    w.Op(ReceiveOp::DownloadTick);
    auto m8 = DeviceBlock(image, 13);
    m8[2] = 8;
    m8.back() = core::Checksum(m8.data(), m8.size() - 1);
    w.Deliver(m8);
    w.Op(ReceiveOp::DownloadTick);
    std::vector<std::uint8_t> two;
    for (int i = 0; i < 2; ++i) {
      const auto r = Reply(1);
      two.insert(two.end(), r.begin(), r.end());
    }
    w.Deliver(two.data(), two.size());
    std::vector<std::uint8_t> longOne(2048, 0x55);
    const auto b = DeviceBlock(image, 20);
    std::copy(b.begin(), b.end(), longOne.begin());
    w.Deliver(longOne.data(), longOne.size());
    w.Op(ReceiveOp::DownloadTick);
    Write(dir / "edges", w.bytes());
  }
  {  // the port check past a silent and a busy port, on-line edits, undo, redo, A/B, the probe
    ReceiveScriptWriter w;
    w.Op(ReceiveOp::CheckPorts);
    w.Op(ReceiveOp::PauseTick);      // COM3 hears the request and stays silent
    w.Op(ReceiveOp::PortCheckTick);  // COM5 does not open, COM1 does
    w.Op(ReceiveOp::PauseTick);
    Answers(w, core::BlockTotal + 1);
    Edit(w, 0x0105, 40);
    w.Op(ReceiveOp::Gesture);
    Edit(w, 0x0106, 41);
    Edit(w, 0x0106, 42);
    w.Op(ReceiveOp::Gesture);
    w.Op(ReceiveOp::SelectMode, {3});  // music mode 1
    w.Op(ReceiveOp::Undo);
    w.Op(ReceiveOp::Undo);
    w.Op(ReceiveOp::Redo);
    w.Op(ReceiveOp::CopyLiveToOther);
    Edit(w, 0x0205, 12);
    w.Op(ReceiveOp::SwitchSlots);
    Answers(w, 3);
    w.Op(ReceiveOp::UploadTick);
    w.Op(ReceiveOp::ProbeTick);
    Answers(w, 1);
    w.Op(ReceiveOp::ProbeTick);
    w.Op(ReceiveOp::ChoosePort, {1});  // COM3 while on-line: the old port hears the notice
    w.Op(ReceiveOp::ChoosePort, {0});
    Connect(w);
    Answers(w, core::BlockTotal + 1);
    w.Op(ReceiveOp::Close);
    Write(dir / "session", w.bytes());
  }
  {  // edits off-line, asked about after the download and sent; then "System Reset" reconnects
    ReceiveScriptWriter w;
    Edit(w, 0x0105, 40);
    Edit(w, 0x0300, 9);
    Connect(w);
    Answers(w, core::BlockTotal + 1);
    w.Op(ReceiveOp::Answer, {1});  // yes to the first question
    Answers(w, 4);
    w.Op(ReceiveOp::Answer, {1});  // once more: nothing
    w.Op(ReceiveOp::UploadTick);
    Edit(w, 0x0008, 1);
    w.Op(ReceiveOp::ReconnectTick);
    w.Op(ReceiveOp::PauseTick);
    Answers(w, core::BlockTotal + 1);
    w.Op(ReceiveOp::Undo);
    Answers(w, 4);
    Write(dir / "offline-edits-then-reset", w.bytes());
  }
  {  // the menu's disconnect and its waits, an edit meanwhile, a port that goes away mid-download
    ReceiveScriptWriter w;
    Connect(w);
    Answers(w, core::BlockTotal + 1);
    w.Op(ReceiveOp::Disconnect);
    Edit(w, 0x0105, 30);
    w.Op(ReceiveOp::PauseTick);
    w.Op(ReceiveOp::PauseTick);
    w.Op(ReceiveOp::PauseTick);
    Edit(w, 0x0105, 31);
    Connect(w);
    Answers(w, 5);
    w.Op(ReceiveOp::PortFailed);
    w.Op(ReceiveOp::Answer, {0});
    w.Op(ReceiveOp::Connect);
    w.Op(ReceiveOp::Disconnect);  // before the connect's wait has passed
    w.Op(ReceiveOp::PauseTick);
    w.Op(ReceiveOp::ChoosePort, {2 + 4 * 2});  // COM5 with a baud text that is no number
    w.Op(ReceiveOp::Connect);
    Write(dir / "disconnect-and-lost-port", w.bytes());
  }
}

// Whole downloads with noise between the processor's frames.
void DownloadSeeds(const fs::path& dir) {
  using fuzz::DownloadOp;
  using Bytes = std::vector<std::uint8_t>;
  const core::ParamImage image = DeviceImage();
  Bytes random(90);
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 193 + 71);
  Bytes burst{0xFC, 0xB0, 0xFF, 0xFF, 0xFF};
  for (std::size_t i = 0; burst.size() < 2048; ++i) burst.push_back(static_cast<std::uint8_t>(i * 57 + 3));
  auto badReply = Reply(1);
  badReply.back() ^= 0x01;
  const auto piece = [&](int number) {
    const auto b = DeviceBlock(image, number);
    return Bytes(b.begin(), b.begin() + 20);
  };
  {  // no noise at all
    fuzz::DownloadScriptWriter w;
    for (int b = 0; b < core::BlockTotal; ++b) w.Op(DownloadOp::Frame);
    Write(dir / "clean", w.bytes());
  }
  {  // a piece of each block a pause before it
    fuzz::DownloadScriptWriter w;
    for (int b = 0; b < core::BlockTotal; ++b) {
      w.Junk(piece(b));
      w.Op(DownloadOp::Pause);
      w.Op(DownloadOp::Frame);
    }
    Write(dir / "piece-before-each", w.bytes());
  }
  {  // every kind of noise, before and right after the blocks, with and without a pause
    fuzz::DownloadScriptWriter w;
    const std::vector<Bytes> kinds{piece(0), random, burst, Bytes(badReply.begin(), badReply.end())};
    for (int b = 0; b < core::BlockTotal; ++b) {
      w.Junk(kinds[static_cast<std::size_t>(b % 4)]);
      if (b % 2 == 0) w.Op(DownloadOp::Pause);
      w.Op(DownloadOp::Frame);
      w.Junk(kinds[static_cast<std::size_t>((b + 2) % 4)]);
    }
    Write(dir / "noise-around-every-block", w.bytes());
  }
  {  // a whole block with a wrong sum before block 5: asked for again, then the block twice
    fuzz::DownloadScriptWriter w;
    for (int b = 0; b < 5; ++b) w.Op(DownloadOp::Frame);
    auto bad = DeviceBlock(image, 5);
    bad[40] ^= 0x08;
    w.Junk(Bytes(bad.begin(), bad.end()));
    for (int b = 5; b < core::BlockTotal + 1; ++b) w.Op(DownloadOp::Frame);
    Write(dir / "bad-block-before-5", w.bytes());
  }
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// A short file as the format allows: header, a few data lines, a trailer that counts them.
std::vector<std::string> ShortPlainFile(const core::ParamImage& image, const std::vector<int>& groupsCells) {
  std::vector<std::string> plain{"DS521 " + std::to_string(252 ^ core::PresetHeaderMask),
                                 "Korvane " + std::to_string(1 ^ core::PresetHeaderMask)};
  std::int32_t n = 1;
  for (const int gc : groupsCells) {
    ++n;
    const int g = gc / 1000, j = gc % 1000;
    plain.push_back(std::to_string((600 * g + j) ^ n) + " " + std::to_string(n ^ image[g * 601 + j]));
  }
  plain.push_back("Intoal: " + std::to_string(n + 1));
  return plain;
}

std::vector<std::string> Scramble(const std::vector<std::string>& plain) {
  std::vector<std::string> lines;
  for (const auto& p : plain) lines.push_back(core::EncodePresetLine(p));
  return lines;
}

void PresetSeeds(const fs::path& dir) {
  core::ParamImage image;
  for (int i = 0; i < core::CellCount; ++i) image[i] = (i % 7 == 0) ? -(i * 37) : (i * 53) % 65536;
  const std::vector<std::string> full = core::BuildPresetLines(image);
  Write(dir / "full", Join(full));

  const std::vector<std::string> plain = ShortPlainFile(image, {0, 23, 1000, 2068, 3552, 69});
  Write(dir / "short", Join(Scramble(plain)));
  std::string plainText = "P";
  for (std::size_t i = 0; i < plain.size(); ++i) plainText += plain[i] + (i + 1 < plain.size() ? "\n" : "");
  Write(dir / "short-plain", plainText);

  std::string lower = Join(Scramble(plain));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Write(dir / "short-lower-lf", lower);

  std::vector<std::string> cut = full;  // one data line lost: the trailer no longer matches
  cut.erase(cut.begin() + 100);
  Write(dir / "line-lost", Join(cut));
}

void LanguageSeeds(const fs::path& dir) {
  Write(dir / "english", core::LanguageFileText(true));
  Write(dir / "chinese", core::LanguageFileText(false));
  Write(dir / "bare", std::string("E"));
  Write(dir / "other", std::string("e \n"));
}

// What a serial device server sends: its negotiation, answers to the line's settings, frames
// with doubled 0xFF, notifications between them. The first byte picks the baud and the split.
void TelnetSeeds(const fs::path& dir) {
  using namespace core::telnet;
  const std::uint8_t baud57600 = 5;  // 9600 x (1 + 5)
  auto baudAnswer = [](std::uint32_t b) {
    return std::vector<std::uint8_t>{IAC, SB, OptComPort, SetBaudRate + ServerOffset, static_cast<std::uint8_t>(b >> 24),
                                     static_cast<std::uint8_t>(b >> 16), static_cast<std::uint8_t>(b >> 8),
                                     static_cast<std::uint8_t>(b), IAC, SE};
  };
  std::vector<std::uint8_t> agree{baud57600, IAC, DO, OptComPort, IAC, WILL, OptBinary, IAC, DO, OptBinary,
                                  IAC, WILL, OptSuppressGoAhead, IAC, WILL, 1, IAC, DO, 24};
  Write(dir / "agree", agree);
  std::vector<std::uint8_t> answered = agree;
  for (const auto& part : {baudAnswer(57600), std::vector<std::uint8_t>{IAC, SB, OptComPort, 105, 1, IAC, SE},
                           std::vector<std::uint8_t>{IAC, SB, OptComPort, 107, 0x30, IAC, SE}})
    answered.insert(answered.end(), part.begin(), part.end());
  const auto value = core::MakeCommandFrame(core::CmdWriteValue, 0x0100, 0xFF);
  std::vector<std::uint8_t> frames = answered;
  EscapeData(value.data(), value.size(), frames);
  const core::ParamImage image = DeviceImage();
  const core::BlockFrame block = DeviceBlock(image, 3);
  EscapeData(block.data(), block.size(), frames);
  Write(dir / "frames", frames);
  std::vector<std::uint8_t> refused = agree;
  const auto low = baudAnswer(9600);
  refused.insert(refused.end(), low.begin(), low.end());
  Write(dir / "baud-refused", refused);
  Write(dir / "no-com-port", std::vector<std::uint8_t>{0, IAC, DONT, OptComPort, IAC, WONT, OptBinary});
  Write(dir / "cut-short", std::vector<std::uint8_t>{7, IAC, SB, OptComPort, 101, 0, IAC, 241, 0xFC, IAC, IAC, IAC});
}

// The first byte picks the equaliser and mode (see EqExchangeFuzzer.cpp), the text follows.
void EqSeeds(const fs::path& dir) {
  core::ParamImage image;
  core::WriteEqDefaults(image);
  for (int group = 1; group <= 3; ++group)
    Write(dir / ("export-" + std::to_string(group)),
          std::string(1, static_cast<char>(group - 1)) + core::ExportEqText(image, group, 0));
  Write(dir / "rew", std::string(1, '\3') +
                         "Filter Settings file\r\nEqualiser: Generic\r\n"
                         "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -4.50 dB  Q  2.500\r\n"
                         "Filter  2: ON  LS       Fc   80.0 Hz  Gain   3.00 dB\r\n"
                         "Filter  3: OFF PK       Fc  250 Hz    Gain  13.0 dB   Q  0.71\r\n"
                         "Filter  4: ON  None\r\n");
  Write(dir / "apo", std::string(1, '\4') +
                         "Preamp: -5 dB\nFilter: ON PK Fc 120 Hz Gain -3 dB Q 1.41\n"
                         "Filter: ON HPQ Fc 30 Hz Q 0.7\nFilter: ON PK Fc 9000Hz Gain 2dB Q 4\n");
}

}  // namespace

// The web panel's messages, as its page sends them and a few it must refuse.
void WebMessageSeeds(const fs::path& dir) {
  Write(dir / "set-by-name", std::string(R"({"type":"set","name":"Mic-EQ band 3 gain","value":"+2.0dB","id":1})"));
  Write(dir / "set-by-address", std::string(R"({"type":"set","address":261,"index":1000})"));
  Write(dir / "set-chinese", std::string(R"({"type":"set","name":"\u8bdd\u7b52:\u538b\u9650\u5668\u542f\u52a8\u9600\u503c","index":3})"));
  Write(dir / "gesture", std::string(R"({"type":"gesture","begin":true})"));
  Write(dir / "answer", std::string(R"({"type":"answer","question":2,"yes":false})"));
  Write(dir / "undo", std::string(R"({ "type" : "undo" })"));
  Write(dir / "copy", std::string(R"({"type":"copy","from":"effect:EFF2/eq","to":"effect:3/eq"})"));
  Write(dir / "nested", std::string(R"({"type":"set","name":{"a":[1]},"index":1e3})"));
}

// A client's stream to the web panel: its first byte the fuzzer's piece size, then a request
// head and masked frames behind it.
std::string MaskedFrame(unsigned char first, const std::string& payload) {
  std::string out{static_cast<char>(first)};
  if (payload.size() < 126) {
    out += static_cast<char>(0x80 | payload.size());
  } else {
    out += static_cast<char>(0x80 | 126);
    out += static_cast<char>(payload.size() >> 8);
    out += static_cast<char>(payload.size() & 0xFF);
  }
  const char key[4] = {0x37, 0x7A, 0x01, 0x5C};
  out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) out += static_cast<char>(payload[i] ^ key[i % 4]);
  return out;
}

void PanelTransportSeeds(const fs::path& dir) {
  const std::string upgrade =
      "GET /ws?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:8521\r\nUpgrade: websocket\r\n"
      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
      "Origin: http://127.0.0.1:8521\r\n\r\n";
  Write(dir / "page", std::string("\x10GET /?token=ab HTTP/1.1\r\nHost: 192.168.1.5:8521\r\nAccept: text/html\r\n\r\n"));
  Write(dir / "post", std::string("\x03POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nbody"));
  Write(dir / "text", "\x07" + upgrade + MaskedFrame(0x81, R"({"type":"set","address":261,"index":1000})"));
  Write(dir / "fragments-ping", "\x01" + upgrade + MaskedFrame(0x01, R"({"type":)") + MaskedFrame(0x89, "beat") +
                                    MaskedFrame(0x80, R"("undo"})") + MaskedFrame(0x88, "\x03\xe8" "bye"));
  Write(dir / "long", "\x3f" + upgrade + MaskedFrame(0x81, std::string(3000, 'x')) + MaskedFrame(0x8A, ""));
  Write(dir / "utf8", "\x05" + upgrade + MaskedFrame(0x81, "\xe8\xaf\x9d\xe7\xad\x92"));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* t : {"receive", "download", "preset", "language", "telnet", "eq", "webmessage", "paneltransport"})
    fs::create_directories(root / t);
  ReceiveSeeds(root / "receive");
  DownloadSeeds(root / "download");
  PresetSeeds(root / "preset");
  LanguageSeeds(root / "language");
  TelnetSeeds(root / "telnet");
  EqSeeds(root / "eq");
  WebMessageSeeds(root / "webmessage");
  PanelTransportSeeds(root / "paneltransport");
  return 0;
}
