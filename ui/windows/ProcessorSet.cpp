// The processor set: one program per processor, a frame shown at a time, the picker menu.
#include "ui/windows/ProcessorSet.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <set>

#include "core/Bilingual.h"
#include "ui/platform/Settings.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/SessionPresenter.h"

namespace ui {

namespace {

using Texts = core::Bilingual<QString>;
const Texts MenuTitle{QStringLiteral("处理器(&P)"), QStringLiteral("&Processor")};
const Texts DefaultName{QStringLiteral("处理器 %1"), QStringLiteral("Processor %1")};
const Texts AddText{QStringLiteral("添加处理器…"), QStringLiteral("Add processor…")};
const Texts RenameText{QStringLiteral("重命名…"), QStringLiteral("Rename…")};
const Texts RemoveText{QStringLiteral("移除"), QStringLiteral("Remove")};
const Texts NameLabel{QStringLiteral("处理器的名称（例如“Room 3”）："), QStringLiteral("The processor's name (e.g. \"Room 3\"):")};
const Texts RemoveQuestion{QStringLiteral("移除处理器“%1”？它的连接将关闭。"),
                           QStringLiteral("Remove the processor \"%1\"? Its link closes.")};

// A name is one short line of plain text.
QString PlainName(const QString& text) {
  QString name;
  for (const QChar c : text)
    if (c.category() != QChar::Other_Control) name += c;
  return name.trimmed().left(ProcessorSet::MaxNameLength);
}

QString WithoutAccessKey(QString text) { return text.remove(QStringLiteral("(&P)")).remove(QLatin1Char('&')); }

}  // namespace

ProcessorSet::ProcessorSet(ProcessorSetOptions options) : options_(std::move(options)) {
  remember_ = options_.named.empty();
  ReadSet();
  // The frames are not shown yet: the last one closed ends the run, whichever it is.
  QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, &anchor_, [this] {
    // The frame that closed told its processor; the others hear it now.
    for (int i = 0; i < Count(); ++i)
      if (i != shown_) At(i).session()->Close();
  });
}

ProcessorSet::~ProcessorSet() {
  QObject::disconnect(qGuiApp, &QGuiApplication::lastWindowClosed, &anchor_, nullptr);
  leaving_.clear();
  entries_.clear();
}

void ProcessorSet::ReadSet() {
  struct Kept {
    int id;
    QString name;
  };
  std::vector<Kept> kept;
  int shown = 0;
  if (!options_.setFile.isEmpty() && QFile::exists(options_.setFile)) {
    QSettings file(options_.setFile, QSettings::IniFormat);
    const int size = std::clamp(file.beginReadArray(QStringLiteral("processors")), 0, MaxProcessors);
    std::set<int> ids;
    for (int i = 0; i < size; ++i) {
      file.setArrayIndex(i);
      bool ok = false;
      const int id = file.value(QStringLiteral("id")).toString().toInt(&ok);
      // A hand-edited file may hold anything: a number twice or out of range is left out.
      if (!ok || id < 1 || id > 9999 || !ids.insert(id).second) continue;
      kept.push_back({id, PlainName(file.value(QStringLiteral("name")).toString())});
    }
    file.endArray();
    shown = file.value(QStringLiteral("shown")).toString().toInt();
  }
  if (kept.empty()) kept.push_back({1, {}});

  if (remember_) {
    for (std::size_t i = 0; i < kept.size(); ++i) Make(kept[i].id, kept[i].name, {}, i == 0, true);
    shown_ = std::clamp(shown, 0, Count() - 1);
  } else {
    // Those named as a remembered one keep its settings; the others remember none.
    for (std::size_t i = 0; i < options_.named.size() && Count() < MaxProcessors; ++i) {
      const auto& named = options_.named[i];
      const QString name = PlainName(named.name);
      const auto same = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.name == name; });
      const bool known = same != kept.end();
      Make(known ? same->id : 0, name, {named.port}, i == 0, known);
      if (known) kept.erase(same);  // a name given twice: one settings file has one program
    }
    shown_ = 0;
  }
  Refresh();
}

void ProcessorSet::WriteSet() const {
  if (!remember_ || options_.setFile.isEmpty()) return;
  QSettings file(options_.setFile, QSettings::IniFormat);
  file.remove(QStringLiteral("processors"));
  file.beginWriteArray(QStringLiteral("processors"), Count());
  for (int i = 0; i < Count(); ++i) {
    file.setArrayIndex(i);
    file.setValue(QStringLiteral("id"), QString::number(entries_[static_cast<std::size_t>(i)]->id));
    file.setValue(QStringLiteral("name"), Name(i));
  }
  file.endArray();
  file.setValue(QStringLiteral("shown"), QString::number(shown_));
  file.sync();
}

