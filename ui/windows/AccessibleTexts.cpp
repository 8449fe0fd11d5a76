#include "ui/windows/AccessibleTexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabBar>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <map>
#include <vector>

#include "core/Bilingual.h"
#include "core/ControlNames.h"
#include "eq/EqResponse.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/KeyScale.h"
#include "ui/widgets/ProgramStyle.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/ControlIds.h"

namespace ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

using Texts = core::Bilingual<QString>;

// Between the parts of a description.
const Texts PartSeparator{QStringLiteral("；"), QStringLiteral("; ")};

Texts Q(const core::Bilingual<>& text) { return {Q(text.chinese), Q(text.english)}; }

Texts BandText(const core::ParamDef& def, const core::Bilingual<>& what) { return Q(core::BandName(def, what)); }

// The name of the parameter itself, before any control of it is told apart.
Texts ParamText(const core::ParamDef& def) { return Q(core::ParamName(def)); }

// The two ends of a parameter's range as shown, or nothing.
std::pair<QString, QString> RangeEnds(const core::ParamDef& def) {
  if (def.kind == core::Kind::KeySlider) {
    const QStringList marks = KeyScale::Marks();
    return {marks.front(), marks.back()};
  }
  const QString low = Q(core::FormatValue(def, def.min)), high = Q(core::FormatValue(def, def.max));
  if (low.isEmpty() || high.isEmpty()) return {};
  return {low, high};
}

// For the tooltip, in both languages alike.
QString RangeText(const core::ParamDef& def) {
  const auto [low, high] = RangeEnds(def);
  return low.isEmpty() ? QString() : low + QStringLiteral(" … ") + high;
}

// For the accessible description, read aloud in the language shown.
Texts SpokenRange(const core::ParamDef& def) {
  const auto [low, high] = RangeEnds(def);
  if (low.isEmpty()) return {};
  return {low + QStringLiteral(" 至 ") + high, low + QStringLiteral(" to ") + high};
}

// --- buttons that show a state ------------------------------------------------------------------
// The OFF/ON buttons (lit while lime), the phase buttons ("+" lime, "-" gray) and the equaliser
// bypass buttons (lit while their flag in the window's bindings is 1) are push buttons to the toolkit. To assistive tools
// an OFF/ON pair is a group of two radio buttons, the lit one checked, and a bypass button a check
// box, checked while bypassed: screen readers say those states, and their changes. A phase button
// is a check box checked while inverted, and says its sign and its meaning in its name ("Sub Phase
// + normal"), since a lone "+" is dropped as punctuation.

constexpr const char* ShownStateProperty = "shownState";
constexpr const char* RowLabelProperty = "rowLabel";  // an ON button's row label
constexpr const char* EnglishProperty = "englishName";  // true while a phase button is named in English
constexpr const char* NameLabelProperty = "nameLabel";  // the label that names a phase button
const QString PairState = QStringLiteral("pair");
const QString PhaseState = QStringLiteral("phase");
const QString BypassState = QStringLiteral("bypass");

QString ShownState(const QObject* button) { return button->property(ShownStateProperty).toString(); }

// The texts of the window a control is in, with the window's bindings.
struct Owner {
  const AccessibleTexts* texts = nullptr;
  const ControlBindings* bindings = nullptr;
};
// By window: the factories and state buttons find their window's texts here.
QHash<const QObject*, Owner>& Owners() {
  static QHash<const QObject*, Owner> owners;
  return owners;
}
Owner OwnerOf(const QObject* control) {
  for (const QObject* p = control ? control->parent() : nullptr; p; p = p->parent())
    if (const auto it = Owners().constFind(p); it != Owners().constEnd()) return *it;
  return {};
}

bool Lit(const ColorButton* button) {
  if (ShownState(button) != BypassState) return button->IsLime();
  const Owner owner = OwnerOf(button);
  return owner.bindings && owner.bindings->Flag(button) == 1;
}

// The name a state button is heard by: its own, the bypass buttons' their caption, a phase
// button's with its sign and what the sign means.
QString HeardName(const ColorButton* button) {
  QString name = button->accessibleName();
  if (name.isEmpty()) name = button->text();
  if (ShownState(button) == PhaseState) {
    const bool english = button->property(EnglishProperty).toBool();
    name += (button->IsLime() ? Texts{QStringLiteral(" + 正相"), QStringLiteral(" + normal")}
                              : Texts{QStringLiteral(" − 反相"), QStringLiteral(" − inverted")})
                .In(english);
  }
  return name;
}

