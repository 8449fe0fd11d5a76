// Fuzz target of the web panel's message reader: any text is taken or refused with a reason,
// and what is taken names a catalogue row and a value inside its range.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "core/Catalogue.h"
#include "core/WebMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const core::WebParse parse = core::ParseWebMessage(text);
  FUZZ_CHECK(parse.command.has_value() != !parse.reason.empty(), "taken with a reason, or refused without one");
  if (size > core::WebMessageLimit) FUZZ_CHECK(!parse.command, "a message over the limit was read");
  if (parse.command && parse.processor)
    FUZZ_CHECK(*parse.processor >= 1 && *parse.processor <= core::WebProcessorLimit, "a processor out of range");
  if (parse.command && parse.command->kind == core::WebCommandKind::Choose)
    FUZZ_CHECK(parse.processor.has_value(), "a choice of no processor");
  if (parse.command && parse.command->kind == core::WebCommandKind::Set) {
    const core::ParamDef* def = core::FindParam(parse.command->address);
    FUZZ_CHECK(def != nullptr, "a set of an address no row names");
    FUZZ_CHECK(parse.command->value >= def->min && parse.command->value <= def->max, "a value outside its range");
  }
  return 0;
}
