// Faults outside the wire, end to end: a port another program holds, port names that are no
// serial device (a FIFO, a folder, a plain file, nothing at all) listed with their reasons,
// preset files that are cut short, garbled, point outside the image, are a FIFO or 100 MB, with
// saves that fail, and a demo processor's state file it cannot read or write. The program
// refuses each, says so, sends nothing and keeps the window thread free.
#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "../core/ScratchFolder.h"
#include "../ui/ProgramInternals.h"
#include "FaultHarness.h"
#include "app/DemoProcessor.h"
#include "core/Preset.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using namespace e2e;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// --- Ports ----------------------------------------------------------------------------------

TEST(FaultPorts, PortHeldByAnotherProgramIsListedWithItsReasonAndRefusedByConnect) {
  SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ui::QtSerialPort holder;  // opens the device as another program would, with the same exclusive lock
  holder.SetCommName(sim.LinkPath());
  ASSERT_TRUE(holder.OpenPort().ok);

  ProgramOnPort pc({sim.LinkPath()});
  Heartbeat beat;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pc.dialogs.script.messages.empty(); }, 10000));
  ui::Program& p = *pc.program;
  const QString held = QString::fromStdString(sim.LinkPath());
  EXPECT_EQ(pc.Messages(), QStringList{"Not Find Device!\n\n" + held + ": 被其他程序占用"});
  EXPECT_EQ(pc.dialogs.script.messages[0].title, "Error");
  ASSERT_EQ(p.PortBox()->count(), 1) << "the held port stays listed";
  EXPECT_EQ(p.PortBox()->itemText(0), held);
  EXPECT_TRUE(pc.Caption().endsWith("[Off-line]"));
  EXPECT_EQ(Inside(p).link().LinkState, core::LinkOffline);
  EXPECT_FALSE(Inside(p).portCheckTimer().IsActive());
  EXPECT_FALSE(p.mainFrame()->IsShown(core::ChildWindow::Link));
  EXPECT_FALSE(pc.comm.IsOpen());

  // Connecting to it on the system page: off-line, with the reason.
  pc.ConnectTo(sim.LinkPath());
  ASSERT_EQ(pc.Messages().size(), 2);
  EXPECT_EQ(pc.Messages()[1], "无法打开 " + held + "：被其他程序占用");
  EXPECT_NE(Inside(p).linkControl()->LastOpenFailure.find("in use"), std::string::npos)
      << Inside(p).linkControl()->LastOpenFailure;
  EXPECT_TRUE(pc.Caption().endsWith("[Off-line]"));
  EXPECT_FALSE(Inside(p).downloadTimer().IsActive());
  EXPECT_TRUE(p.mainFrame()->IsShown(core::ChildWindow::Parameter)) << "the settings stay in view off-line";
  QTest::qWait(200);
  EXPECT_TRUE(sim.Log().empty()) << "nothing reached the processor";
  ExpectResponsive(beat, "port held by another program");

  // Once the other program lets go, the same button reaches the processor.
  holder.ClosePort();
  p.parameterWindow()->ConnectButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Caption().endsWith("[On-line]"); }, 30000));
  EXPECT_EQ(pc.Messages().size(), 3);
  EXPECT_EQ(pc.Messages().back(), "Connection is successful!");
}