// A screen reader reads a control's label in place of its name: a phase button's label ("Sub
// Phase") then says the button's whole name, sign included.
void NameLabelAfterButton(ColorButton* button) {
  if (auto* label = button->property(NameLabelProperty).value<QLabel*>()) label->setAccessibleName(HeardName(button));
}

class StateButtonAccessible : public QAccessibleWidget {
 public:
  explicit StateButtonAccessible(ColorButton* button) : QAccessibleWidget(button, RoleOf(button)) {}
  ColorButton* button() const { return static_cast<ColorButton*>(widget()); }
  bool IsPhase() const { return ShownState(button()) == PhaseState; }
  static QAccessible::Role RoleOf(const QObject* button) {
    const QString kind = ShownState(button);
    return kind == PairState ? QAccessible::RadioButton : QAccessible::CheckBox;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return HeardName(button());
    // Never the tooltip, which holds the other language.
    if (t == QAccessible::Description) return widget()->accessibleDescription();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = IsPhase() ? !button()->IsLime() : Lit(button());
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction(), toggleAction()} << QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) button()->click();
    else QAccessibleWidget::doAction(name);
  }
  // The ON button is named by its row's label too, which the toolkit ties to the OFF button only.
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match = QAccessible::AllRelations) const override {
    auto found = QAccessibleWidget::relations(match);
    auto* label = widget()->property(RowLabelProperty).value<QObject*>();
    if ((match & QAccessible::Label) && label)
      if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label))
        found.append({face, QAccessible::Label});
    return found;
  }
};

QAccessibleInterface* StateButtonFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("ui::ColorButton") || !object || ShownState(object).isEmpty()) return nullptr;
  return new StateButtonAccessible(static_cast<ColorButton*>(object));
}

// Follows what a state button shows: its mark, and the state or name that assistive tools hear.
void FollowShownState(ColorButton* button, const QString& kind) {
  static const bool installed = [] {
    QAccessible::installFactory(StateButtonFactory);
    return true;
  }();
  Q_UNUSED(installed);
  button->setProperty(ShownStateProperty, kind);
  auto show = [button] {
    const bool phase = ShownState(button) == PhaseState;
    // The phase buttons' caption tells "+" from "-" already.
    const bool lit = !phase && Lit(button);
    if (button->property(LitProperty).toBool() != lit) {
      button->setProperty(LitProperty, lit);
      button->update();
    }
    if (phase) NameLabelAfterButton(button);
    if (!QAccessible::isActive()) return;
    if (phase) {
      QAccessibleEvent named(button, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
  };
  QObject::connect(button, &ColorButton::shownStateChanged, button, show);
  show();
}

// --- the chart -----------------------------------------------------------------------------------

QString Decibels(double db) { return QString::asprintf("%+.1fdB", std::abs(db) < 0.05 ? 0.0 : db); }

// "Fre:1000.0Hz" and "G:3.5dB Q:1.0", as the chart labels the band last edited.
struct BandLabel {
  QString freq, gain, q;
};
std::optional<BandLabel> ReadBandLabel(const ChartSeries& labels) {
  if (labels.Count() < 2) return std::nullopt;
  static const QRegularExpression freq(QStringLiteral("^Fre:(\\S+)$"));
  static const QRegularExpression gainQ(QStringLiteral("^G:(\\S+) Q:(\\S+)$"));
  const auto f = freq.match(labels.Label(0).trimmed());
  if (!f.hasMatch()) return std::nullopt;
  BandLabel label{f.captured(1), {}, {}};
  const auto g = gainQ.match(labels.Label(1).trimmed());
  if (g.hasMatch()) {
    label.gain = g.captured(1);
    label.q = g.captured(2);
  }
  return label;
}

// What the chart shows, in words: the equaliser, the band last edited, the curve's range.
class ChartAccessible : public QAccessibleWidget {
 public:
  ChartAccessible(ChartWidget* chart, const AccessibleTexts* texts)
      : QAccessibleWidget(chart, QAccessible::Chart), texts_(texts) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->accessibleName();
    if (t == QAccessible::Description) return texts_->ChartDescription(English());
    return QAccessibleWidget::text(t);
  }

 private:
  bool English() const { return widget()->property("english").toBool(); }
  const AccessibleTexts* texts_;
};

QAccessibleInterface* ChartFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("ui::ChartWidget")) return nullptr;
  const AccessibleTexts* texts = OwnerOf(object).texts;
  return texts ? new ChartAccessible(static_cast<ChartWidget*>(object), texts) : nullptr;
}

