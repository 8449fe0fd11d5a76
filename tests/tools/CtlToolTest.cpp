// ds521-ctl against ds521-sim on a pseudo-terminal, run as a user's shell would run it: what
// reaches the processor, what the files hold afterwards, and each failure's exit code and reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/FakeSerialPort.h"
#include "../core/ScratchFolder.h"
#include "Ser2netProcess.h"
#include "SimProcess.h"
#include "core/Catalogue.h"
#include "core/CellDiff.h"
#include "core/Params.h"
#include "core/EqExchange.h"
#include "core/Preset.h"
#include "core/SafeFile.h"
#include "core/PresetDiff.h"
#include "core/session/ValueText.h"
#include "sim/Factory.h"
#include "sim/StateFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The exit stays -1 when the run ended by a signal or could not be started, so it matches none of
// the codes the tests expect.
struct CtlRun {
  int exit = -1;
  std::string out;
  std::string err;
};

// Wraps the text in single quotes for the shell. An apostrophe cannot stand inside them, so it
// closes the quotes, is written escaped and opens them again: it's becomes 'it'\''s'. An empty
// text gives '' and so still counts as one argument.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The block cells of two images agree.
::testing::AssertionResult SameBlocks(const core::ParamImage& a, const core::ParamImage& b) {
  // Cells outside the blocks are skipped, so a test that cares about one has to compare it by
  // itself. The first cell that differs ends the comparison and is the one named in the failure.
  for (int cell = 0; cell < core::CellCount; ++cell)
    if (core::IsBlockCell(cell) && a[cell] != b[cell])
      return ::testing::AssertionFailure() << "cell " << cell << ": " << a[cell] << " vs " << b[cell];
  return ::testing::AssertionSuccess();
}

// GoogleTest builds a new fixture object for each test, so each has its own scratch folder and can
// reuse names such as room.dat. The simulators are locals of the test bodies and are gone before
// the folder's object is destroyed.
class CtlTool : public ::testing::Test {
 protected:
  // Runs ds521-ctl with `arguments` (already quoted), `prefix` in front of it (another user).
  CtlRun Ctl(const std::string& arguments, const std::string& prefix = "") {
    // Each call writes the same two files again, so the texts are copied into the CtlRun, and two
    // calls must not overlap. A tool that has to run beside the test goes through Running, which
    // is given an output file of its own.
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    // A run that hangs fails the test (exit 124) instead of hanging it.
    const std::string command = prefix + "timeout 60 " + Quoted(DS521_CTL_PATH) + " " + arguments + " >" +
                                Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
    // The shell makes the redirections before it starts the prefix, so the two files are opened
    // with the test's own rights even when the tool runs as another user.
    const int status = std::system(command.c_str());
    CtlRun run;
    // std::system returns a wait status and not the exit code: an exit with 3 has to be unpacked
    // by WEXITSTATUS, which means something only if WIFEXITED holds.
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing_support::ReadAll(out);
    run.err = testing_support::ReadAll(err);
    return run;
  }
  // The blank at the end lets calls be joined, On(a) + On(b) + "get LOCK", which is how the tests
  // with several processors name their ports.
  static std::string On(const e2e::SimProcess& sim) { return "--port " + Quoted(sim.DevicePath()) + " "; }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  // The frames the simulator received that are neither link commands nor blocks: the edits.
  static std::vector<Bytes> EditsReceived(const std::vector<e2e::LoggedFrame>& log) {
    // The order of arrival is kept, so a comparison with the result checks the sequence of the
    // edits as well as their content.
    std::vector<Bytes> edits;
    for (const e2e::LoggedFrame& f : log) {
      // The length is tested before any byte is read, so bytes 2 and 3 exist below. It is also
      // what drops the blocks, whose frames have another size.
      if (f.kind != "rx" || f.bytes.size() != core::CommandFrameSize) continue;
      // The address is sent high byte first: 03 1F gives 3 * 256 + 31 = 799, which is 0x031F.
      const int address = f.bytes[2] * 256 + f.bytes[3];
      if (address != core::ConnectAddress && address != core::FlowAddress) edits.push_back(f.bytes);
    }
    return edits;
  }

  // The simulator's log once it holds a frame received that `last` accepts: it logs what it
  // has read, a little after the tool is gone.
  static std::vector<e2e::LoggedFrame> LogUntil(const e2e::SimProcess& sim, const Bytes& last) {
    // Running out of time is no failure here. The log is returned as it stands, so the caller has
    // to check that the frame is in it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<e2e::LoggedFrame> log = sim.Log();
    while (std::chrono::steady_clock::now() < deadline &&
           std::none_of(log.begin(), log.end(), [&](const e2e::LoggedFrame& f) { return f.kind == "rx" && f.bytes == last; })) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // The whole log is fetched again each time, and the loop looks for the frame anywhere in it,
      // not just at its end.
      log = sim.Log();
    }
    return log;
  }

  // What the simulator holds once it has stopped and saved its memory.
  static core::ParamImage Memory(e2e::SimProcess& sim, const std::string& stateFile) {
    // The simulator is stopped for good, so logs and further runs of the tool have to come before
    // this call. The path has to be the one the simulator was given with --state.
    EXPECT_EQ(sim.Stop(), 0);
    // The image starts from the factory settings and is then overwritten from the file. The check
    // on the load tells a file that could not be read from a processor that really holds factory
    // values.
    core::ParamImage memory = sim::FactorySettings();
    EXPECT_EQ(sim::LoadStateFile(stateFile, memory), "");
    return memory;
  }

  // Members are initialised in the order they are declared: dir asks scratch for its path, so
  // scratch has to stand first.
  testing_support::ScratchFolder scratch{"ds521-ctl "};
  fs::path dir = scratch.Path();
};

