// ds521-peer: the yardstick of the screen benchmarks, a window built the plainest way from
// stock Qt widgets at the program's size: a menu with the two languages, four tabs of 99
// standard controls (labels, spin boxes, sliders, check boxes, buttons), and a chart that is
// redrawn whole on every change, with 16 markers to drag. Its one argument is the window's x. The language switch sets every text
// anew; a drag step recomputes a 256-point curve and repaints the chart.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A response chart: a log frequency axis, 16 bell-shaped bands, their markers and the summed
// curve, all painted anew on every change.
class Chart : public QWidget {
 public:
  explicit Chart(QWidget* parent) : QWidget(parent) {
    setObjectName("Chart");
    setFixedHeight(260);
    // All gains start at 0 dB, so the summed curve is a flat line until a marker is dragged.
    for (int i = 0; i < Bands; ++i) bands_[i] = {40.0 * std::pow(1.6, i), 0.0};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF plot = Plot();
    p.setPen(QColor(0, 125, 0));
    // The grid spans the same 18 to -24 dB that Y() maps to the top and bottom of the plot; a
    // change to one range needs the other changed too.
    for (int dB = -24; dB <= 18; dB += 6) {
      p.drawLine(QPointF(plot.left(), Y(dB)), QPointF(plot.right(), Y(dB)));
      p.drawText(QPointF(2, Y(dB) + 4), QStringLiteral("%1dB").arg(dB));
    }
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
      p.drawLine(QPointF(X(f), plot.top()), QPointF(X(f), plot.bottom()));
      p.drawText(QPointF(X(f) - 12, plot.bottom() + 14), QStringLiteral("%1Hz").arg(f));
    }
    p.setPen(Qt::green);
    p.drawRect(plot);
    QPainterPath curve;
    for (int i = 0; i < 256; ++i) {
      // Equal steps of i give equal steps along the log axis: i = 0 is 20 Hz at the left edge, i =
      // 255 is 20 kHz at the right.
      const double f = 20.0 * std::pow(1000.0, i / 255.0);
      const QPointF at(X(f), Y(Response(f)));
      if (i == 0) curve.moveTo(at);
      else curve.lineTo(at);
    }
    // Set only after the grid and frame are drawn, so smoothing applies to the curve and markers
    // alone.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(45, 255, 255), 2));
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < Bands; ++i) {
      const QPointF at = Marker(i);
      p.setBrush(Qt::red);
      p.drawEllipse(at, 3.5, 3.5);
      p.setPen(Qt::white);
      p.drawText(at + QPointF(-4, -8), QString::number(i + 1));
      // The number needs a pen and the disc must have no outline, so the pen is switched off again
      // before the next marker.
      p.setPen(Qt::NoPen);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A press that hits no marker leaves -1, which makes the following moves do nothing.
    dragged_ = -1;
    // The loop runs on after a hit, so where markers overlap the highest index wins, which is the
    // one painted on top.
    for (int i = 0; i < Bands; ++i)
      if (QLineF(Marker(i), e->position()).length() <= 5) dragged_ = i;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragged_ < 0) return;
    const QRectF plot = Plot();
    // Inverse of X(): the fraction of the plot's width, clamped so that a drag past either edge
    // stays at 20 Hz or 20 kHz. The middle, t = 0.5, gives about 632 Hz.
    const double t = std::clamp((e->position().x() - plot.left()) / plot.width(), 0.0, 1.0);
    // Inverse of Y(): halfway down the plot is 18 - 21 = -3 dB. The gain is then held to -12..12
    // and rounded to a whole dB, so a marker moves vertically in 1 dB steps.
    const double dB = 18 - (e->position().y() - plot.top()) / plot.height() * 42;
    bands_[dragged_] = {20.0 * std::pow(1000.0, t), std::round(std::clamp(dB, -12.0, 12.0))};
    // Only schedules the repaint; moves that arrive before it is painted share one.
    update();
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragged_ = -1; }

 private:
  static constexpr int Bands = 16;
  struct Band {
    double hz, dB;
  };
  // Worked out from the current size on each call, so painting and hit-testing use the same
  // geometry after a resize. The 8% left below the plot holds the frequency labels.
  QRectF Plot() const {
    return QRectF(width() * 0.01, height() * 0.05, width() * 0.97, height() * 0.87);
  }
  // Three decades from 20 Hz fill the width: 200 Hz lies one third across. hz must be above zero
  // for the logarithm.
  double X(double hz) const { return Plot().left() + std::log10(hz / 20.0) / 3.0 * Plot().width(); }
  double Y(double dB) const { return Plot().top() + (18 - dB) / 42.0 * Plot().height(); }
  QPointF Marker(int i) const { return {X(bands_[i].hz), Y(bands_[i].dB)}; }
  // Adds the bands' gains in dB. A band gives its full gain at its own frequency and exp(-2),
  // about 0.14 of it, one octave away: 12 dB falls to about 1.6 dB.
  double Response(double hz) const {
    double sum = 0;
    for (const Band& b : bands_) {
      const double octaves = std::log2(hz / b.hz);
      sum += b.dB * std::exp(-octaves * octaves * 2);
    }
    return sum;
  }
  std::array<Band, Bands> bands_;
  // Index into bands_ of the marker being dragged, or -1 for none.
  int dragged_ = -1;
};

