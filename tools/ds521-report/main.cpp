// ds521-report: the hand-over report of a preset file as a PDF.
#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "Report.h"
#include "core/Preset.h"

// Collects the options and two file names, reads the preset into an image and has WriteReport draw
// it. Options and names may be mixed, the last of --english and --chinese counts, and the first
// name is the preset, the second the PDF. The preset is read completely before the report starts,
// so a refused one leaves the PDF untouched.
int main(int argc, char** argv) {
  // No window is shown: text and pictures are drawn into the PDF alone.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor picks the platform plugin, so the variable has to be set before it runs.
  QGuiApplication app(argc, argv);
  report::ReportOptions options;
  QStringList files;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--english")) options.english = true;
    else if (args[i] == QStringLiteral("--chinese")) options.english = false;
    else if (args[i] == QStringLiteral("--venue") && i + 1 < args.size()) options.venue = args[++i];
    else if (args[i] == QStringLiteral("--help") || args[i] == QStringLiteral("-h")) {
      std::puts("Usage: ds521-report [--english|--chinese] [--venue NAME] PRESET.dat REPORT.pdf\n\n"
                "Writes every parameter of every mode of a preset file, with each mode's equaliser\n"
                "curves, as a PDF (Chinese unless --english).");
      return 0;
    } else files << args[i];
  }
  if (files.size() != 2) {
    std::fputs("ds521-report: give a PRESET.dat and a REPORT.pdf; try 'ds521-report --help'.\n", stderr);
    return 2;
  }
  core::ParamImage image;
  const core::PresetReadResult read = core::ReadPresetFile(core::PathFromUtf8(files[0].toStdString()), image);
  if (!read.ok()) {
    std::fprintf(stderr, "ds521-report: %s: %s\n", files[0].toLocal8Bit().constData(), read.message.c_str());
    return 6;
  }
  // Only the part after the last slash goes on the title line: "shows/old.dat" becomes "old.dat".
  if (options.source.isEmpty()) options.source = files[0].section(QLatin1Char('/'), -1);
  const QString error = report::WriteReport(image, files[1], options);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "ds521-report: %s\n", error.toLocal8Bit().constData());
    return 6;
  }
  return 0;
}