TEST_F(CtlTool, PullSavesTheProcessorsSettingsAndDiffThenFindsNoDifference) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();

  // The name is given without an extension and the tool adds .dat, as the next check on its output
  // shows.
  const CtlRun pull = Ctl(On(sim) + "pull " + Quoted(File("room")));
  ASSERT_EQ(pull.exit, 0) << pull.err;
  EXPECT_EQ(pull.out, File("room.dat") + ": 21 blocks read from " + sim.DevicePath() + "\n");
  core::ParamImage saved;
  ASSERT_TRUE(core::ReadPresetFile(File("room.dat"), saved).ok());
  EXPECT_TRUE(SameBlocks(saved, sim::FactorySettings()));

  // Exit 0 with nothing printed means no difference. Together with the comparison above it shows
  // that the file and the processor agree both by the test's reading and by the tool's.
  const CtlRun same = Ctl(On(sim) + "diff " + Quoted(File("room.dat")));
  EXPECT_EQ(same.exit, 0) << same.err;
  EXPECT_EQ(same.out, "");

  // One cell of a mode that is not shown, and one system cell, changed in the file.
  core::ParamImage changed = saved;
  changed[core::CellIndex(core::EffectGroup, 6, 31)] = 25;  // ECHO-A Delay in EFF3
  // The value is turned round instead of set to a fixed one, so the cell differs from the
  // processor's whatever the factory setting is.
  changed[core::CellIndex(core::SystemGroup, 0, 5)] = saved[5] ? 0 : 1;  // MUTE
  ASSERT_TRUE(core::SavePresetFile(File("changed.dat"), changed).ok);
  // Exit 1 stands for differences found, apart from the codes from 2 upwards that the failures
  // give, so a script can tell the two cases from each other.
  const CtlRun differ = Ctl(On(sim) + "--json diff " + Quoted(File("changed.dat")));
  EXPECT_EQ(differ.exit, 1) << differ.err;
  const QJsonArray lines = QJsonDocument::fromJson(QByteArray::fromStdString(differ.out))["differences"].toArray();
  // This has to stop the test when it fails, because the lines are then read by their index. MUTE
  // comes first although its cell was changed last.
  ASSERT_EQ(lines.size(), 2) << differ.out;
  EXPECT_EQ(lines[0]["name"].toString(), "MUTE");
  EXPECT_EQ(lines[1]["name"].toString(), "ECHO-A Delay");
  EXPECT_EQ(lines[1]["mode"].toString(), "EFF3");
  EXPECT_EQ(lines[1]["file"].toString(), "205ms");
}

TEST_F(CtlTool, SetSendsTheFramesSendParamMakesIntoTheCurrentMode) {
  const std::string state = File("state.txt");
  core::ParamImage start = sim::FactorySettings();
  // Starting in mode index 4 gives the later checks something to tell apart: an edit written into
  // the first mode would land in another cell than one written into the current mode.
  start[core::CellIndex(core::SystemGroup, 0, 23)] = 4;  // music mode "Music 5"
  ASSERT_EQ(sim::SaveStateFile(state, start), "");
  e2e::SimProcess sim({"--state", state});
  ASSERT_TRUE(sim.Started()) << sim.Error();

  // Each operand names its parameter in another way: the full name, the Chinese name, a name with
  // its channel in front, and the address. The channel is needed for Comp Ratio, since music and
  // mic both have one.
  const CtlRun set = Ctl(On(sim) + "set 'L/R out, Bass=+2.0dB' 面板锁=ON 'mic:Comp Ratio=35%' 0x031F=159ms");
  ASSERT_EQ(set.exit, 0) << set.err;
  // The answer is in the tool's own spelling and not in the user's: the Chinese name comes back as
  // LOCK, 35% as 35.0% and the address as ECHO-A Delay.
  EXPECT_EQ(set.out, "L/R out, Bass=+2.0dB\nLOCK=ON\nmic:Comp Ratio=35.0%\nECHO-A Delay=159ms\n");

  // The frames the editors' SendParam writes for the same values while on-line.
  testing_support::FakeSerialPort port;
  // The expected frames are made by the core's own Params writing to a fake port, so the test
  // holds no copy of their layout that would have to follow a change of the protocol.
  ASSERT_TRUE(port.OpenPort());
  core::ManualTimer probe;
  core::ParamImage image;
  core::Link link(image, port, probe);
  core::Params params(image, link);
  // The state is set by hand because no connection is made over the fake port, and the frames
  // wanted are those of a link that is on-line.
  link.LinkState = core::LinkOnline;
  // These are the stored values of the texts above. +2.0dB is 140, twenty steps of 0.1 dB above
  // the 120 that stands for 0 dB; ON is 1, 35% is 35 and 159ms is 12. The low byte of an address
  // is the offset in the block: 0x0125 gives 0x25 = 37, the offset checked in the memory below.
  for (const auto& [address, value] : std::vector<std::pair<std::uint16_t, int>>{{0x0125, 140}, {0x0004, 1}, {0x0231, 35}, {0x031F, 12}})
    params.SendParam(address, value);
  // The processor last hears the closing notice.
  const Bytes closing{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1};
  // The closing notice is awaited because it comes after the edits: once it is logged, the frames
  // before it are logged too. The log is also taken before Memory stops the simulator.
  const std::vector<e2e::LoggedFrame> log = LogUntil(sim, closing);
  EXPECT_EQ(EditsReceived(log), port.written);
  // Calling back() on an empty vector is undefined, so an empty log has to end the test here.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().bytes, closing);

  const core::ParamImage memory = Memory(sim, state);
  EXPECT_EQ(memory[core::CellIndex(core::MusicGroup, 4, 37)], 140);
  // The first music mode must keep its value, which shows that the edit went into the current mode
  // alone and not into mode 0 as well.
  EXPECT_EQ(memory[core::CellIndex(core::MusicGroup, 0, 37)], start[core::CellIndex(core::MusicGroup, 0, 37)]);
  EXPECT_EQ(memory[core::CellIndex(core::SystemGroup, 0, 4)], 1);
}