TEST(FaultPorts, PortNamesThatAreNoSerialDeviceNeverHoldTheWindowThread) {
  std::string folder = (std::filesystem::temp_directory_path() / "ds521-ports-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string fifo = folder + "/fifo", dir = folder + "/folder", file = folder + "/file",
                    missing = folder + "/missing";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it for reading alone would wait for a writer
  std::filesystem::create_directory(dir);
  WriteBytes(file, "not a device");
  const std::vector<std::string> names = {fifo, dir, file, missing};

  ProgramOnPort pc(names);
  Heartbeat beat;
  ui::Program& p = *pc.program;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pc.dialogs.script.messages.empty(); }, 10000));
  // Each named port stays in the list and says why it cannot be used, there and in the message.
  const QString reasons[] = {QStringLiteral("不是串口"), QStringLiteral("不是串口"), QStringLiteral("不是串口"),
                             QStringLiteral("端口不存在")};
  QString told = "Not Find Device!\n";
  ASSERT_EQ(p.PortBox()->count(), 4);
  for (int i = 0; i < 4; ++i) {
    const QString name = QString::fromStdString(names[static_cast<std::size_t>(i)]);
    told += "\n" + name + ": " + reasons[i];
    EXPECT_EQ(p.PortBox()->itemText(i), name);
    EXPECT_EQ(p.PortBox()->itemData(i, Qt::ToolTipRole).toString(), name + ": " + reasons[i]);
  }
  EXPECT_EQ(pc.Messages(), QStringList{told});

  for (const std::string& name : names) {
    QElapsedTimer took;
    took.start();
    pc.ConnectTo(name);
    std::printf("connect to %s: %lld ms, %s\n", name.c_str(), static_cast<long long>(took.elapsed()),
                Inside(p).linkControl()->LastOpenFailure.c_str());
    EXPECT_LT(took.elapsed(), LongestAllowedHoldMs) << name;
    EXPECT_NE(Inside(p).linkControl()->LastOpenFailure, "") << name;
    EXPECT_FALSE(pc.comm.IsOpen()) << name;
    EXPECT_EQ(pc.Messages().size(), 2) << name << ": a failed open is told with its reason";
    EXPECT_TRUE(pc.Messages().back().startsWith(QString::fromStdString("无法打开 " + name + "："))) << name;
    pc.dialogs.script.messages.pop_back();
    EXPECT_TRUE(pc.Caption().endsWith("[Off-line]")) << name;
    EXPECT_FALSE(Inside(p).downloadTimer().IsActive()) << name;
  }
  QTest::qWait(100);
  ExpectResponsive(beat, "FIFO, folder, plain file and missing device as ports");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(ReadBytes(file), "not a device") << "nothing written into a port that failed to open";
  EXPECT_TRUE(Inside(p).image() == pc.startImage);
  std::filesystem::remove_all(folder);
}

// --- Preset files -----------------------------------------------------------------------

// Lines of a file without their CR LF.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}
std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  return bytes;
}