ProcessorSet::Entry& ProcessorSet::Make(int id, const QString& name, std::vector<std::string> firstPorts, bool first,
                                        bool withSettings) {
  auto entry = std::make_unique<Entry>();
  entry->id = id;
  entry->name = name;
  entry->port = options_.makePort();
  entry->dialogs = options_.makeDialogs();
  ProgramOptions options = options_.program;
  if (!first) {
    options.firstPorts.clear();
    options.transientPorts.clear();
  }
  options.firstPorts.insert(options.firstPorts.end(), firstPorts.begin(), firstPorts.end());
  options.settingsFile = withSettings ? ProgramSettings::ProcessorFile(options_.program.settingsFile, id) : QString();
  const Entry* self = entry.get();
  options.portsHeldElsewhere = [this, self] { return HeldBesides(self); };
  entry->program = std::make_unique<Program>(*entry->port, *entry->dialogs, options);
  entries_.push_back(std::move(entry));
  Entry& made = *entries_.back();
  BuildMenu(made);
  // One language for the set: a switch in one frame is every frame's.
  MainFrame* frame = made.program->mainFrame();
  for (QAction* item : {frame->chineseItem, frame->englishItem})
    QObject::connect(item, &QAction::triggered, &anchor_, [this, frame] {
      const bool english = frame->englishItem->isChecked();
      for (const auto& e : entries_)
        if (e->program->mainFrame() != frame) e->program->mainFrame()->FollowLanguage(english);
      Refresh();
    });
  return made;
}

std::vector<std::string> ProcessorSet::HeldBesides(const Entry* entry) const {
  std::vector<std::string> held;
  for (const auto& e : entries_) {
    if (e.get() == entry || !e->program) continue;
    if (e->port->IsOpen()) held.push_back(e->port->CommName());
    // Its own named ports too (the command line's, the one that reached it last time): another
    // processor's check would take them before its own check comes to them.
    const auto& named = e->program->options().firstPorts;
    held.insert(held.end(), named.begin(), named.end());
  }
  return held;
}

int ProcessorSet::IndexOf(const Entry* entry) const {
  for (int i = 0; i < Count(); ++i)
    if (entries_[static_cast<std::size_t>(i)].get() == entry) return i;
  return -1;
}

bool ProcessorSet::English() const { return !entries_.empty() && At(shown_).EnglishMode(); }

QString ProcessorSet::ShownName(int index) const {
  const QString& name = Name(index);
  if (!name.isEmpty() || Count() == 1) return name;
  return DefaultName.In(English()).arg(index + 1);
}

void ProcessorSet::Show() {
  At(shown_).Show();
  // Behind it, once its first paint is under way, in the language its first showing chose.
  QTimer::singleShot(0, &anchor_, [this] {
    for (int i = 0; i < Count(); ++i)
      if (i != shown_) StartBehind(*entries_[static_cast<std::size_t>(i)]);
    Refresh();
  });
}

void ProcessorSet::StartBehind(Entry& entry) {
  MainFrame* frame = entry.program->mainFrame();
  frame->StartUnshown();
  if (entry.program->EnglishMode() != English()) frame->FollowLanguage(English());
}

void ProcessorSet::Pick(int index) {
  if (index < 0 || index >= Count() || index == shown_) {
    Refresh();  // the checked item back on the one shown
    return;
  }
  MainFrame* old = At(shown_).mainFrame();
  MainFrame* next = At(index).mainFrame();
  StartBehind(*entries_[static_cast<std::size_t>(index)]);  // if it has not started yet
  // The new frame where the old one is, shown before the old one goes: nothing flashes.
  if (old->isMaximized()) {
    next->setGeometry(old->normalGeometry());
    next->showMaximized();
  } else {
    next->setGeometry(old->geometry());
    next->showNormal();
  }
  next->raise();
  next->activateWindow();
  old->hide();
  shown_ = index;
  Refresh();
  WriteSet();
}

int ProcessorSet::Add(const QString& name) {
  if (Count() >= MaxProcessors) return -1;
  int id = 1;
  for (const auto& e : entries_) id = std::max(id, e->id + 1);
  // A file left by an earlier processor of that number is not this one's.
  const QString file = ProgramSettings::ProcessorFile(options_.program.settingsFile, id);
  if (remember_ && id > 1 && !file.isEmpty()) QFile::remove(file);
  Entry& entry = Make(id, PlainName(name), {}, false, remember_);
  StartBehind(entry);
  const int index = IndexOf(&entry);
  Refresh();
  Pick(index);
  WriteSet();
  return index;
}

void ProcessorSet::Rename(int index, const QString& name) {
  if (index < 0 || index >= Count()) return;
  entries_[static_cast<std::size_t>(index)]->name = PlainName(name);
  Refresh();
  WriteSet();
}