TEST_F(CtlTool, PushLeavesTheProcessorHoldingTheFile) {
  const std::string state = File("state.txt");
  e2e::SimProcess sim({"--state", state});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  core::ParamImage room = sim::FactorySettings();
  // HighestMode is the last index and not a count, hence the <= in the inner loop. The values stay
  // within 0 to 25: group 1, mode 4 gives (7 + 4) % 26 = 11.
  for (int g = 0; g < core::GroupCount; ++g)
    for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m)
      room[core::CellIndex(g, m, 31)] = (g * 7 + m) % 26;  // a different value in every block
  ASSERT_TRUE(core::SavePresetFile(File("room.dat"), room).ok);

  const CtlRun push = Ctl(On(sim) + "--json push " + Quoted(File("room.dat")));
  ASSERT_EQ(push.exit, 0) << push.err;
  const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(push.out)).object();
  // Only the blocks whose cells differ from the processor's are written.
  const auto differing = core::ChangedBlocks(core::CellDiff::Between(sim::FactorySettings(), room));
  // The lower bound keeps the test from passing on a push that had next to nothing to write.
  ASSERT_GT(differing.size(), 15u);
  EXPECT_EQ(result["blocks"].toInt(), static_cast<int>(differing.size()));
  EXPECT_EQ(result["file"].toString().toStdString(), File("room.dat"));
  // The answer in JSON is just the tool's word for it, so the memory is read as well, after the
  // stop that makes the simulator save it.
  EXPECT_TRUE(SameBlocks(Memory(sim, state), room));
}

TEST_F(CtlTool, CopyAndTheEqualiserExchangeReachTheProcessor) {
  const std::string state = File("state.txt");
  e2e::SimProcess sim({"--state", state});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const core::ParamImage factory = sim::FactorySettings();

  // Modes count from 1 on the command line and from 0 in the image: music:2 and music:4 are mode
  // indexes 1 and 3 of group 1 in the checks below.
  const CtlRun copy = Ctl(On(sim) + "copy music:2 music:4");
  ASSERT_EQ(copy.exit, 0) << copy.err;
  EXPECT_EQ(copy.out, "Music 2 copied onto Music 4\n");
  // Filter 2 asks for 12.5 Hz, which is moved to 20 Hz and reported. That makes a finding, so the
  // import below needs --yes to be applied at all.
  testing_support::WriteAll(dir / "rew.txt",
                            "Filter Settings file\r\nFilter 1: ON PK Fc 63 Hz Gain -4.5 dB Q 2.5\r\n"
                            "Filter 2: ON PK Fc 12.5 Hz Gain 1.0 dB Q 1.0\r\n");
  const CtlRun import = Ctl(On(sim) + "--yes eq-import " + Quoted(File("rew.txt")) + " music:4/eq");
  ASSERT_EQ(import.exit, 0) << import.err;
  // The change is told on standard error even though the run succeeds with exit 0.
  EXPECT_NE(import.err.find("band 2: frequency 12.5 Hz → 20Hz"), std::string::npos) << import.err;
  // The export takes the mode first and then the file, the other way round from the import. It has
  // to run before Memory stops the simulator.
  const CtlRun exported = Ctl(On(sim) + "eq-export music:4 " + Quoted(File("out.txt")));
  ASSERT_EQ(exported.exit, 0) << exported.err;
  // Copying onto itself again changes nothing, and says so.
  const CtlRun again = Ctl(On(sim) + "copy music:4/eq music:4/eq");
  EXPECT_EQ(again.exit, 7);

  const core::ParamImage memory = Memory(sim, state);
  // Music 4 is Music 2 of the factory, with the two filters in bands 1 and 2 and the other
  // bands at 0 dB.
  std::map<int, std::int32_t> expected;
  // The map goes from an offset in the mode's block to the value expected there. It is filled with
  // the copied mode first, then overwritten where the import acts, so the later lines must stay in
  // this order.
  for (int o = 0; o < core::ModeBlockSize; ++o) expected[o] = factory[core::CellIndex(1, 1, o)];
  // Each band has three cells in a row, with its gain in the first, so band index b has its gain
  // at 3 * b. This loop covers bands 3 to 10, at offsets 6 to 27, and 120 is 0 dB.
  for (int b = 2; b < 10; ++b) expected[3 * b] = 120;
  // Gain, Q and frequency follow each other: -4.5 dB is 120 - 45 = 75, Q 2.5 is 25, and 63 Hz is
  // 63. Band 2 has 130, 10 and 20, where 20 is the frequency after it was moved.
  for (const auto& [o, v] : std::map<int, std::int32_t>{{0, 75}, {1, 25}, {2, 63}, {54, 0}, {3, 130}, {4, 10}, {5, 20}, {55, 0}})
    expected[o] = v;
  // Every offset of the block is compared, so a cell the import should have left as copied is
  // caught too.
  for (const auto& [o, v] : expected) EXPECT_EQ(memory[core::CellIndex(1, 3, o)], v) << "Music 4 offset " << o;
  std::string text;
  // 1 << 16 limits the read to 65536 bytes.
  ASSERT_TRUE(core::ReadBoundedFile(File("out.txt"), 1 << 16, text).ok());
  // Planning an import of the exported text into the mode it came from must find nothing to
  // change, which shows that the export loses nothing the import can read.
  EXPECT_TRUE(core::PlanEqImport(memory, 1, 3, text).diff.empty()) << text;
  EXPECT_EQ(text.substr(0, text.find('\n')), "# Music 4 · Music-PEQ");
}

