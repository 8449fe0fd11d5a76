// What a command needs that is read and checked before any port is opened: the parameters
// named, the values parsed, the preset or filter file read and judged. With several ports it
// is made once and shared by every port's run (read only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Arguments.h"
#include "core/Catalogue.h"
#include "core/ModeCopy.h"
#include "core/Preset.h"

namespace ctl {

struct Plan {
  struct Edit {
    const core::ParamDef* def;
    std::int32_t value;
  };
  std::vector<const core::ParamDef*> names;  // get
  std::vector<Edit> edits;                   // set
  core::DecodedPreset file;                  // diff
  core::ModePart from, to;                   // copy from, to; eq-import and eq-export: to
  std::string filterText;                    // eq-import
};

struct PreparedPlan {
  Plan plan;
  int code = ExitOk;         // not ExitOk: the command is refused, for `reason`
  std::string reason;
  std::string findings;      // eq-import with --yes: what was kept to range or left out
};

// `reportToolInstalled`: ds521-report, which `report` runs, is there.
PreparedPlan PreparePlan(const Arguments& args, bool reportToolInstalled);

}  // namespace ctl
