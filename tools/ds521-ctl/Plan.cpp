// The checks a command makes before any port is opened.
#include "Plan.h"

#include "core/EqExchange.h"
#include "core/SafeFile.h"
#include "core/session/Session.h"
#include "core/session/ValueText.h"

namespace ctl {

namespace {

// Turns a command's operands into a Plan or into a refusal with an exit code and a reason. Each
// command fills only the fields it uses, and the first operand that fails ends the work. Nothing
// here touches a port, so judgements that depend on the processor's state are left to the run.
PreparedPlan Refused(int code, std::string reason) {
  PreparedPlan refused;
  refused.code = code;
  refused.reason = std::move(reason);
  return refused;
}

}  // namespace

PreparedPlan PreparePlan(const Arguments& args, bool reportToolInstalled) {
  PreparedPlan prepared;
  Plan& plan = prepared.plan;
  switch (args.command) {
    case Command::Get:
      for (const std::string& name : args.operands) {
        const core::NameLookup found = core::FindParamByName(name);
        if (!found.def) return Refused(ExitBadValue, found.error);
        plan.names.push_back(found.def);
      }
      break;
    case Command::Set:
      for (const std::string& op : args.operands) {
        // Split at the first "=", so a value may hold more of them: "A=b=c" gives the name "A" and
        // the text "b=c".
        const std::size_t eq = op.find('=');
        const core::NameLookup found = core::FindParamByName(op.substr(0, eq));
        if (!found.def) return Refused(ExitBadValue, found.error);
        const std::string text = op.substr(eq + 1);
        const auto value = core::ParseShownValue(*found.def, text);
        if (!value)
          return Refused(ExitBadValue, "\"" + text + "\" is no value of " + core::QualifiedName(*found.def) + " (" +
                                           core::ShownRange(*found.def) + ")");
        plan.edits.push_back({found.def, *value});
      }
      break;
    case Command::Push:
    case Command::Diff: {
      // Refused before any port is opened, with the loader's own checks.
      const std::string path = args.operands.front();
      if (const core::PresetReadResult check = core::Session::CheckPresetFile(path); !check.ok())
        return Refused(ExitRefusedFile, path + ": " + check.message);
      // Only diff needs the decoded lines. Push hands the path to the session, which loads the
      // file itself.
      if (args.command == Command::Diff) core::DecodePresetFile(core::PathFromUtf8(path), plan.file);
      break;
    }
    case Command::Copy:
    case Command::EqImport:
    case Command::EqExport: {
      // MODE operands: both of copy, the second of eq-import, the first of eq-export.
      const bool copy = args.command == Command::Copy;
      std::vector<std::string> modes;
      // The order of these two lines matters for copy: the first operand becomes parts[0], the
      // source, and the second parts[1], the target. The other two commands add one mode only,
      // which is always parts[0].
      if (copy || args.command == Command::EqExport) modes.push_back(args.operands[0]);
      if (copy || args.command == Command::EqImport) modes.push_back(args.operands[1]);
      std::vector<core::ModePart> parts;
      for (const std::string& text : modes) {
        const core::ModePartParse parsed = core::ParseModePart(text);
        if (!parsed.part) return Refused(ExitBadValue, parsed.error);
        // eq-import and eq-export act on the equaliser whether or not "/eq" is written.
        parts.push_back({parsed.part->group, parsed.part->mode, copy ? parsed.part->eqOnly : true});
      }
      if (copy) {
        plan.from = parts[0];
        plan.to = parts[1];
        if (const std::string refusal = core::CopyRefusal(plan.from, plan.to); !refusal.empty())
          return Refused(ExitBadValue, refusal);
      } else {
        plan.to = parts[0];
      }
      if (args.command == Command::EqImport) {
        // Read and judged before any port is opened: what the bands cannot take is told, and
        // nothing is applied without --yes.
        const std::string path = args.operands[0];
        // Reads at most 1 << 20 bytes, that is 1,048,576. The text stays in the plan for ImportEq
        // to use later.
        if (const core::FileOutcome read = core::ReadBoundedFile(core::PathFromUtf8(path), 1 << 20, plan.filterText);
            !read.ok())
          return Refused(ExitRefusedFile, path + ": " + read.error);
        // The processor's bands are not known yet, so the import is tried on default ones. This
        // trial yields only the findings and the filter count; the import itself is made later by
        // the session.
        core::ParamImage start;
        core::WriteEqDefaults(start);
        const core::EqImportPlan eq = core::PlanEqImport(start, plan.to.group, plan.to.mode, plan.filterText);
        if (eq.NeedsConfirmation()) {
          std::string reports;
          for (const std::string& r : eq.Reports(true)) reports += "\n  " + r;
          // Without --yes the findings are the reason for the refusal. With it they go into the
          // prepared plan, and main prints them as a note before the run starts.
          if (!args.yes) return Refused(ExitBadValue, path + ":" + reports + "\nnothing was applied; --yes applies the rest");
          prepared.findings = path + ":" + reports;
        }
        // Applies with --yes too: a file that gives no usable filter has nothing to import.
        if (eq.filtersUsed == 0) return Refused(ExitRefusedFile, path + ": no peaking filter in the file");
      }
      break;
    }
    case Command::Report:
      if (!reportToolInstalled) return Refused(ExitRefusedFile, "ds521-report is not installed beside ds521-ctl");
      break;
    default: break;
  }
  return prepared;
}

}  // namespace ctl