TEST_F(CtlTool, ReportWritesEveryModeAsAPage) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const CtlRun run = Ctl(On(sim) + "report " + Quoted(File("venue.pdf")));
  ASSERT_EQ(run.exit, 0) << run.err;
  const std::string info = "pdfinfo " + Quoted(File("venue.pdf")) + " > " + Quoted(File("info.txt"));
  // pdfinfo, and pdftotext below, have to be installed on the machine. Without them the shell
  // returns a code other than 0 and the test fails here.
  ASSERT_EQ(std::system(info.c_str()), 0);
  // The blanks belong to the column layout pdfinfo prints, so the text has to match to the
  // character.
  EXPECT_NE(testing_support::ReadAll(dir / "info.txt").find("Pages:           21"), std::string::npos);
  // -f and -l are the first and the last page, so the text holds page 9 alone, and a name found in
  // it cannot come from another page.
  const std::string text = "pdftotext -f 9 -l 9 " + Quoted(File("venue.pdf")) + " " + Quoted(File("page.txt"));
  ASSERT_EQ(std::system(text.c_str()), 0);
  const std::string page = testing_support::ReadAll(dir / "page.txt");
  EXPECT_NE(page.find("MIC 2"), std::string::npos) << page;  // page 9: system, six music modes, MIC 1, MIC 2
  EXPECT_NE(page.find("Mic-EQ"), std::string::npos) << page;
}

TEST_F(CtlTool, GetPrintsTheCurrentModesValuesAsShown) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const core::ParamImage memory = sim::FactorySettings();
  // The current music mode is itself a cell of the system group. It is read from the factory
  // image, so the test stays right when the factory starts in another mode.
  const int musicMode = memory[core::CellIndex(core::SystemGroup, 0, 23)];
  const CtlRun get = Ctl(On(sim) + "--json get 'L/R out, Bass' 'Mus Mode' 0x0004");
  ASSERT_EQ(get.exit, 0) << get.err;
  const QJsonArray values = QJsonDocument::fromJson(QByteArray::fromStdString(get.out))["values"].toArray();
  ASSERT_EQ(values.size(), 3) << get.out;
  const std::int32_t bass = memory[core::CellIndex(core::MusicGroup, musicMode, 37)];
  // JSON carries the value twice: as the number the cell stores and as the text shown to a user.
  EXPECT_EQ(values[0]["stored"].toInt(), bass);
  EXPECT_EQ(values[0]["value"].toString().toStdString(), core::Level(bass));
  EXPECT_EQ(values[0]["mode"].toString().toStdString(), core::MusicModeNames[static_cast<std::size_t>(musicMode)]);
  EXPECT_EQ(values[1]["value"].toString().toStdString(), core::MusicModeNames[static_cast<std::size_t>(musicMode)]);
  EXPECT_EQ(values[2]["name"].toString(), "LOCK");
  // isNull is false for a key that is absent, which Qt calls undefined. So the tool has to write
  // "mode": null for a system parameter and may not leave the key out.
  EXPECT_TRUE(values[2]["mode"].isNull());
}

TEST_F(CtlTool, EachFailureHasItsExitCodeAndReason) {
  // The work is divided: sim must hear nothing at all, while reading serves the one case that
  // reads the processor before it fails, and silent the one that times out.
  e2e::SimProcess sim, reading;
  e2e::SimProcess silent({"--silent-after-blocks", "3"});
  for (const e2e::SimProcess* p : {&sim, &reading, &silent}) ASSERT_TRUE(p->Started()) << p->Error();
  std::vector<std::string> damaged = core::BuildPresetLines(sim::FactorySettings());
  // One line taken from the middle of a good preset makes a file of the right kind that is still
  // refused.
  damaged.erase(damaged.begin() + 100);
  ASSERT_TRUE(core::WritePresetFile(File("damaged.dat"), damaged).ok);
  testing_support::WriteAll(dir / "other.dat", "this is no preset\r\n");
  // The two filters give one finding of each sort: 15.0 dB is above the limit of 12 and is moved,
  // and the LS filter is left out.
  testing_support::WriteAll(dir / "rew.txt", "Filter 1: ON PK Fc 100 Hz Gain 15.0 dB Q 1.0\nFilter 2: ON LS Fc 80 Hz Gain 3.0 dB\n");

  // The name in what goes into the trace, so a failure in the loop says which case it belongs to.
  struct Case {
    const char* what;
    std::string arguments;
    int exit;
    std::string reason;  // found in standard error
  };
  // The wrong command and the incomplete copy are given without a port: usage is judged before any
  // device is needed. A case that makes its processor hear something must not use sim, or the
  // check of its log below fails.
  const std::vector<Case> cases{
      {"no device", "--port " + Quoted(File("no-such-port")) + " get LOCK", 3, File("no-such-port") + ": does not exist"},
      {"timed out", On(silent) + "pull " + Quoted(File("x.dat")), 5, "Connect Error!"},
      {"refused file: damaged", On(sim) + "push " + Quoted(File("damaged.dat")), 6, File("damaged.dat") + ": "},
      {"refused file: another kind", On(sim) + "diff " + Quoted(File("other.dat")), 6, File("other.dat") + ": "},
      {"refused file: not written", On(reading) + "pull " + Quoted(File("missing/x.dat")), 6, "预设保存失败："},
      {"bad name", On(sim) + "get 'Volume 11'", 7, "no parameter is called \"Volume 11\""},
      {"ambiguous name", On(sim) + "get 'Comp Ratio'", 7, "could be music:Comp Ratio, mic:Comp Ratio"},
      {"bad value", On(sim) + "set LOCK=maybe", 7, "\"maybe\" is no value of LOCK (OFF, ON)"},
      {"out of range", On(sim) + "set 'L/R out, Bass=+12.5dB'", 7, "(-12.0dB .. +12.0dB)"},
      {"usage", "frobnicate", 2, "unknown command \"frobnicate\""},
      {"copy usage", "copy music:2", 2, "copy takes two MODEs: FROM TO"},
      {"copy to another channel", On(sim) + "copy music:2 mic:2", 7, "a mode is copied onto a mode of its own channel"},
      {"no such mode", On(sim) + "copy music:9 music:2", 7, "the music channel has modes 1 to 6"},
      // Both findings are told and nothing is applied without --yes.
      {"eq-import kept and left out", On(sim) + "eq-import " + Quoted(File("rew.txt")) + " music:2", 7,
       "band 1: gain 15 dB → +12.0dB (-12.0 to +12.0 dB in 0.1 dB steps)\n  line 2: LS filters are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CtlRun run = Ctl(c.arguments);
    EXPECT_EQ(run.exit, c.exit) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // Without --json a failure leaves standard output empty, so a script that reads it gets no
    // half of an answer.
    EXPECT_EQ(run.out, "");
  }
  // The pull that timed out had already received blocks, yet it must leave no file behind.
  EXPECT_FALSE(fs::exists(dir / "x.dat"));
  // Names, values and files are refused before the processor hears anything.
  for (const e2e::LoggedFrame& f : sim.Log()) EXPECT_NE(f.kind, "rx") << "a refusal talked to the processor";

  // With --json the failure is an object on standard output, and its exit field repeats the exit
  // code of the process.
  const CtlRun json = Ctl("--json --port " + Quoted(File("no-such-port")) + " get LOCK");
  const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))["error"].toObject();
  EXPECT_EQ(error["exit"].toInt(), 3) << json.out;
  EXPECT_EQ(error["kind"].toString(), "no-device");
  EXPECT_NE(error["reason"].toString().toStdString().find("does not exist"), std::string::npos);
}