bool ProcessorSet::Remove(int index) {
  if (Count() <= 1 || index < 0 || index >= Count()) return false;
  if (index == shown_) Pick(index == 0 ? 1 : index - 1);
  const std::size_t at = static_cast<std::size_t>(index);
  std::unique_ptr<Entry> gone = std::move(entries_[at]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  if (shown_ > index) --shown_;
  gone->program->session()->Close();
  gone->program->mainFrame()->hide();
  if (remember_ && gone->id > 1) {
    const QString file = ProgramSettings::ProcessorFile(options_.program.settingsFile, gone->id);
    if (!file.isEmpty()) QFile::remove(file);
  }
  // Its own menu may be the one that asked: the program goes once that call has returned.
  leaving_.push_back(std::move(gone));
  QTimer::singleShot(0, &anchor_, [this] { leaving_.clear(); });
  Refresh();
  WriteSet();
  return true;
}

// --- the menu --------------------------------------------------------------------------------

std::optional<QString> ProcessorSet::AskName(const QString& title, const QString& text) {
  QWidget* parent = At(shown_).mainFrame();
  const QString label = NameLabel.In(English());
  if (options_.askName) return options_.askName(parent, title, label, text);
  bool ok = false;
  const QString name = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
  if (!ok) return std::nullopt;
  return name;
}

void ProcessorSet::AskAdd() {
  if (const auto name = AskName(WithoutAccessKey(AddText.In(English())), QString())) Add(*name);
}

void ProcessorSet::AskRename(int index) {
  if (index < 0 || index >= Count()) return;
  if (const auto name = AskName(WithoutAccessKey(RenameText.In(English())), Name(index))) Rename(index, *name);
}

void ProcessorSet::AskRemove(int index) {
  if (Count() <= 1 || index < 0 || index >= Count()) return;
  Program& shown = At(shown_);
  if (!shown.dialogs().AskYesNo(shown.mainFrame(), RemoveQuestion.In(English()).arg(ShownName(index)),
                                QStringLiteral("Information")))
    return;
  Remove(index);
}

void ProcessorSet::BuildMenu(Entry& entry) {
  MainFrame* frame = entry.program->mainFrame();
  auto* menu = new QMenu(frame->mainMenu);
  menu->setObjectName(QStringLiteral("processorMenu"));
  // Its title is exchanged with the frame's other menus at a language switch.
  const bool english = entry.program->EnglishMode();
  menu->setTitle(MenuTitle.In(english));
  menu->setProperty("hint", MenuTitle.In(!english));
  frame->mainMenu->insertMenu(frame->helpMenu->menuAction(), menu);
  entry.menu = menu;
  const Entry* self = &entry;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, self] {
    if (const int i = IndexOf(self); i >= 0) FillMenu(*entries_[static_cast<std::size_t>(i)]);
  });
}

void ProcessorSet::FillMenu(Entry& entry) {
  QMenu* menu = entry.menu;
  menu->clear();
  qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
  const bool english = entry.program->EnglishMode();
  menu->setAccessibleName(WithoutAccessKey(menu->title()));
  auto* group = new QActionGroup(menu);
  const int self = IndexOf(&entry);
  for (int i = 0; i < Count(); ++i) {
    // Every processor has a name here, the only one too.
    const QString name = Name(i).isEmpty() ? DefaultName.In(english).arg(i + 1) : Name(i);
    QAction* item = menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setObjectName(QStringLiteral("processorItem%1").arg(i + 1));
    item->setCheckable(true);
    item->setChecked(i == self);
    group->addAction(item);
    if (i < 9) item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
    item->setToolTip(name);
    item->setStatusTip(name);
    QObject::connect(item, &QAction::triggered, &anchor_, [this, i] {
      // After the menu has closed: the frame that ran it may be hidden by the pick.
      QTimer::singleShot(0, &anchor_, [this, i] { Pick(i); });
    });
  }
  menu->addSeparator();
  QAction* add = menu->addAction(AddText.In(english));
  add->setObjectName(QStringLiteral("addProcessorItem"));
  add->setEnabled(Count() < MaxProcessors);
  QAction* rename = menu->addAction(RenameText.In(english));
  rename->setObjectName(QStringLiteral("renameProcessorItem"));
  QAction* remove = menu->addAction(RemoveText.In(english));
  remove->setObjectName(QStringLiteral("removeProcessorItem"));
  remove->setEnabled(Count() > 1);
  QObject::connect(add, &QAction::triggered, &anchor_, [this] { QTimer::singleShot(0, &anchor_, [this] { AskAdd(); }); });
  QObject::connect(rename, &QAction::triggered, &anchor_, [this, self] {
    QTimer::singleShot(0, &anchor_, [this, self] { AskRename(self); });
  });
  QObject::connect(remove, &QAction::triggered, &anchor_, [this, self] {
    QTimer::singleShot(0, &anchor_, [this, self] { AskRemove(self); });
  });
}

void ProcessorSet::Refresh() {
  for (int i = 0; i < Count(); ++i) {
    Entry& entry = *entries_[static_cast<std::size_t>(i)];
    entry.program->SetProcessorName(ShownName(i));
    FillMenu(entry);
  }
}

}  // namespace ui
