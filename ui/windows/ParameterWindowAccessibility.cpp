// What assistive tools and tooltips say about the parameter window's controls: a name in the
// current language, unique on its page, the value's range, and the labels tied to their controls.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <map>
#include <vector>

#include "ui/widgets/KeyScale.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

struct Texts {
  QString zh, en;
  const QString& In(bool english) const { return english ? en : zh; }
};

// Names of the controls that share a label with others, by address.
const std::map<std::uint16_t, Texts>& SharedLabelNames() {
  static const std::map<std::uint16_t, Texts> names{
      {0x000E, {"音乐音量", "Music volume"}},        {0x0011, {"话筒音量", "Mic volume"}},
      {0x0014, {"效果音量", "Effect volume"}},       {0x0125, {"左右输出 低音", "L/R out Bass"}},
      {0x0126, {"左右输出 中音", "L/R out Mid"}},    {0x0127, {"左右输出 高音", "L/R out Treble"}},
      {0x0128, {"中置输出 低音", "CEN Out Bass"}},   {0x0129, {"中置输出 中音", "CEN Out Mid"}},
      {0x012A, {"中置输出 高音", "CEN Out Treble"}},
  };
  return names;
}

Texts EqTitle(int eq) {
  static const Texts titles[] = {{"音乐 EQ", "Music-EQ"}, {"话筒 EQ", "Mic-EQ"}, {"效果 EQ", "Effect-EQ"}};
  return titles[std::clamp(eq, 0, 2)];
}

// "音乐 EQ 第 3 段 增益" / "Music-EQ band 3 gain"; the effect's bands by their box captions.
Texts BandName(const core::ParamDef& def, const Texts& what) {
  const Texts title = EqTitle(def.eq);
  QString band = QString::number(def.band);
  if (def.eq == 2) band = (def.band <= 5 ? "A-" : "B-") + QString::number((def.band - 1) % 5 + 1);
  return {QString("%1 第 %2 段 %3").arg(title.zh, band, what.zh),
          QString("%1 band %2 %3").arg(title.en, band, what.en)};
}

// The name of the parameter itself, before any control of it is told apart.
Texts ParamName(const core::ParamDef& def) {
  const auto shared = SharedLabelNames().find(def.address);
  if (shared != SharedLabelNames().end()) return shared->second;
  Texts t{Q(def.caption), Q(def.name)};
  if (t.en.isEmpty()) t.en = Q(def.hint).trimmed();
  if (!t.en.isEmpty()) t.en[0] = t.en[0].toUpper();
  if (def.kind == core::Kind::Phase && !t.zh.contains(QStringLiteral("相位"))) t.zh += QStringLiteral(" 相位");
  return t;
}

QString RangeText(const core::ParamDef& def) {
  if (def.kind == core::Kind::KeySlider) {
    const QStringList marks = KeyScale::Marks();
    return marks.front() + QStringLiteral(" … ") + marks.back();
  }
  const QString low = Q(core::FormatValue(def, def.min)), high = Q(core::FormatValue(def, def.max));
  if (low.isEmpty() || high.isEmpty()) return {};
  return low + QStringLiteral(" … ") + high;
}

}  // namespace

void ParameterWindow::TieLabelsToControls() {
  // Row labels are named after the control they stand for.
  for (HintLabel* label : findChildren<HintLabel*>()) {
    const QString name = label->objectName();
    if (name.startsWith("Label"))
      if (QWidget* control = Control(name.mid(5).toStdString())) label->setBuddy(control);
  }
}

void ParameterWindow::ApplyAccessibleTexts(bool english) {
  struct Named {
    QWidget* control;
    Texts name;
    QString range;
    QWidget* box;  // where the name is told apart from a twin
  };
  std::vector<Named> named;
  auto add = [&](QWidget* control, const Texts& name, const QString& range) {
    if (!control) return;
    QWidget* box = control->parentWidget();
    named.push_back({control, name, range, box});
  };

  for (const core::ParamDef& def : core::Catalogue()) {
    const Binding& b = bindings_[def.address];
    const QString range = RangeText(def);
    switch (def.kind) {
      case core::Kind::EqGain:
        add(b.control, BandName(def, {"增益推子", "gain slider"}), range);
        add(b.partner, BandName(def, {"增益", "gain"}), range);
        break;
      case core::Kind::EqQ: add(b.control, BandName(def, {"Q值", "Q"}), range); break;
      case core::Kind::EqFreq: add(b.control, BandName(def, {"频率", "frequency"}), range); break;
      case core::Kind::BandBypass: add(b.control, BandName(def, {"直通", "bypass"}), {}); break;
      case core::Kind::EqBypass: break;  // named by their captions, which say which block they bypass
      case core::Kind::OnOffPair: {
        const Texts t = ParamName(def);
        add(b.control, {t.zh + QStringLiteral(" 关"), t.en + " off"}, {});
        add(b.partner, {t.zh + QStringLiteral(" 开"), t.en + " on"}, {});
        break;
      }
      case core::Kind::Input: {
        const Texts t = ParamName(def);
        for (HintRadioButton* radio : inputButtons_)
          add(radio, {t.zh + ' ' + radio->text(), "Input " + radio->text()}, {});
        break;
      }
      default: add(b.control, ParamName(def), range); break;
    }
  }

  // Twins on one page ("音量" in ECHO-A and in ECHO-B) take the title of their box.
  for (QString Texts::*language : {&Texts::zh, &Texts::en}) {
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
    n.control->setAccessibleDescription(n.range);
    // The other language's name where it reads differently, and the range.
    QStringList tip;
    if (n.name.zh != n.name.en) tip << n.name.In(!english);
    if (!n.range.isEmpty()) tip << n.range;
    n.control->setProperty(PlainToolTipProperty, tip.join('\n'));
    n.control->setToolTip(tip.join('\n'));
  }
  UpdateRangeMarks();  // their tooltips lead with the mark's text

  const Texts others[] = {{"通道页", "Channel pages"}, {"端口", "Port"}, {"波特率", "Baud rate"}};
  QWidget* const otherControls[] = {channelTabs->tabBar(), portBox, baudBox};
  for (int i = 0; i < 3; ++i) {
    otherControls[i]->setAccessibleName(others[i].In(english));
    otherControls[i]->setToolTip(others[i].In(!english));
  }
}

}  // namespace ui