// Every text in both languages, set again on each switch.
struct Texts {
  std::vector<std::function<void(bool english)>> setters;
  // Runs the setter at once with false, so every text starts in Chinese; whatever the setter
  // touches must already exist when it is added.
  void Add(std::function<void(bool)> set) {
    set(false);
    setters.push_back(std::move(set));
  }
  void Apply(bool english) {
    for (auto& set : setters) set(english);
  }
};

// Builds one tab's content and adds its widgets to the running count. The returned widget has no
// parent yet; the caller's addTab() takes ownership.
QWidget* Page(int page, Texts& texts, int& controls) {
  auto* widget = new QWidget;
  auto* grid = new QGridLayout(widget);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(4);
  // Six rows of (label, spin box, slider, check box) on every page, three buttons on the last.
  for (int row = 0; row < 6; ++row) {
    // Numbers run on across pages: page 0 has 1 to 6, and the last row of page 3 is 3 * 6 + 5 + 1
    // = 24.
    const int n = page * 6 + row + 1;
    auto* label = new QLabel(widget);
    // Captures by value, because the setter is called again on language switches long after this
    // function has returned.
    texts.Add([label, n](bool english) {
      label->setText(english ? QStringLiteral("Parameter %1").arg(n) : QStringLiteral("参数 %1").arg(n));
    });
    auto* spin = new QSpinBox(widget);
    spin->setRange(0, 240);
    spin->setValue(120);
    spin->setSuffix(QStringLiteral(" dB"));
    // Only the first spin box of the first page gets the name, so a lookup by it finds a single
    // widget.
    if (n == 1) spin->setObjectName("Stepper");
    auto* slider = new QSlider(Qt::Horizontal, widget);
    slider->setRange(0, 100);
    auto* check = new QCheckBox(widget);
    texts.Add([check](bool english) { check->setText(english ? QStringLiteral("Bypass") : QStringLiteral("旁路")); });
    grid->addWidget(label, row, 0);
    grid->addWidget(spin, row, 1);
    grid->addWidget(slider, row, 2);
    grid->addWidget(check, row, 3);
    controls += 4;
  }
  // Four pages of 24 controls make 96; these three buttons bring the total to 99.
  if (page == 3) {
    for (int i = 0; i < 3; ++i) {
      auto* button = new QPushButton(widget);
      texts.Add([button, i](bool english) {
        button->setText(english ? QStringLiteral("Command %1").arg(i + 1) : QStringLiteral("命令 %1").arg(i + 1));
      });
      grid->addWidget(button, 6, i);
      ++controls;
    }
  }
  return widget;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setObjectName("PeerWindow");
  Texts texts;
  texts.Add([&window](bool english) {
    window.setWindowTitle(english ? QStringLiteral("Audio Effect Controller") : QStringLiteral("数字音频效果控制器"));
  });

  QMenu* device = window.menuBar()->addMenu(QString());
  QMenu* control = window.menuBar()->addMenu(QString());
  control->setObjectName("ControlMenu");
  QMenu* language = control->addMenu(QString());
  language->setObjectName("LanguageMenu");
  QAction* chinese = language->addAction(QStringLiteral("中文"));
  chinese->setObjectName("ChineseItem");
  QAction* english = language->addAction(QStringLiteral("English"));
  english->setObjectName("EnglishItem");
  QMenu* help = window.menuBar()->addMenu(QString());
  // All four menus are created before this, since Add() calls the setter immediately. The two
  // language items keep their fixed names in either language.
  texts.Add([=](bool e) {
    device->setTitle(e ? QStringLiteral("Device") : QStringLiteral("设备"));
    control->setTitle(e ? QStringLiteral("Control") : QStringLiteral("控制"));
    language->setTitle(e ? QStringLiteral("Language") : QStringLiteral("语言"));
    help->setTitle(e ? QStringLiteral("Help") : QStringLiteral("帮助"));
  });

  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  auto* tabs = new QTabWidget;
  tabs->setObjectName("Tabs");
  tabs->setFixedHeight(300);
  int controls = 0;
  const char* chineseTabs[] = {"音乐", "话筒", "效果", "系统"};
  const char* englishTabs[] = {"Music", "Microphone", "Effect", "System"};
  for (int page = 0; page < 4; ++page) {
    tabs->addTab(Page(page, texts, controls), QString());
    // Must follow addTab(): setting the text of a tab index that does not exist yet has no effect.
    texts.Add([=](bool e) {
      tabs->setTabText(page, e ? QString::fromUtf8(englishTabs[page]) : QString::fromUtf8(chineseTabs[page]));
    });
  }
  column->addWidget(tabs);
  column->addWidget(new Chart(central));
  column->addStretch();
  window.setCentralWidget(central);
  // Read after the page loop, when the count is complete. This text is not among the setters, so
  // it stays in English.
  window.statusBar()->showMessage(QStringLiteral("%1 controls").arg(controls));

  QObject::connect(chinese, &QAction::triggered, [&texts] { texts.Apply(false); });
  QObject::connect(english, &QAction::triggered, [&texts] { texts.Apply(true); });
  window.resize(1223, 740);
  // An argument that is not a number converts to 0, which puts the window at the left edge.
  if (argc > 1) window.move(QString::fromLocal8Bit(argv[1]).toInt(), 0);  // beside the program
  window.show();
  return QApplication::exec();
}