TEST_F(CtlTool, APortNobodyMayOpenIsAPermissionFailure) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Root opens any device: the run then goes as "nobody", whom the terminal does not admit.
  std::string prefix;
  // Permission bits do not hold root back, so taking them away would prove nothing there. For an
  // ordinary user they are enough, even on a device of their own.
  if (::geteuid() == 0)
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  else
    fs::permissions(sim.DevicePath(), fs::perms::none);
  const CtlRun run = Ctl(On(sim) + "get LOCK", prefix);
  // 126 and 127 are what the shell and timeout return for a program that cannot be run or is not
  // found. They say nothing about the port, so the test is skipped before the code is judged.
  if (run.exit == 126 || run.exit == 127) GTEST_SKIP() << "cannot run the tool as another user: " << run.err;
  EXPECT_EQ(run.exit, 4) << run.err;
  EXPECT_NE(run.err.find("permission denied"), std::string::npos) << run.err;
}

// --- several processors ----------------------------------------------------------------------

// A preset unlike the factory's in every block (`seed` makes another).
core::ParamImage RoomPreset(int seed) {
  // The seed is added before the remainder is taken, so two presets differ at offset 31 of every
  // block unless their seeds are a multiple of 26 apart. Group 1, mode 2 holds 9 with seed 0 and
  // 19 with seed 10.
  core::ParamImage room = sim::FactorySettings();
  for (int g = 0; g < core::GroupCount; ++g)
    for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m)
      room[core::CellIndex(g, m, 31)] = (g * 7 + m + seed) % 26;
  return room;
}

TEST_F(CtlTool, PushToFourProcessorsLeavesEachHoldingTheFile) {
  std::vector<std::unique_ptr<e2e::SimProcess>> sims;
  std::string ports;
  for (int i = 0; i < 4; ++i) {
    // Each starts from other settings, so that each has its own blocks to be written.
    const std::string state = File("state" + std::to_string(i) + ".txt");
    // The seeds 10 to 13 differ from one another and from the 0 of the pushed file, so no
    // processor holds the file already. The state file has to exist before its simulator starts.
    ASSERT_EQ(sim::SaveStateFile(state, RoomPreset(10 + i)), "");
    sims.push_back(std::make_unique<e2e::SimProcess>(std::vector<std::string>{"--state", state}));
    ASSERT_TRUE(sims.back()->Started()) << sims.back()->Error();
    ports += On(*sims.back());
  }
  const core::ParamImage room = RoomPreset(0);
  ASSERT_TRUE(core::SavePresetFile(File("room.dat"), room).ok);

  const CtlRun push = Ctl(ports + "--json push " + Quoted(File("room.dat")));
  ASSERT_EQ(push.exit, 0) << push.err;
  EXPECT_EQ(push.err, "");
  // With several ports the answer is an array with one object for each port, where a single port
  // gives the object alone. The objects stand in --port order, which lets index i be matched with
  // simulator i.
  const QJsonArray results = QJsonDocument::fromJson(QByteArray::fromStdString(push.out)).array();
  ASSERT_EQ(results.size(), 4) << push.out;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject result = results[i].toObject();
    EXPECT_EQ(result["port"].toString().toStdString(), sims[static_cast<std::size_t>(i)]->DevicePath());
    EXPECT_EQ(result["exit"].toInt(), 0);
    EXPECT_EQ(result["file"].toString().toStdString(), File("room.dat"));
    const core::ParamImage before = RoomPreset(10 + i);
    EXPECT_EQ(result["blocks"].toInt(), static_cast<int>(core::ChangedBlocks(core::CellDiff::Between(before, room)).size()));
    // The memory is compared for each processor by itself, because a push that reached one of them
    // twice and another not at all could still look right in a sum.
    EXPECT_TRUE(SameBlocks(Memory(*sims[static_cast<std::size_t>(i)], File("state" + std::to_string(i) + ".txt")), room));
  }
}

