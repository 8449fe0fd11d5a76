// The language switch: captions and hints exchanged on the translatable controls, the few
// texts set explicitly, and the remembered choice in "mod.dat".
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "core/Bilingual.h"
#include "core/LanguageFile.h"
#include "core/Preset.h"
#include "ui/platform/BackgroundWrite.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#ifdef AEC_HAVE_WEB_PANEL
#include "ui/windows/RemotePanel.h"
#endif
#include "ui/windows/Program.h"
#include "ui/windows/SessionPresenter.h"
#include "ui/windows/SystemWindow.h"

namespace ui {

namespace {

const core::Bilingual<QString> Title{QStringLiteral("数字音频效果控制器"), QStringLiteral("Audio Effect Controller")};

bool HasHint(const QObject* o) { return o->property("hint").isValid(); }

void SwapTitle(QGroupBox* box) {
  const QString hint = box->property("hint").toString();
  box->setProperty("hint", box->title());
  if (auto* titled = qobject_cast<HintGroupBox*>(box)) titled->SetTitleRepaintingTitle(hint);  // not its controls
  else box->setTitle(hint);
}
void SwapText(QLabel* label) {
  const QString hint = label->property("hint").toString();
  label->setProperty("hint", label->text());
  label->setText(hint);  // the layout gave it room for both texts
}
void SwapText(QAbstractButton* button) {
  const QString hint = button->property("hint").toString();
  button->setProperty("hint", button->text());
  button->setText(hint);
}
void SwapTabs(QTabWidget* tabs) {
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget* page = tabs->widget(i);
    const QString hint = page->property("hint").toString();
    page->setProperty("hint", tabs->tabText(i));
    tabs->tabBar()->setTabText(i, hint);  // QTabWidget::setTabText lays out and repaints all its pages
  }
}

bool IsPackButtonWithText(const QObject* o) {
  const QString name = o->objectName();
  return name == "RzButton11" || name == "RzButton12" || name == "RzButton13" || name == "RzButton14";
}

}  // namespace

void SwapCaptionsAndHints(QWidget* window) {
  const bool parameterWindow = qobject_cast<ParameterWindow*>(window) != nullptr;
  auto* frame = qobject_cast<MainFrame*>(window);
  // The frame's own controls are its menu; the child windows inside it are swapped on their own.
  QObject* root = frame ? static_cast<QObject*>(frame->menuBar()) : window;
  for (QObject* o : root->findChildren<QObject*>()) {
    if (!HasHint(o)) continue;
    if (auto* label = qobject_cast<QLabel*>(o)) {
      SwapText(label);
    } else if (auto* box = qobject_cast<QGroupBox*>(o)) {
      if (!frame) SwapTitle(box);
    } else if (auto* button = qobject_cast<QPushButton*>(o)) {
      // The coloured buttons' hints hold state (phase, on/off, bypass), not text; only the four
      // preset and port buttons and the parameter window's plain buttons carry a translation.
      const bool plain = QString(button->metaObject()->className()) == "QPushButton";
      if (IsPackButtonWithText(button) || (parameterWindow && plain)) SwapText(button);
    } else if (auto* menu = qobject_cast<QMenu*>(o)) {
      const QString hint = menu->property("hint").toString();
      menu->setProperty("hint", menu->title());
      menu->setTitle(hint);
    } else if (auto* action = qobject_cast<QAction*>(o)) {
      const QString hint = action->property("hint").toString();
      action->setProperty("hint", action->text());
      action->setText(hint);
    }
  }
  if (parameterWindow)
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) SwapTabs(tabs);
}

void MainFrame::SwitchLanguage(QAction* item) {
  const bool english = item == englishItem;
  (english ? englishItem : chineseItem)->setChecked(true);  // also when chosen from the language file
  if (english == program_.EnglishMode()) return;

  if (program_.parameterWindow()) TranslateWorkingWindows(english);  // else as they are built
  SwapCaptionsAndHints(this);
  program_.SetEnglishMode(english);
#ifdef AEC_HAVE_WEB_PANEL
  if (RemotePanel* panel = program_.remotePanelIfMade()) panel->SetEnglish(english);
#endif

  program_.SetAppTitle(Title.In(english));
  setWindowTitle(program_.CaptionTitle() + QString::fromStdString(program_.presenter()->CaptionStatus()));
  program_.dialogs().SetEnglish(english);
  // Qt's own texts are only in the dialogs, made anew at each use: the language change that a
  // new translator announces to every widget would only repaint the whole program.
  QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
  RefreshStatusBar();  // and the edit commands' texts
  SetWaitText(english);
  program_.linkWindow()->titleLabel->setText(program_.AppTitle());

  // Beside the window thread: the switch never waits for the disk. A frame that follows
  // another's switch leaves the remembering to that one.
  if (!followingLanguage_) program_.RememberLanguage(english);
}

