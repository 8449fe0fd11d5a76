// The commands of the system window: its preset buttons (the presenter's save and load), copies
// between modes, the equaliser's filter text, and the report.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QStringList>

#include "Report.h"
#include "core/Bilingual.h"
#include "core/CellDiff.h"
#include "core/EqExchange.h"
#include "core/PresetDiff.h"
#include "core/SafeFile.h"
#include "core/session/Session.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#include "ui/windows/SessionPresenter.h"
#include "ui/windows/SystemWindow.h"

namespace ui {

namespace {
const QString PresetCaption = QStringLiteral("information");
using Text = core::Bilingual<QString>;
const Text SameValues{QStringLiteral("：两者的值已相同，没有任何改变。"),
                      QStringLiteral(": the two hold the same values already; nothing changed.")};
const Text CopyCaption{QStringLiteral("复制模式"), QStringLiteral("Copy mode")};
const core::Bilingual<QStringList> CopyChannels{{"音乐", "话筒", "效果"}, {"Music", "Microphone", "Effect"}};
const core::Bilingual<QStringList> CopyParts{{"整个模式", "仅均衡器"}, {"the whole mode", "the equaliser only"}};
const Text CopyChannelLabel{QStringLiteral("通道(&C)"), QStringLiteral("&Channel")};
const Text CopyFromLabel{QStringLiteral("从(&F)"), QStringLiteral("&From")};
const Text CopyToLabel{QStringLiteral("到(&T)"), QStringLiteral("&To")};
const Text CopyPartLabel{QStringLiteral("复制(&O)"), QStringLiteral("&Copy")};
const Text NoFilterFits{QStringLiteral("%1 中没有可用于 %2 的峰值滤波器。"),
                        QStringLiteral("No peaking filter in %1 can go into %2.")};
const Text ImportQuestion{QStringLiteral("导入到 %1？以下内容无法照原样采用："),
                          QStringLiteral("Import into %1? Not everything can be taken as it stands:")};
const Text ApplyTheRest{QStringLiteral("\n是否采用其余内容？"), QStringLiteral("\nApply the rest?")};
const Text SameFilters{QStringLiteral(" 已是这些滤波器，没有任何改变。"),
                       QStringLiteral(" holds these filters already; nothing changed.")};
const Text ReportWritten{QStringLiteral("报告已保存在"), QStringLiteral("Report written to ")};

std::filesystem::path ToPath(const QString& path) { return core::PathFromUtf8(path.toUtf8().toStdString()); }
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString PresetPathWithExtension(const QString& path) {
  // The session's rule, which its save applies.
  const std::string chosen = path.toUtf8().toStdString();
  return Q(core::PresetPathWithDat(chosen));
}

void SystemWindow::ShowPresetMessage(const QString& text) {
  program_.dialogs().Message(this, text, PresetCaption, MessageKind::Information);
}

void SystemWindow::SavePreset() { program_.presenter()->SavePreset(this); }

void SystemWindow::LoadPreset() { PresetAborted = !program_.presenter()->LoadPreset(this); }

void SystemWindow::LoadPresetFile(const QString& path) { PresetAborted = !program_.presenter()->LoadPresetFile(path); }

// --- copies between modes ----------------------------------------------------------------------

namespace {
struct StepName {
  QString english;
  QString chinese;
};
// One step worked out here: the session writes, keeps, shows and sends it.
void ApplyStep(Program& program, const StepName& name, const core::CellDiff& diff) {
  program.session()->ApplyStep({name.english.toStdString(), name.chinese.toStdString()}, diff);
}
}  // namespace

bool SystemWindow::CopyMode(const core::ModePart& from, const core::ModePart& to) {
  const bool en = program_.EnglishMode();
  const QString what = Q(core::ModePartName(from, en)) + QStringLiteral(" → ") + Q(core::ModePartName(to, en));
  if (const std::string refusal = core::CopyRefusal(from, to); !refusal.empty()) {
    const Text reason{QStringLiteral("：只能复制到同一通道的另一个模式"), QStringLiteral(": ") + Q(refusal)};
    program_.dialogs().Message(this, what + reason.In(en),
                             PresetCaption, MessageKind::Information);
    return false;
  }
  const core::CellDiff diff = core::CopyDiff(program_.session()->image(), from, to);
  if (diff.empty()) {
    program_.dialogs().Message(this, what + SameValues.In(en),
                             PresetCaption, MessageKind::Information);
    return false;
  }
  const QString english = Q(core::ModePartName(from, true) + " → " + core::ModePartName(to, true));
  const QString chinese = Q(core::ModePartName(from, false) + " → " + core::ModePartName(to, false));
  ApplyStep(program_, {QStringLiteral("copy ") + english, QStringLiteral("复制 ") + chinese}, diff);
  return true;
}

void SystemWindow::ShowCopyDialog() {
  const bool en = program_.EnglishMode();
  QDialog dialog(this);
  dialog.setObjectName("ModeCopyDialog");
  dialog.setWindowTitle(CopyCaption.In(en));
  auto* form = new QFormLayout(&dialog);
  const auto combo = [&](const char* name) {
    auto* box = new QComboBox(&dialog);
    box->setObjectName(name);
    return box;
  };
  QComboBox* channel = combo("CopyChannel");
  QComboBox* from = combo("CopyFrom");
  QComboBox* to = combo("CopyTo");
  QComboBox* part = combo("CopyPart");
  channel->addItems(CopyChannels.In(en));
  part->addItems(CopyParts.In(en));
  const auto fillModes = [=, this](int index) {
    const int group = index + 1;
    for (QComboBox* box : {from, to}) {
      box->clear();
      for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(group)]; ++m)
        box->addItem(Q(core::PlaceName(group, m, true)).remove(QStringLiteral("Effect ")));
    }
    // From the shown mode to the next one, as a start.
    const int current = program_.session()->CurrentMode()[static_cast<std::size_t>(group)];
    from->setCurrentIndex(current);
    to->setCurrentIndex((current + 1) % from->count());
  };
  fillModes(std::clamp(program_.parameterWindow() ? program_.parameterWindow()->ShownEqualiser() : 0, 0, 2));
  channel->setCurrentIndex(std::clamp(program_.parameterWindow() ? program_.parameterWindow()->ShownEqualiser() : 0, 0, 2));
  connect(channel, &QComboBox::currentIndexChanged, &dialog, fillModes);
  form->addRow(CopyChannelLabel.In(en), channel);
  form->addRow(CopyFromLabel.In(en), from);
  form->addRow(CopyToLabel.In(en), to);
  form->addRow(CopyPartLabel.In(en), part);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  const int group = channel->currentIndex() + 1;
  const bool eqOnly = part->currentIndex() == 1;
  CopyMode({group, from->currentIndex(), eqOnly}, {group, to->currentIndex(), eqOnly});
}

