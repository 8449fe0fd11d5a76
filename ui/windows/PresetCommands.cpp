// The preset commands of the system window: saving the image and importing a file.
#include <QFileInfo>
#include <QStringList>

#include "core/CellDiff.h"
#include "core/Preset.h"
#include "ui/windows/EditHistory.h"
#include "ui/windows/Program.h"
#include "ui/windows/SystemWindow.h"

namespace ui {

namespace {
const QString PresetFilter = QStringLiteral("*.dat (*.dat)");
const QString PresetCaption = QStringLiteral("information");

std::filesystem::path ToPath(const QString& path) { return core::PathFromUtf8(path.toUtf8().toStdString()); }
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString LinesText(const std::vector<std::string>& lines) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& l : lines) list << Q(l);
  return list.join(QLatin1Char('\n'));
}
}  // namespace

QString PresetPathWithExtension(const QString& path) {
  const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot <= separator) return path + QStringLiteral(".dat");
  if (path.mid(dot) == QStringLiteral(".dat")) return path;
  return path.left(dot) + QStringLiteral(".dat");
}

void SystemWindow::ShowPresetMessage(const QString& text) {
  program_.dialogs.Message(this, text, PresetCaption, MessageKind::Information);
}

void SystemWindow::SavePreset() {
  // The lines are built before the dialog, so they hold the image as it was when asked.
  const std::vector<std::string> lines = core::BuildPresetLines(program_.image);
  presetLines->setPlainText(LinesText(lines));

  const QString chosen = program_.dialogs.SaveFileName(this, PresetFilter);
  if (chosen.isEmpty()) return;
  const QString path = PresetPathWithExtension(chosen);
  // core's writer, not QSaveFile: QSaveFile replaces a read-only file when run as root, drops
  // the owner and splits hard links; the tool and the program save the same way.
  const core::PresetWriteResult written = core::WritePresetFile(ToPath(path), lines);
  if (!written.ok) {
    // The old file, if any, is still there: the new one replaces it only once complete.
    program_.dialogs.Message(this, QStringLiteral("预设保存失败：") + path + QStringLiteral("\n") + Q(written.message),
                             PresetCaption, MessageKind::Error);
    return;
  }
  ShowPresetMessage(QStringLiteral("预设成功保存在") + path);
}

bool SystemWindow::ReadPresetIntoImage() {
  presetLines->clear();
  const QString path = program_.dialogs.OpenFileName(this, PresetFilter);
  chosenPresetPath_ = path;
  if (path.isEmpty()) return false;

  // Read and checked whole before anything is asked; a refusal says so in the user's words,
  // with the reader's own finding behind "Show Details".
  core::DecodedPreset decoded;
  core::PresetReadResult read = core::DecodePresetFile(ToPath(path), decoded);
  if (read.status == core::PresetStatus::IoError) {
    program_.dialogs.Message(this, path + QStringLiteral("\n") + Q(read.message), PresetCaption, MessageKind::Error);
    return false;
  }
  std::vector<core::PresetEntry> entries;
  if (read.ok()) {
    QStringList shown;
    for (const auto& l : decoded.lines) shown << Q(l);
    presetLines->setPlainText(shown.join(QLatin1Char('\n')));
    read = core::CheckPresetHeader(decoded.lines);
    if (read.ok()) read = core::ParsePresetData(decoded.lines, entries);
  }
  const QString detail = Q(read.message);
  switch (read.status) {
    case core::PresetStatus::Ok:
    case core::PresetStatus::IoError: break;
    case core::PresetStatus::WrongFormat:
      program_.dialogs.MessageWithDetail(this, QStringLiteral(" 文件格式错误"), PresetCaption, MessageKind::Information,
                                         detail);
      return false;
    case core::PresetStatus::Damaged:
      program_.ShowBilingualMessage(QStringLiteral("数据文件损坏!"), QStringLiteral("Data file is corrupted!"),
                                    program_.EnglishMode, detail);
      return false;
    case core::PresetStatus::ParseError: {
      const QString name = QFileInfo(path).fileName();
      program_.dialogs.MessageWithDetail(
          this,
          program_.EnglishMode ? QStringLiteral("“%1” is not a preset of this processor, or is damaged").arg(name)
                               : QStringLiteral("“%1”不是本处理器的预设，或已损坏").arg(name),
          PresetCaption, MessageKind::Error, detail);
      return false;
    }
  }
  if (!program_.dialogs.AskYesNo(this, QStringLiteral("是否下载这个文件：") + path, PresetCaption)) return false;
  core::StorePresetEntries(entries, program_.image);
  return true;
}

void SystemWindow::LoadPreset() {
  const core::ParamImage before = program_.image;
  PresetAborted = !ReadPresetIntoImage();
  if (PresetAborted) return;
  // One step, so that undo puts the room's settings back.
  const QString name = QFileInfo(chosenPresetPath_).fileName();
  program_.editHistory->PushDone({QStringLiteral("preset '%1'").arg(name), QStringLiteral("预设“%1”").arg(name)},
                                 core::CellDiff::Between(before, program_.image));
  if (program_.params.SendsEdits()) {
    program_.editHistory->StartUpload(UnsentKind::CutPreset, name, core::LinkControl::AllBlocks());
  } else {
    program_.params.RefreshView(0);
  }
}

}  // namespace ui