void MainFrame::FollowLanguage(bool english) {
  followingLanguage_ = true;
  SwitchLanguage(english ? englishItem : chineseItem);
  followingLanguage_ = false;
}

// The parameter and system windows' part of a switch to `english`.
void MainFrame::TranslateWorkingWindows(bool english) {
  SwapCaptionsAndHints(program_.parameterWindow());
  SwapCaptionsAndHints(program_.systemWindow());
  program_.parameterWindow()->ApplyAccessibleTexts(english);
  static const char* const channelBoxes[] = {"RzEdit105", "RzEdit107", "RzEdit109"};
  static const core::Bilingual<QString> channelNames[] = {{"音乐", "Music"}, {"话筒", "Mic"}, {"效果", "Effect"}};
  for (int i = 0; i < 3; ++i)
    if (auto* box = program_.parameterWindow()->findChild<QLineEdit*>(channelBoxes[i]))
      box->setText(channelNames[i].In(english));
  program_.systemWindow()->setWindowTitle(core::Bilingual<QString>{"系统", "System.Set"}.In(english));
  if (auto* sub = program_.systemWindow()->parentWidget()) sub->setWindowTitle(program_.systemWindow()->windowTitle());
}

void MainFrame::SetWaitText(bool english) {
  program_.linkWindow()->waitLabel->setText(LinkWindow::WaitText.In(english));
}

// --- the language file ---------------------------------------------------------------------

namespace {
QString LanguagePath(const QString& folder) {
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(core::LanguageFileName));
}
std::filesystem::path LanguageFilePath(const QString& path) { return core::PathFromUtf8(path.toUtf8().toStdString()); }
}  // namespace

core::LanguageChoice Program::ReadLanguageFile() const {
  // The executable's folder first; a copy in the configuration folder stands in when that folder
  // could not be written, so the newer of the two is the user's latest choice.
  QString chosen;
  QDateTime newest;
  for (const QString& folder : {options_.languageFolder, options_.configFolder}) {
    const QFileInfo info(LanguagePath(folder));
    if (folder.isEmpty() || !info.isFile()) continue;
    if (chosen.isEmpty() || info.lastModified() > newest) {
      chosen = info.filePath();
      newest = info.lastModified();
    }
  }
  if (chosen.isEmpty()) return core::LanguageChoice::Unchanged;
  // Bounded and never blocking: a FIFO or a huge file put in its place leaves the language as it is.
  return core::ReadLanguageFile(LanguageFilePath(chosen)).choice;
}

namespace {
// Beside the program, or else in the configuration folder; "" or what went wrong with both.
QString WriteLanguageFileIn(const QStringList& folders, bool english) {
  QStringList failures;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    QDir().mkpath(folder);
    const QString path = LanguagePath(folder);
    const std::string error = core::WriteLanguageFile(LanguageFilePath(path), english);
    if (error.empty()) return {};
    failures << path + QStringLiteral(": ") + QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size()));
  }
  return QStringLiteral("The language could not be remembered.\n") + failures.join(QLatin1Char('\n'));
}
}  // namespace

void Program::RememberLanguage(bool english) {
  if (!languageWriter_)
    languageWriter_ = std::make_unique<BackgroundWrite>(mainFrame_.get(), [this](const QString& error) {
      dialogs_.Message(mainFrame_.get(), error, QStringLiteral("Error"), MessageKind::Error);
    });
  const QStringList folders{options_.languageFolder, options_.configFolder};
  languageWriter_->Request([folders, english] { return WriteLanguageFileIn(folders, english); });
}

void Program::WaitForLanguageFile() {
  if (languageWriter_) languageWriter_->Wait();
}

}  // namespace ui
