/*
 * Compares a bound control's stored value with its definition's limits and lays a sibling widget
 * over the control while the value is outside. The map from address to frame is the record of what
 * is marked: a mark is made, moved or removed by the update of its address. Refused text is
 * tracked apart, in a property on the edit itself. Both kinds of mark write the tooltip, so each
 * rebuilds it from the plain one kept as a property.
 */
#include "ui/windows/RangeMarks.h"

#include <QPainter>
#include <QRegularExpression>
#include <vector>

#include "ui/widgets/ControlWidgets.h"

namespace ui {

namespace {

// A red frame laid over a control; it lets every mouse event through to the control.
class RangeFrame : public QWidget {
 public:
  explicit RangeFrame(QWidget* control) : QWidget(control->parentWidget()), control_(control) {
    setObjectName(control->objectName() + "RangeMark");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Follow();
    show();
  }
  // Over the control wherever the layout has put it by now.
  void Follow() {
    // Both geometries are in the shared parent's coordinates: a 100 by 20 control at (10, 10) gets
    // a 104 by 24 frame at (8, 8).
    setGeometry(control_->geometry().adjusted(-2, -2, 2, 2));
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }

 private:
  QWidget* control_;
};

using core::HasRange;

constexpr int GainKind = 1;
constexpr int FreqKind = 2;

}  // namespace

void RangeMarks::Update(std::uint16_t address) {
  const Binding& b = bindings_.At(address);
  if (!b.def || !b.control || !HasRange(b.def->kind)) return;
  const std::int32_t value = params_.Value(address);
  // The limits themselves count as inside.
  const bool outside = value < b.def->min || value > b.def->max;
  const auto it = frames_.find(address);
  if (!outside) {
    if (it == frames_.end()) return;
    // Widget and entry go together, or a later update would move a deleted frame.
    delete it->second;
    frames_.erase(it);
    b.control->setToolTip(b.control->property(PlainToolTipProperty).toString());
    b.control->setProperty("outOfRange", false);
    return;
  }
  if (it == frames_.end()) frames_.emplace(address, new RangeFrame(b.control));
  else static_cast<RangeFrame*>(it->second)->Follow();
  b.control->setProperty("outOfRange", true);
  const QString plain = b.control->property(PlainToolTipProperty).toString();
  b.control->setToolTip(QStringLiteral("Received %1; this control goes from %2 to %3, nothing was sent.\n"
                                       "收到 %1；此控件范围 %2 到 %3，未发送。")
                            .arg(value)
                            .arg(b.def->min)
                            .arg(b.def->max) +
                        (plain.isEmpty() ? QString() : QStringLiteral("\n") + plain));
}

void RangeMarks::UpdateAll() {
  // Update() may erase from frames_, so the addresses are copied before the loop. Unmarked
  // addresses are not examined here.
  std::vector<std::uint16_t> marked;
  for (const auto& [address, frame] : frames_) marked.push_back(address);
  for (const std::uint16_t address : marked) Update(address);
}

void RangeMarks::MarkRefused(HintEdit* edit, const QString& typed) {
  if (!edit) return;
  QPalette tinted = edit->palette();
  tinted.setColor(QPalette::Base, QColor(255, 200, 200));
  edit->setPalette(tinted);
  edit->setProperty("refused", true);
  // The refusal leads; the edit's own tooltip (its other name and range) follows.
  const QString plain = edit->property(PlainToolTipProperty).toString();
  // The edit must already show its old text, which is read here as the kept value.
  edit->setToolTip(QStringLiteral("\"%1\" is not a number; the value stays %2.\n“%1”不是数字，数值保持 %2。")
                       .arg(typed, edit->text()) +
                   (plain.isEmpty() ? QString() : QStringLiteral("\n") + plain));
}

void RangeMarks::ClearRefused(HintEdit* edit) {
  if (!edit || !edit->property("refused").toBool()) return;
  edit->setPalette(QPalette());
  edit->setProperty("refused", false);
  edit->setToolTip(edit->property(PlainToolTipProperty).toString());
  // The edit's address is not known here, so all marks are refreshed.
  if (edit->property("outOfRange").toBool()) UpdateAll();  // its tooltip leads with the mark
}

// With kind 1, "-3.5 dB" loses its unit and gives -3.5; "12 Hz", "1e3" and empty text give
// nullopt.
std::optional<double> RangeMarks::ReadCleanNumber(const QString& text, int kind) {
  QString t = text.trimmed();
  const QString unit = kind == GainKind ? QStringLiteral("dB") : kind == FreqKind ? QStringLiteral("Hz") : QString();
  if (!unit.isEmpty() && t.endsWith(unit, Qt::CaseInsensitive)) t = t.left(t.size() - unit.size()).trimmed();
  static const QRegularExpression clean(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (!clean.match(t).hasMatch()) return std::nullopt;
  return t.toDouble();
}

}  // namespace ui
