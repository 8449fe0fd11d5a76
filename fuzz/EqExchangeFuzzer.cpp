// Fuzz target of the equaliser filter text reader: any text gives a plan whose every change
// lies in the chosen equaliser's bands and stays inside each value's range, one report per kept
// value or refused line, and the equaliser it makes exports to text that reads back unchanged.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/Catalogue.h"
#include "core/EqExchange.h"
#include "core/ModeCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the equaliser and the mode; the rest is the text.
  const int group = 1 + data[0] % 3;
  const int mode = (data[0] / 3) % (core::HighestMode[static_cast<std::size_t>(group)] + 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  core::ParamImage image;
  core::WriteEqDefaults(image);
  const core::EqImportPlan plan = core::PlanEqImport(image, group, mode, text);
  FUZZ_CHECK(plan.Reports(true).size() == plan.clamps.size() + plan.refused.size(), "one report per finding");
  FUZZ_CHECK(plan.Reports(false).size() == plan.Reports(true).size(), "both languages report alike");

  const std::vector<int> offsets = core::CopiedOffsets(group, true);
  for (const core::CellChange& c : plan.diff.changes()) {
    const int offset = c.cell - core::CellIndex(group, mode, 0);
    FUZZ_CHECK(std::find(offsets.begin(), offsets.end(), offset) != offsets.end(), "a change outside the equaliser");
    const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(group * 256 + offset));
    FUZZ_CHECK(def && c.after >= def->min && c.after <= def->max, "a value outside its range");
  }

  plan.diff.WriteInto(image, core::DiffSide::After);
  const std::string exported = core::ExportEqText(image, group, mode);
  const core::EqImportPlan again = core::PlanEqImport(image, group, mode, exported);
  FUZZ_CHECK(again.diff.empty() && !again.NeedsConfirmation(), "an export does not read back as it was");
  return 0;
}