// Tells assistive tools that the chart's description changed, when it did, after each repaint.
class ChartWatcher : public QObject {
 public:
  ChartWatcher(ChartWidget* chart, const AccessibleTexts* texts) : QObject(chart), chart_(chart), texts_(texts) {
    chart->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && QAccessible::isActive()) {
      const QString now = texts_->ChartDescription(chart_->property("english").toBool());
      if (now != last_) {
        last_ = now;
        QAccessibleEvent changed(chart_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
      }
    }
    return false;
  }

 private:
  ChartWidget* chart_;
  const AccessibleTexts* texts_;
  QString last_;
};

// The out-of-range mark of a control in its accessible description and, while it has the focus,
// in the status bar.
class MarkWatcher : public QObject {
 public:
  MarkWatcher(QObject* window, AccessibleTexts* texts) : QObject(window), texts_(texts) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DynamicPropertyChange) {
      const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
      if (name != "outOfRange" && name != AccessibleTexts::PlainDescriptionProperty) return false;
    } else if (event->type() != QEvent::ToolTipChange) {
      return false;
    }
    auto* control = static_cast<QWidget*>(watched);
    const QString description = texts_->DescriptionWithMark(control);
    if (description != control->accessibleDescription()) {
      const bool wasMarked = control->property("markShown").toBool();
      control->setAccessibleDescription(description);
      const bool marked = description != control->property(AccessibleTexts::PlainDescriptionProperty).toString();
      control->setProperty("markShown", marked);
      if (control->hasFocus()) {
        if (marked) texts_->ShowMarkInStatusBar(control);
        else if (wasMarked) {
          QStatusTipEvent clear{QString()};
          QApplication::sendEvent(control, &clear);
        }
      }
    }
    return false;
  }

 private:
  AccessibleTexts* texts_;
};

}  // namespace

AccessibleTexts::AccessibleTexts(const Areas& areas, const ControlBindings& bindings, RangeMarks& marks,
                                 core::Params& params)
    : areas_(areas), bindings_(bindings), marks_(marks), params_(params) {
  Owners().insert(areas_.window, {this, &bindings_});
  TieLabelsToControls();
  FollowControls();
}

AccessibleTexts::~AccessibleTexts() { Owners().remove(areas_.window); }

void AccessibleTexts::FollowControls() {
  QWidget* window = areas_.window;
  for (const core::ParamDef& def : core::Catalogue()) {
    const Binding& b = bindings_.At(def.address);
    if (def.kind == core::Kind::OnOffPair) {
      for (QWidget* w : {b.control, b.partner}) FollowShownState(qobject_cast<ColorButton*>(w), PairState);
      if (auto* label = window->findChild<QLabel*>(Q("Label" + IdsOf(def).controls.front())))
        b.partner->setProperty(RowLabelProperty, QVariant::fromValue<QObject*>(label));
    }
    if (def.kind == core::Kind::Phase) {
      b.control->setProperty(NameLabelProperty,
                             QVariant::fromValue(window->findChild<QLabel*>(Q("Label" + IdsOf(def).controls.front()))));
      FollowShownState(qobject_cast<ColorButton*>(b.control), PhaseState);
    }
  }
  for (ColorButton* button : areas_.eqBypassButtons) FollowShownState(button, BypassState);

  static const bool chartFactory = [] {
    QAccessible::installFactory(ChartFactory);
    return true;
  }();
  Q_UNUSED(chartFactory);
  new ChartWatcher(areas_.chart, this);

  // A mark's text follows its control's tooltip, which the mark rewrites with every value.
  auto* marks = new MarkWatcher(window, this);
  for (const core::ParamDef& def : core::Catalogue())
    if (QWidget* control = bindings_.At(def.address).control) control->installEventFilter(marks);
  QObject::connect(qApp, &QApplication::focusChanged, marks, [this, window](QWidget* old, QWidget* now) {
    if (old && window->isAncestorOf(old) && old->property("markShown").toBool()) {
      QStatusTipEvent clear{QString()};
      QApplication::sendEvent(old, &clear);
    }
    if (now && window->isAncestorOf(now)) ShowMarkInStatusBar(now);
  });
}

void AccessibleTexts::ShowMarkInStatusBar(QWidget* control) {
  // Only a range mark: the page tabs and the port boxes have descriptions of their own.
  if (!control->hasFocus() || !control->property("outOfRange").toBool() ||
      control->accessibleDescription() == control->property(AccessibleTexts::PlainDescriptionProperty).toString())
    return;
  // Up to the frame, whose status bar shows it until the focus leaves.
  QStatusTipEvent tip(control->accessibleDescription());
  QApplication::sendEvent(control, &tip);
}

void AccessibleTexts::TieLabelsToControls() {
  // Row labels are named after the control they stand for.
  for (HintLabel* label : areas_.window->findChildren<HintLabel*>()) {
    const QString name = label->objectName();
    if (name.startsWith("Label"))
      if (QWidget* control = areas_.control(name.mid(5).toStdString())) label->setBuddy(control);
  }
}