// --- equaliser filter text ---------------------------------------------------------------------

namespace {
const QString FilterFilter = QStringLiteral("*.txt (*.txt);;* (*)");

// The equaliser the chart shows and its channel's current mode.
std::pair<int, int> ShownEqualiser(const Program& program) {
  const int eq = std::clamp(program.parameterWindow() ? program.parameterWindow()->ShownEqualiser() : 0, 0, 2);
  return {eq + 1, program.session()->CurrentMode()[static_cast<std::size_t>(eq + 1)]};
}
}  // namespace

void SystemWindow::ImportEq() {
  const QString path = program_.dialogs().OpenFileName(this, FilterFilter);
  if (path.isEmpty()) return;
  const auto [group, mode] = ShownEqualiser(program_);
  ImportEqFile(path, group, mode);
}

void SystemWindow::ExportEq() {
  const QString path = program_.dialogs().SaveFileName(this, FilterFilter);
  if (path.isEmpty()) return;
  const auto [group, mode] = ShownEqualiser(program_);
  ExportEqFile(path, group, mode);
}

bool SystemWindow::ImportEqFile(const QString& path, int group, int mode) {
  const bool en = program_.EnglishMode();
  std::string text;
  if (const core::FileOutcome read = core::ReadBoundedFile(ToPath(path), 1 << 20, text); !read.ok()) {
    program_.dialogs().Message(this, path + QStringLiteral("\n") + Q(read.error), PresetCaption, MessageKind::Error);
    return false;
  }
  const core::EqImportPlan plan = core::PlanEqImport(program_.session()->image(), group, mode, text);
  const core::ModePart part{plan.group, plan.mode, true};
  const QString where = Q(core::ModePartName(part, en));
  if (plan.filtersUsed == 0) {
    program_.dialogs().Message(this,
                             NoFilterFits.In(en).arg(QFileInfo(path).fileName(), where),
                             PresetCaption, MessageKind::Information);
    return false;
  }
  if (plan.NeedsConfirmation()) {
    // Every value kept and every line left out is told before anything is applied.
    QString question = ImportQuestion.In(en).arg(where);
    for (const std::string& r : plan.Reports(en)) question += QStringLiteral("\n  ") + Q(r);
    question += ApplyTheRest.In(en);
    if (!program_.dialogs().AskYesNo(this, question, PresetCaption)) return false;
  }
  if (plan.diff.empty()) {
    program_.dialogs().Message(this, where + SameFilters.In(en),
                             PresetCaption, MessageKind::Information);
    return false;
  }
  const QString name = QFileInfo(path).fileName();
  ApplyStep(program_,
            {QStringLiteral("equaliser '%1' into %2").arg(name, Q(core::ModePartName(part, true))),
             QStringLiteral("均衡器导入 %1").arg(Q(core::ModePartName(part, false)))},
            plan.diff);
  return true;
}

bool SystemWindow::ExportEqFile(const QString& path, int group, int mode) {
  const core::FileOutcome written =
      core::ReplaceFile(ToPath(path), core::ExportEqText(program_.session()->image(), group, mode));
  if (!written.ok()) {
    program_.dialogs().Message(this, path + QStringLiteral("\n") + Q(written.error), PresetCaption, MessageKind::Error);
    return false;
  }
  return true;
}

// --- the report --------------------------------------------------------------------------------

void SystemWindow::WriteReport() {
  QString path = program_.dialogs().SaveFileName(this, QStringLiteral("*.pdf (*.pdf)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
  report::ReportOptions options;
  options.english = program_.EnglishMode();
  const QString error = report::WriteReport(program_.session()->image(), path, options);
  if (!error.isEmpty()) {
    program_.dialogs().Message(this, error, PresetCaption, MessageKind::Error);
    return;
  }
  ShowPresetMessage(ReportWritten.In(program_.EnglishMode()) + path);
}

}  // namespace ui
