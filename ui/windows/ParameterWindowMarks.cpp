// Marks of the parameter window: controls showing a value outside their range, and value edits
// whose typed text was refused; and the reading of a typed number.
#include <QPainter>
#include <QRegularExpression>

#include "ui/windows/ParameterWindow.h"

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

void ParameterWindow::UpdateRangeMark(std::uint16_t address) {
  if (address >= bindings_.size()) return;
  const Binding& b = bindings_[address];
  if (!b.def || !b.control || !HasRange(b.def->kind)) return;
  const std::int32_t value = params_.Value(address);
  const bool outside = value < b.def->min || value > b.def->max;
  const auto it = rangeMarks_.find(address);
  if (!outside) {
    if (it == rangeMarks_.end()) return;
    delete it->second;
    rangeMarks_.erase(it);
    b.control->setToolTip(b.control->property(PlainToolTipProperty).toString());
    b.control->setProperty("outOfRange", false);
    return;
  }
  if (it == rangeMarks_.end()) rangeMarks_.emplace(address, new RangeFrame(b.control));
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

void ParameterWindow::UpdateRangeMarks() {
  std::vector<std::uint16_t> marked;
  for (const auto& [address, frame] : rangeMarks_) marked.push_back(address);
  for (const std::uint16_t address : marked) UpdateRangeMark(address);
}

void ParameterWindow::MarkRefused(HintEdit* edit, const QString& typed) {
  if (!edit) return;
  QPalette tinted = edit->palette();
  tinted.setColor(QPalette::Base, QColor(255, 200, 200));
  edit->setPalette(tinted);
  edit->setProperty("refused", true);
  // The refusal leads; the edit's own tooltip (its other name and range) follows.
  const QString plain = edit->property(PlainToolTipProperty).toString();
  edit->setToolTip(QStringLiteral("\"%1\" is not a number; the value stays %2.\n“%1”不是数字，数值保持 %2。")
                       .arg(typed, edit->text()) +
                   (plain.isEmpty() ? QString() : QStringLiteral("\n") + plain));
}

void ParameterWindow::ClearRefused(HintEdit* edit) {
  if (!edit || !edit->property("refused").toBool()) return;
  edit->setPalette(QPalette());
  edit->setProperty("refused", false);
  edit->setToolTip(edit->property(PlainToolTipProperty).toString());
  if (edit->property("outOfRange").toBool()) UpdateRangeMarks();  // its tooltip leads with the mark
}

std::optional<double> ParameterWindow::ReadCleanNumber(const QString& text, int kind) {
  QString t = text.trimmed();
  const QString unit = kind == GainKind ? QStringLiteral("dB") : kind == FreqKind ? QStringLiteral("Hz") : QString();
  if (!unit.isEmpty() && t.endsWith(unit, Qt::CaseInsensitive)) t = t.left(t.size() - unit.size()).trimmed();
  static const QRegularExpression clean(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (!clean.match(t).hasMatch()) return std::nullopt;
  return t.toDouble();
}

}  // namespace ui