TEST_F(CtlTool, PullFromTwoProcessorsWritesAFileForEach) {
  std::vector<std::unique_ptr<e2e::SimProcess>> sims;
  for (int i = 0; i < 2; ++i) {
    const std::string state = File("state" + std::to_string(i) + ".txt");
    ASSERT_EQ(sim::SaveStateFile(state, RoomPreset(i)), "");
    sims.push_back(std::make_unique<e2e::SimProcess>(std::vector<std::string>{"--state", state}));
    ASSERT_TRUE(sims.back()->Started()) << sims.back()->Error();
  }
  const e2e::SimProcess &first = *sims[0], &second = *sims[1];
  // One name is given for two ports. The tool puts the port's place in the list before the
  // extension, counting from 1, so index 0 writes room-1.dat.
  const CtlRun pull = Ctl(On(first) + On(second) + "pull " + Quoted(File("room")));
  ASSERT_EQ(pull.exit, 0) << pull.err;
  // In --port order, each line after its port's name.
  EXPECT_EQ(pull.out, first.DevicePath() + ": " + File("room-1.dat") + ": 21 blocks read from " + first.DevicePath() + "\n" +
                          second.DevicePath() + ": " + File("room-2.dat") + ": 21 blocks read from " + second.DevicePath() + "\n");
  for (int i = 0; i < 2; ++i) {
    core::ParamImage saved;
    ASSERT_TRUE(core::ReadPresetFile(File("room-" + std::to_string(i + 1) + ".dat"), saved).ok());
    EXPECT_TRUE(SameBlocks(saved, RoomPreset(i))) << "room-" << i + 1;
  }
  // The name without a number must not appear, as the two runs would then have written the same
  // file.
  EXPECT_FALSE(fs::exists(dir / "room.dat"));

  // The ports are now named the other way round, so the output can be seen to follow the command
  // line.
  const CtlRun get = Ctl(On(second) + On(first) + "get 'ECHO-A Delay'");
  ASSERT_EQ(get.exit, 0) << get.err;
  const core::ParamImage none = RoomPreset(0), one = RoomPreset(1);
  // The presets differ at offset 31 of each block and nowhere else, so the current effect mode, at
  // offset 25, is the same in both and may be read from either.
  const int effectMode = none[core::CellIndex(core::SystemGroup, 0, 25)];
  const auto delay = [&](const core::ParamImage& image) {
    return core::ShownValue(*core::FindParam(0x031F), image[core::CellIndex(core::EffectGroup, effectMode, 31)]);
  };
  // If the two delays were shown alike, swapped lines would go unnoticed, so this has to hold
  // before the output is compared.
  ASSERT_NE(delay(none), delay(one));
  EXPECT_EQ(get.out, second.DevicePath() + ": ECHO-A Delay=" + delay(one) + "\n" + first.DevicePath() +
                         ": ECHO-A Delay=" + delay(none) + "\n");
}

TEST_F(CtlTool, OnePortFailingGivesItsCodeWhileTheOthersSucceed) {
  const std::string stateA = File("a.txt"), stateB = File("b.txt");
  e2e::SimProcess a({"--state", stateA}), b({"--state", stateB});
  e2e::SimProcess silent({"--silent-after-blocks", "3"});
  for (const e2e::SimProcess* p : {&a, &b, &silent}) ASSERT_TRUE(p->Started()) << p->Error();
  const std::string missing = File("no-such-port");

  // The missing port stands between the two good ones, so the test also shows that a failure does
  // not stop the ports named after it.
  const CtlRun set = Ctl(On(a) + "--port " + Quoted(missing) + " " + On(b) + "set LOCK=ON");
  EXPECT_EQ(set.exit, 3) << set.err;
  EXPECT_EQ(set.out, a.DevicePath() + ": LOCK=ON\n" + b.DevicePath() + ": LOCK=ON\n");
  EXPECT_NE(set.err.find("ds521-ctl: " + missing + ": "), std::string::npos) << set.err;
  EXPECT_NE(set.err.find(missing + ": does not exist"), std::string::npos) << set.err;
  // Standard error may name the port that failed but not one that worked.
  EXPECT_EQ(set.err.find(a.DevicePath()), std::string::npos) << set.err;

  // The first failure in --port order gives the code, not the first in time: the missing port
  // fails at once, the silent processor only once its transfer has timed out.
  const CtlRun json = Ctl(On(silent) + "--port " + Quoted(missing) + " " + On(a) + "--json get LOCK");
  // 5 belongs to the silent processor, named first. The missing port's 3 would be here if the
  // failures were ranked by time.
  EXPECT_EQ(json.exit, 5) << json.err;
  const QJsonArray results = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
  ASSERT_EQ(results.size(), 3) << json.out;
  EXPECT_EQ(results[0]["error"]["kind"].toString(), "timed-out");
  EXPECT_EQ(results[0]["exit"].toInt(), 5);
  EXPECT_EQ(results[1]["port"].toString().toStdString(), missing);
  EXPECT_EQ(results[1]["error"]["kind"].toString(), "no-device");
  EXPECT_EQ(results[1]["exit"].toInt(), 3);
  EXPECT_EQ(results[2]["exit"].toInt(), 0);
  // LOCK is still ON from the set above: the simulator keeps its settings from one run of the tool
  // to the next.
  EXPECT_EQ(results[2]["values"][0]["value"].toString(), "ON");
  EXPECT_FALSE(results[2].toObject().contains("error"));
  EXPECT_NE(json.err.find("ds521-ctl: " + silent.DevicePath() + ": Connect Error!"), std::string::npos) << json.err;

  // Each processor's own memory is read, since the printed lines show just what the tool claims to
  // have set.
  for (auto& [sim, state] : std::vector<std::pair<e2e::SimProcess*, std::string>>{{&a, stateA}, {&b, stateB}})
    EXPECT_EQ(Memory(*sim, state)[core::CellIndex(core::SystemGroup, 0, 4)], 1);
}