TEST(FaultFiles, BadPresetFilesAreRefusedOnlineWithNothingSentAndFailedSavesKeepTheOldFile) {
  Session s({});
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline());
  testing_support::ScriptedDialogs& dialogs = s.pc->dialogs.script;
  ui::SystemWindow& systemWindow = *s.P().systemWindow();
  const QString folder = QString::fromStdString(s.sim.Folder());

  // The program saves its image: the file every later failure must leave alone.
  const QString good = folder + QStringLiteral("/现场 preset.dat");
  dialogs.files = {good};
  systemWindow.SavePreset();
  ASSERT_EQ(dialogs.MessageTexts().back(), QStringLiteral("预设成功保存在") + good);
  const std::string goodPath = good.toStdString();
  const std::string goodBytes = ReadBytes(goodPath);
  const std::vector<std::string> lines = FileLines(goodBytes);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(core::PresetLineCount));

  struct BadFile {
    const char* what;
    std::string bytes;
    QString message;  // the whole text, or for a reading error what it must name
    bool fifo = false;              // a FIFO instead of a file with these bytes
    std::uintmax_t sparseSize = 0;  // the file grown to this size without writing it
  };
  std::vector<std::string> shorter(lines.begin(), lines.end() - 10);
  std::vector<std::string> garbled = lines;
  garbled[500][5] = 'G';
  const QString garbledPair = QString::fromStdString("\"" + garbled[500].substr(4, 2) + "\"");
  std::vector<std::string> outside = lines;
  outside[700] = core::EncodePresetLine(std::to_string(core::PresetAddressLimit ^ 700) + " " + std::to_string(700 ^ 5));
  std::vector<std::string> cut(lines.begin(), lines.begin() + 900);
  cut.push_back(lines[900].substr(0, 2));  // one byte of a line: a number without its blank
  std::string cutBytes = Joined(cut);
  cutBytes.resize(cutBytes.size() - 2);  // and no line end: the file stops there
  const std::vector<BadFile> files = {
      {"truncated", Joined(shorter), QStringLiteral("数据文件损坏!")},
      {"cut inside a line", cutBytes, QStringLiteral("has no number after a blank")},
      {"bad character", Joined(garbled), garbledPair + QStringLiteral(" is not a hexadecimal number")},
      {"address outside the image", Joined(outside), QStringLiteral("数据文件损坏!")},
      {"a FIFO", "", QStringLiteral("FIFO"), true},
      {"100 MB", "", QStringLiteral("104857600 bytes"), false, 100u << 20},
  };
  const core::ParamImage before = Inside(s.P()).image();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const BadFile& bad = files[i];
    const QString path = folder + QStringLiteral("/bad %1.dat").arg(i);
    if (bad.fifo) {
      ASSERT_EQ(::mkfifo(path.toStdString().c_str(), 0644), 0);
    } else {
      WriteBytes(path.toStdString(), bad.bytes);
      if (bad.sparseSize) std::filesystem::resize_file(path.toStdString(), bad.sparseSize);
    }
    const std::size_t shown = dialogs.messages.size(), asked = dialogs.questions.size();
    dialogs.files = {path};
    dialogs.answers = {true};
    systemWindow.LoadPreset();
    EXPECT_TRUE(systemWindow.PresetAborted) << bad.what;
    ASSERT_EQ(dialogs.messages.size(), shown + 1) << bad.what;
    const QString text = dialogs.messages.back().text;
    if (bad.message.startsWith(QStringLiteral("数据"))) {
      EXPECT_EQ(text, bad.message) << bad.what;
      EXPECT_EQ(dialogs.messages.back().title, "Audio Effect") << bad.what;
    } else if (bad.fifo || bad.sparseSize) {  // not read at all
      EXPECT_TRUE(text.startsWith(path + "\n")) << bad.what << ": " << text.toStdString();
      EXPECT_TRUE(text.contains(bad.message)) << bad.what << ": " << text.toStdString();
    } else {  // no preset: said in plain words, the reader's finding on request
      EXPECT_EQ(text, QStringLiteral("“bad %1.dat”不是本处理器的预设，或已损坏").arg(i)) << bad.what;
      EXPECT_TRUE(dialogs.messages.back().detail.contains(bad.message)) << bad.what;
    }
    EXPECT_EQ(dialogs.questions.size(), asked) << bad.what << ": refused before the question";
    EXPECT_TRUE(Inside(s.P()).image() == before) << bad.what << ": image touched";
    EXPECT_FALSE(Inside(s.P()).uploadTimer().IsActive()) << bad.what;
    EXPECT_FALSE(s.P().mainFrame()->IsShown(core::ChildWindow::Link)) << bad.what;
    EXPECT_EQ(Inside(s.P()).link().LinkState, core::LinkOnline) << bad.what;
  }
  QTest::qWait(400);
  // The processor heard only the download's exchange and presence probes: no block, no value.
  const auto log = s.sim.Log();
  for (const LoggedFrame& f : log) {
    if (f.kind != "rx") continue;
    EXPECT_TRUE(f.bytes == Frame(core::ConnectAddress, 1) || f.bytes == Acknowledgement ||
                f.bytes == Frame(core::FlowAddress, 3))
        << "frame of " << f.bytes.size() << " bytes sent";
  }

  // Saves that cannot succeed: into a folder that does not exist, onto a folder, onto a file made
  // read-only (refused as root too).
  const QString missingFolder = folder + QStringLiteral("/no such folder/p.dat");
  const QString ontoFolder = folder + QStringLiteral("/a folder.dat");
  const QString readOnly = folder + QStringLiteral("/read-only.dat");
  ASSERT_TRUE(std::filesystem::create_directory(ontoFolder.toStdString()));
  WriteBytes(readOnly.toStdString(), "kept");
  ASSERT_EQ(::chmod(readOnly.toStdString().c_str(), 0444), 0);
  Inside(s.P()).image()[core::CellIndex(core::MusicGroup, 0, 0)] += 1;  // what a save now writes differs
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(folder.toStdString()), {});
  for (const QString& target : {missingFolder, ontoFolder, readOnly}) {
    const std::size_t shown = dialogs.messages.size();
    dialogs.files = {target};
    systemWindow.SavePreset();
    ASSERT_EQ(dialogs.messages.size(), shown + 1) << target.toStdString();
    EXPECT_TRUE(dialogs.messages.back().text.startsWith(QStringLiteral("预设保存失败："))) << target.toStdString();
    EXPECT_EQ(dialogs.messages.back().kind, ui::MessageKind::Error);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.toStdString()), {}), filesBefore)
      << "no file left behind";
  EXPECT_TRUE(std::filesystem::is_directory(ontoFolder.toStdString()));
  EXPECT_TRUE(std::filesystem::is_empty(ontoFolder.toStdString()));
  EXPECT_EQ(ReadBytes(readOnly.toStdString()), "kept");
  EXPECT_TRUE(dialogs.messages.back().text.contains("Permission denied")) << dialogs.messages.back().text.toStdString();
  EXPECT_EQ(ReadBytes(goodPath), goodBytes) << "the saved preset is as it was";
  core::ParamImage reread;
  ASSERT_TRUE(core::ReadPresetFile(core::PathFromUtf8(goodPath), reread).ok());
  ExpectSameBlocks(reread, before, "the saved preset read back");
  Inside(s.P()).image()[core::CellIndex(core::MusicGroup, 0, 0)] -= 1;
  s.ExpectOnlyProcessorValues();
  ExpectResponsive(s.beat, "bad preset files and failed saves");
}