void AccessibleTexts::Apply(bool english) {
  englishTexts_ = english;
  struct Named {
    QWidget* control;
    Texts name;
    QString range;       // for the tooltip
    Texts description;   // what the control is for, or its range, in words
    QWidget* box;        // where the name is told apart from a twin
  };
  std::vector<Named> named;
  auto add = [&](QWidget* control, const Texts& name, const QString& range, const Texts& description) {
    if (!control) return;
    QWidget* box = control->parentWidget();
    named.push_back({control, name, range, description, box});
  };
  const Texts pairText{"亮起的一个是当前的值", "The lit one of OFF and ON is in effect"};
  const Texts bandBypassText{"勾选时此段不计入响应曲线", "Ticked: the band is left out of the response"};
  const Texts inputText{"四选一：AUTO、AUX、BGM、OPTI", "One of AUTO, AUX, BGM, OPTI"};
  const Texts phaseText{"+ 为正相，− 为反相（选中）", "+ normal, − inverted (checked)"};

  for (const core::ParamDef& def : core::Catalogue()) {
    const Binding& b = bindings_.At(def.address);
    const QString range = RangeText(def);
    const Texts spoken = SpokenRange(def);
    switch (def.kind) {
      case core::Kind::EqGain:
        add(b.control, BandText(def, {"增益推子", "gain slider"}), range, spoken);
        add(b.partner, BandText(def, {"增益", "gain"}), range, spoken);
        break;
      case core::Kind::EqQ: add(b.control, BandText(def, {"Q值", "Q"}), range, spoken); break;
      case core::Kind::EqFreq: add(b.control, BandText(def, {"频率", "frequency"}), range, spoken); break;
      case core::Kind::BandBypass: add(b.control, BandText(def, {"直通", "bypass"}), {}, bandBypassText); break;
      case core::Kind::EqBypass: break;  // named by their captions, which say which block they bypass
      case core::Kind::OnOffPair: {
        const Texts t = ParamText(def);
        add(b.control, {t.chinese + QStringLiteral(" 关"), t.english + " off"}, {}, pairText);
        add(b.partner, {t.chinese + QStringLiteral(" 开"), t.english + " on"}, {}, pairText);
        break;
      }
      case core::Kind::Input: {
        const Texts t = ParamText(def);
        for (HintRadioButton* radio : areas_.inputButtons)
          add(radio, {t.chinese + ' ' + radio->text(), "Input " + radio->text()}, {}, inputText);
        break;
      }
      case core::Kind::Phase:
        b.control->setProperty(EnglishProperty, english);
        add(b.control, ParamText(def), range, phaseText);
        break;
      default: add(b.control, ParamText(def), range, spoken); break;
    }
  }

  // Twins on one page ("音量" in ECHO-A and in ECHO-B) take the title of their box.
  for (QString Texts::*language : {&Texts::chinese, &Texts::english}) {
    QHash<QString, int> count;
    for (const Named& n : named) ++count[n.name.*language];
    for (Named& n : named) {
      auto* box = qobject_cast<QGroupBox*>(n.box);
      if (count[n.name.*language] > 1 && box && !box->title().isEmpty())
        n.name.*language = box->title() + ' ' + n.name.*language;
    }
  }

  for (const Named& n : named) {
    n.control->setAccessibleName(n.name.In(english));
    // Set even where it says little: an empty description would be the tooltip's other language.
    n.control->setProperty(AccessibleTexts::PlainDescriptionProperty, n.description.In(english));
    n.control->setAccessibleDescription(DescriptionWithMark(n.control));
    // The other language's name where it reads differently, and the range.
    QStringList tip;
    if (n.name.chinese != n.name.english) tip << n.name.In(!english);
    if (!n.range.isEmpty()) tip << n.range;
    n.control->setProperty(RangeMarks::PlainToolTipProperty, tip.join('\n'));
    n.control->setToolTip(tip.join('\n'));
  }
  marks_.UpdateAll();  // their tooltips lead with the mark's text

  for (const core::ParamDef& def : core::Catalogue())
    if (def.kind == core::Kind::Phase) NameLabelAfterButton(qobject_cast<ColorButton*>(bindings_.At(def.address).control));

  // A row or column label ("Gain" beside the first band, "CEN Out" before the first of its row)
  // names only the first control of its row to a screen reader, which reads a label in place of
  // the control's own name: that label reads the control's whole name.
  for (QLabel* label : areas_.window->findChildren<QLabel*>())
    if (label->buddy() && !label->objectName().startsWith(QLatin1String("Label")))
      label->setAccessibleName(label->buddy()->accessibleName());

  struct Other {
    QWidget* control;
    Texts name, description;
  };
  const Other others[] = {
      {areas_.channelTabs->tabBar(), {"通道页", "Channel pages"},
       {"左右方向键或 Ctrl+PageDown、Ctrl+PageUp 换页", "Left and Right, or Ctrl+PageDown and Ctrl+PageUp, switch pages"}},
      {areas_.portBox, {"端口", "Port"}, {"处理器所接的串口", "The serial port of the processor"}},
      {areas_.baudBox, {"波特率", "Baud rate"}, {"串口的速率", "The speed of the serial line"}},
  };
  for (const Other& o : others) {
    o.control->setAccessibleName(o.name.In(english));
    o.control->setAccessibleDescription(o.description.In(english));
    o.control->setToolTip(o.name.In(!english));
  }
  // The bypass buttons' captions are their names; what they do in the language shown.
  const Texts bypassDescription{QStringLiteral("按下时此均衡器不计入响应曲线"),
                                QStringLiteral("Pressed: the equaliser is left out of the response")};
  for (ColorButton* button : areas_.eqBypassButtons)
    button->setAccessibleDescription(bypassDescription.In(english));

  areas_.window->setWindowTitle(Texts{QStringLiteral("主窗口"), QStringLiteral("Main Window")}.In(english));
  areas_.chart->setProperty("english", english);
  areas_.chart->setAccessibleName(Texts{QStringLiteral("响应曲线图"), QStringLiteral("Response chart")}.In(english));
}