// ds521-ctl running beside the test, its standard output in a file, until it ends or is told to.
class Running {
 public:
  Running(const std::vector<std::string>& arguments, const fs::path& out) : out_(out) {
    // The strings live in args while argv holds pointers into them, so args must not grow after
    // argv is filled.
    std::vector<std::string> args{DS521_CTL_PATH};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // execv finds the end of the list by a null pointer.
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // This runs in the child alone, so the test's own standard output stays as it is. execv
      // returns only when it fails, and _exit then leaves without running the exit handlers or
      // flushing the buffers copied from the test process.
      std::freopen(out.c_str(), "w", stdout);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Running() {
    // A tool still running when a test ends early is killed and waited for, so that it neither
    // keeps the port nor stays as a zombie. Once Wait has stored an exit code nothing is sent,
    // since the number may by then belong to another process.
    if (pid_ > 0 && exit_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Waits (20 s at most) until the output holds `text`.
  bool WaitForOutput(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The search covers the whole output since the start, so a text that was printed earlier is
    // found at once. The tool has to flush its lines for this to work, as its output goes to a
    // file.
    while (testing_support::ReadAll(out_).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // Its exit code once it has ended (waits 20 s at most), -1 when it did not end.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // With WNOHANG waitpid returns 0 while the tool is still running, so the loop can watch the
    // time. After the time limit exit_ is still -1, and the destructor ends the process.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_;
  }
  std::string Output() const { return testing_support::ReadAll(out_); }

 private:
  fs::path out_;
  pid_t pid_ = -1;
  int exit_ = -1;
};

TEST_F(CtlTool, WatchStaysOnlineUntilToldOrUntilTheProcessorGoes) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  {
    // The inner block ends this run's object before the second watch opens the same device.
    Running watch({"--port", sim.DevicePath(), "watch"}, dir / "watch.txt");
    // The signal is sent only after the tool is on-line. Sent too early, it could end the process
    // before its own handling is in place, and Wait would then return -1.
    ASSERT_TRUE(watch.WaitForOutput("on-line on " + sim.DevicePath() + "\n")) << watch.Output();
    watch.Signal(SIGTERM);
    // Being told to stop is the ordinary end of watch and gives 0. A get that is interrupted gives
    // 8, because its command was not done.
    EXPECT_EQ(watch.Wait(), 0);
    // rfind with position 0 can match at the start alone, so this asks whether the output begins
    // with that line.
    EXPECT_EQ(watch.Output().rfind("checking ports\n", 0), 0u) << watch.Output();
    EXPECT_NE(watch.Output().find("reading 21/21\n"), std::string::npos) << watch.Output();
    const std::vector<e2e::LoggedFrame> log = LogUntil(sim, {0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1});
    EXPECT_EQ(log.back().bytes, (Bytes{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1})) << "the closing notice";
  }
  Running watch({"--port", sim.DevicePath(), "--json", "watch"}, dir / "watch.json");
  ASSERT_TRUE(watch.WaitForOutput("\"event\":\"online\"")) << watch.Output();
  sim.Stop();  // the processor's line goes away
  // 8 sets the lost line apart from the 0 of a watch that was told to stop.
  EXPECT_EQ(watch.Wait(), 8);
  EXPECT_NE(watch.Output().find("\"kind\":\"lost\""), std::string::npos) << watch.Output();
}

TEST_F(CtlTool, CtrlCOnSeveralPortsEndsTheRunOnEachAndEachSaysSo) {
  // Both fall silent in their download: neither run ends by itself for two seconds.
  e2e::SimProcess first({"--silent-after-blocks", "3"}), second({"--silent-after-blocks", "3"});
  for (const e2e::SimProcess* p : {&first, &second}) ASSERT_TRUE(p->Started()) << p->Error();
  Running get({"--port", first.DevicePath(), "--port", second.DevicePath(), "--json", "get", "LOCK"}, dir / "get.json");
  // Any frame received shows that the run has opened its port and begun to talk, so the signal
  // comes in the middle of the work and not before it.
  const auto heard = [](const e2e::SimProcess& sim) {
    const std::vector<e2e::LoggedFrame> log = sim.Log();
    return std::any_of(log.begin(), log.end(), [](const e2e::LoggedFrame& f) { return f.kind == "rx"; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(heard(first) && heard(second)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above also ends when its time is up, so what it waited for is checked once more.
  ASSERT_TRUE(heard(first) && heard(second));
  // One signal goes to the one process, and both ports have to answer for it in the array below.
  get.Signal(SIGINT);
  EXPECT_EQ(get.Wait(), 8);
  const QJsonArray results = QJsonDocument::fromJson(QByteArray::fromStdString(get.Output())).array();
  ASSERT_EQ(results.size(), 2) << get.Output();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i]["exit"].toInt(), 8) << i;
    EXPECT_EQ(results[i]["error"]["reason"].toString(), "stopped before the command was done") << i;
  }
}

// ser2net in front of the simulator's pseudo-terminal, as a serial device server would be.
struct ServedSim {
  // The server is given the device path of the simulator, so sim has to be declared before it.
  // Destruction runs the other way, and the server goes before the terminal it serves.
  explicit ServedSim(bool rfc2217, std::vector<std::string> simOptions = {})
      : sim(std::move(simOptions)), server(sim.DevicePath(), {rfc2217, true}) {}
  ::testing::AssertionResult Ready() const {
    // The simulator is asked first: without its device the server cannot work either, and its
    // message would hide the cause.
    if (!sim.Started()) return ::testing::AssertionFailure() << sim.Error();
    if (!server.Started()) return ::testing::AssertionFailure() << server.Error();
    return ::testing::AssertionSuccess();
  }
  e2e::SimProcess sim;
  e2e::Ser2netProcess server;
};

// 0xFF is the byte to look for because telnet, which RFC 2217 builds on, uses it to start a
// command and has to send it doubled as data. A frame that holds it shows whether both ends do so.
bool HasFrameWithFF(const std::vector<e2e::LoggedFrame>& log, const char* kind) {
  return std::any_of(log.begin(), log.end(), [&](const e2e::LoggedFrame& f) {
    return f.kind == kind && std::find(f.bytes.begin(), f.bytes.end(), 0xFF) != f.bytes.end();
  });
}

TEST_F(CtlTool, ThroughSer2netRawTcpAndRfc2217PullAndPushWithFramesHoldingFF) {
  for (const bool rfc2217 : {false, true}) {
    SCOPED_TRACE(rfc2217 ? "rfc2217" : "raw TCP");
    // Each way of connecting has its own state file. With a shared one the second simulator would
    // start with the room already in it, and the push would have nothing to write.
    const std::string state = File(rfc2217 ? "rfc.txt" : "raw.txt");
    ServedSim served(rfc2217, {"--state", state});
    ASSERT_TRUE(served.Ready());
    const std::string name = served.server.PortName();

    // Every block holds 0xFF bytes: values 255 (00 FF) and 511 (01 FF); written first, then
    // read back.
    core::ParamImage room = sim::FactorySettings();
    for (int g = 0; g < core::GroupCount; ++g)
      for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m) {
        room[core::CellIndex(g, m, 30)] = 255;
        room[core::CellIndex(g, m, 31)] = 511;
      }
    ASSERT_TRUE(core::SavePresetFile(File("room.dat"), room).ok);
    const CtlRun push = Ctl("--port " + Quoted(name) + " push " + Quoted(File("room.dat")));
    ASSERT_EQ(push.exit, 0) << push.err << served.server.Output();

    const CtlRun pull = Ctl("--port " + Quoted(name) + " pull " + Quoted(File("pulled.dat")));
    ASSERT_EQ(pull.exit, 0) << pull.err << served.server.Output();
    EXPECT_EQ(pull.out, File("pulled.dat") + ": 21 blocks read from " + name + "\n");
    core::ParamImage saved;
    ASSERT_TRUE(core::ReadPresetFile(File("pulled.dat"), saved).ok());
    EXPECT_TRUE(SameBlocks(saved, room));

    // The log is taken before Memory stops the simulator. Seen from the processor, tx frames
    // belong to the pull and rx frames to the push, so 0xFF is shown to have passed in both
    // directions.
    const std::vector<e2e::LoggedFrame> log = served.sim.Log();
    EXPECT_TRUE(HasFrameWithFF(log, "tx")) << "no frame from the processor held 0xFF";
    EXPECT_TRUE(HasFrameWithFF(log, "rx")) << "no frame to the processor held 0xFF";
    // A byte doubled or swallowed on the way would leave remains that fit no frame, even if the
    // transfer got through in the end.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const e2e::LoggedFrame& f) { return f.kind == "rx-junk"; }))
        << "bytes that made no frame reached the processor";
    EXPECT_TRUE(SameBlocks(Memory(served.sim, state), room));
  }
}

TEST_F(CtlTool, OverRfc2217TheBaudChosenIsTheDevicesAndAStoppedServerIsToldAtOnce) {
  // Two rates are tried, so a device that merely stayed at one fixed rate cannot pass both rounds.
  for (const char* baud : {"19200", "115200"}) {
    SCOPED_TRACE(baud);
    ServedSim served(true);
    ASSERT_TRUE(served.Ready());
    const std::string name = served.server.PortName();
    Running watch({"--port", name, "--baud", baud, "--json", "watch"}, dir / (std::string(baud) + ".json"));
    ASSERT_TRUE(watch.WaitForOutput("\"event\":\"online\"")) << watch.Output() << served.server.Output();
    // The rate is read at the device behind the server, where it can differ from what the tool was
    // told. It has to be read before the server is stopped.
    EXPECT_EQ(e2e::Ser2netProcess::DeviceBaud(served.sim.DevicePath()), std::stoi(baud));
    served.server.Stop();
    // Told by the closed connection, not by the presence probe 40 s later.
    EXPECT_EQ(watch.Wait(), 8) << watch.Output() << served.server.Output();
    EXPECT_NE(watch.Output().find("\"kind\":\"lost\""), std::string::npos) << watch.Output();
    // The port's name is followed by the text Qt has for a connection closed by the other side,
    // which is what tells this cause from a silent line.
    EXPECT_NE(watch.Output().find(name + ": The remote host closed the connection"), std::string::npos)
        << watch.Output();
  }
}

TEST_F(CtlTool, HelpAndTheLibrariesItNeeds) {
  const CtlRun help = Ctl("--help");
  EXPECT_EQ(help.exit, 0);
  for (const char* command : {"pull FILE", "push FILE", "get NAME", "set NAME=VALUE", "diff FILE", "watch", "copy FROM TO",
                              "eq-import FILE MODE", "eq-export MODE FILE", "report FILE.pdf"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  // No window library: the tool runs where no display is.
  const std::string ldd = "ldd " + Quoted(DS521_CTL_PATH) + " > " + Quoted(File("ldd.txt"));
  // ldd lists the libraries the program is linked with, including those that come in through
  // others.
  ASSERT_EQ(std::system(ldd.c_str()), 0);
  const std::string libraries = testing_support::ReadAll(dir / "ldd.txt");
  // Finding the Core library shows that the list was really read. Without this the two checks
  // below would also pass on an empty file.
  EXPECT_NE(libraries.find("libQt6Core"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt6Gui"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt6Widgets"), std::string::npos) << libraries;
}

}  // namespace
