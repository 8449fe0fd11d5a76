// The hand-over report: every parameter of every mode, with each mode's equaliser curves drawn
// from the program's own response maths, as a PDF in the language asked for. Needs QtGui (a
// QGuiApplication must exist); the window and ds521-report use it, ds521-ctl runs ds521-report.
#pragma once

#include <QString>

#include "core/ParamImage.h"

namespace report {

struct ReportOptions {
  bool english = false;
  QString venue;   // on the title line when given
  QString source;  // where the settings came from (a port, a file); "" for none
};

// One page for the system settings, then one per mode of music, microphone and effect.
inline constexpr int ReportPages = 1 + 6 + 6 + 8;

// Writes the PDF; returns why not ("" when written).
QString WriteReport(const core::ParamImage& image, const QString& file, const ReportOptions& options);

}  // namespace report