QString AccessibleTexts::DescriptionWithMark(const QWidget* control) const {
  const QString plain = control->property(AccessibleTexts::PlainDescriptionProperty).toString();
  const Binding* bound = bindings_.Of(control);
  const core::ParamDef* def = bound ? bound->def : nullptr;
  if (!def || !marks_.Marked(def->address) || !control->property("outOfRange").toBool()) return plain;
  const Texts mark{QStringLiteral("收到 %1；范围 %2 至 %3；未发送"), QStringLiteral("received %1; %2 to %3; not sent")};
  const QString text = mark.In(englishTexts_).arg(params_.Value(def->address)).arg(def->min).arg(def->max);
  return plain.isEmpty() ? text : text + PartSeparator.In(englishTexts_) + plain;
}

QString AccessibleTexts::ChartDescription(bool english) const {
  static const Texts eqNames[] = {{"音乐 EQ", "Music-EQ"}, {"话筒 EQ", "Mic-EQ"}, {"效果 EQ", "Effect-EQ"}};
  QStringList parts{eqNames[std::clamp(areas_.shownEq(), 0, 2)].In(english)};
  const ResponseChartSeries& s = *areas_.chartSeries;
  if (s.bandLabels)
    if (const auto label = ReadBandLabel(*s.bandLabels)) {
      // The band whose marker stands at the label's frequency.
      QString band;
      const double x = eq::FreqToX(label->freq.chopped(2).toDouble());
      double nearest = 0.5;  // of the x axis' 250; bands apart stand further
      for (int i = 0; s.bandMarkers && i < s.bandMarkers->Count(); ++i)
        if (std::abs(s.bandMarkers->X(i) - x) < nearest) {
          nearest = std::abs(s.bandMarkers->X(i) - x);
          band = s.bandMarkers->Label(i).trimmed();
        }
      const Texts edited = band.isEmpty() ? Texts{QStringLiteral("刚改的"), QStringLiteral("Edited")}
                                          : Texts{QStringLiteral("第 ") + band + QStringLiteral(" 段"),
                                                  QStringLiteral("Band ") + band};
      QString text = edited.In(english) + Texts{QStringLiteral("："), QStringLiteral(": ")}.In(english) + label->freq;
      if (!label->gain.isEmpty()) text += QStringLiteral(", ") + label->gain + QStringLiteral(", Q ") + label->q;
      parts << text;
    }
  double low = 0, high = 0;
  bool any = false;
  for (const ChartSeries* curve : {s.firstCurve, s.secondCurve})
    for (int i = 0; curve && i < curve->Count(); ++i) {
      const double y = curve->Y(i);
      low = any ? std::min(low, y) : y;
      high = any ? std::max(high, y) : y;
      any = true;
    }
  if (any)
    parts << Texts{QStringLiteral("曲线 %1 至 %2"), QStringLiteral("curve from %1 to %2")}.In(english).arg(
        Decibels(low), Decibels(high));
  return parts.join(PartSeparator.In(english));
}

}  // namespace ui