// --- The demo processor's state file -------------------------------------------------------

// The program with --demo's processor: a state file it cannot read is kept until the user says
// it may be replaced, and one it cannot write is told, in the language shown.
TEST(FaultFiles, TheDemoProcessorAsksBeforeReplacingAStateFileItCannotReadAndTellsWhenItCannotWrite) {
  const std::string bad = [] {
    std::string text = sim::FormatState(sim::FactorySettings());
    text.replace(text.find(" 0 0 ") + 5, 1, "x");  // one token of block 0 that is no number
    return text;
  }();
  const std::string good = sim::FormatState(sim::FactorySettings());
  const struct {
    const char* what;
    const std::string& state;
    bool readOnly, english;
    bool answer;  // to the question whether the file may be replaced
  } cases[] = {
      {"one bad token, replaced", bad, false, false, true},
      {"one bad token, kept", bad, false, false, false},
      {"one bad token, in English, kept", bad, false, true, false},
      {"read-only, in English", good, true, true, false},
  };
  constexpr std::uint16_t Attack = 0x0120;  // a music compressor value, in the current mode
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchFolder scratch("aec-demo-state-" + std::to_string(::getpid()) + "-");
    const std::string state = (scratch.Path() / "demo-processor.state").string();
    WriteBytes(state, c.state);
    if (c.readOnly) ASSERT_EQ(::chmod(state.c_str(), 0444), 0);
    const QString languageFolder = QString::fromStdString((scratch.Path() / "bin").string());
    QDir().mkpath(languageFolder);
    if (c.english) WriteBytes((scratch.Path() / "bin" / "mod.dat").string(), "E\r\n");

    std::optional<app::DemoProcessor> demo;
    demo.emplace();
    ASSERT_EQ(demo->Start(QString::fromStdString(state)), "");
    ui::QtSerialPort comm;
    PausingDialogs dialogs;
    dialogs.script.answers = {c.answer};
    ui::ProgramOptions options;
    options.firstPorts = {demo->Device()};
    options.transientPorts = {demo->Device()};
    options.languageFolder = languageFolder;
    ui::Program program(comm, dialogs, options);
    program.mainFrame()->show();
    ASSERT_EQ(program.EnglishMode(), c.english);
    demo->Attach(program);

    if (&c.state == &bad) {
      ASSERT_EQ(dialogs.script.questions.size(), 1u);
      const QString question = dialogs.script.questions[0].text;
      EXPECT_TRUE(question.startsWith(c.english ? QStringLiteral("The demo processor's remembered settings cannot be read:")
                                                : QStringLiteral("无法读取演示处理器保存的设置：")))
          << question.toStdString();
      EXPECT_TRUE(question.contains(QString::fromStdString(state) + ": line 2: \"x\" is no whole number"))
          << question.toStdString();
    } else {
      EXPECT_TRUE(dialogs.script.questions.empty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.mainFrame()->windowTitle().endsWith("[On-line]"); }, 30000));
    EXPECT_EQ(Inside(program).image().Cell(core::MusicGroup, 1, 32),
              sim::FactorySettings().Cell(core::MusicGroup, 1, 32))
        << "the processor started with the factory settings";

    // An edit, and a new download that shows it reached the processor.
    const std::int32_t edited = Inside(program).image().Cell(core::MusicGroup, 1, 32) + 7;
    Inside(program).params().SendParam(Attack, edited);
    Inside(program).linkControl()->ConnectAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.mainFrame()->windowTitle().endsWith("[On-line]"); }, 30000));
    ASSERT_EQ(Inside(program).image().Cell(core::MusicGroup, 1, 32), edited);

    if (c.readOnly) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.script.notices.empty(); }, 10000)) << "the failed write is told";
      const QString told = dialogs.script.notices[0].text;
      EXPECT_TRUE(told.startsWith("The demo processor cannot store its settings:\n" + QString::fromStdString(state)))
          << told.toStdString();
      EXPECT_TRUE(told.contains("Permission denied")) << told.toStdString();
    }
    if (c.answer) {  // replaced at once, and the edit follows
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            core::ParamImage saved;
            return sim::LoadStateFile(state, saved).empty() && saved.Cell(core::MusicGroup, 1, 32) == edited;
          },
          10000));
    }
    program.mainFrame()->hide();
    demo.reset();  // its last write, if any, happens here
    if (!c.answer) EXPECT_EQ(ReadBytes(state), c.state) << "the state file is as it was";
    EXPECT_EQ(dialogs.script.notices.size(), c.readOnly ? 1u : 0u);
  }
}

}  // namespace
