// What a web panel's page may ask of the session, read from one text message and checked
// against the catalogue before anything is stored or sent; and the pacing of a client's edits
// (at most one per parameter per interval, the last value always kept). No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ModeCopy.h"

namespace core {

// A message longer than this is not read at all.
inline constexpr std::size_t WebMessageLimit = 4096;
// The most processors one program serves; a message names one by its number, 1 on.
inline constexpr int WebProcessorLimit = 64;

enum class WebCommandKind { Set, Undo, Redo, Connect, Answer, Gesture, Copy, Choose };

struct WebCommand {
  WebCommandKind kind = WebCommandKind::Set;
  std::uint16_t address = 0;  // Set
  std::int32_t value = 0;     // Set: the stored integer
  int question = 0;           // Answer
  bool yes = false;           // Answer: yes; Gesture: begins (true) or ends (false)
  ModePart from, to;          // Copy: a mode (or its equaliser) onto another of the channel
};

struct WebParse {
  std::optional<WebCommand> command;  // empty: refused
  std::string reason;                 // why it was refused
  std::optional<std::int64_t> id;     // the message's "id", echoed in the reply
  std::optional<int> processor;       // the message's "processor" (1 on): the one it is meant for
};

// Reads one message: a flat JSON object with "type" and the fields of that type.
//   {"type":"set","name":"Mic-EQ band 3 gain","value":"+2.0dB"}   a name (English or Chinese,
//   {"type":"set","address":261,"index":130}                      "0x0105") or an address, and
//                                                                 the value as shown or stored
//   {"type":"undo"} {"type":"redo"} {"type":"connect"}
//   {"type":"answer","question":3,"yes":true}
//   {"type":"gesture","begin":true}   a drag holds one history step open until it ends
//   {"type":"copy","from":"music:2","to":"music:4"}   a mode onto another ("music:2/eq" its
//                                                     equaliser alone), as ds521-ctl names them
//   {"type":"processor","processor":2}   the client turns to another processor
// Any message may carry "id" (a whole number) and "processor" (1 to WebProcessorLimit): the
// processor the client meant, so that an edit made just before a change of processor is
// refused rather than sent to the other one. Unknown fields and types, nested values,
// duplicated fields, numbers that are not whole, names the catalogue does not know and values
// outside a parameter's range are refused with a reason.
WebParse ParseWebMessage(std::string_view text);

// One client's edits, paced: an edit of a parameter that was sent less than `interval` ago is
// held, a newer one replacing it, and released once the interval has passed. Times in ms.
class EditPacer {
 public:
  explicit EditPacer(std::int64_t intervalMs = 16) : interval_(intervalMs) {}
  // True: send the edit now. False: it is held until Due.
  bool Offer(std::uint16_t address, std::int32_t value, std::int64_t nowMs);
  // The held edits whose interval has passed, in address order; they count as sent now.
  std::vector<std::pair<std::uint16_t, std::int32_t>> Due(std::int64_t nowMs);
  // Every held edit at once (the client goes, or its gesture ends).
  std::vector<std::pair<std::uint16_t, std::int32_t>> TakeAll(std::int64_t nowMs);
  // When the next held edit falls due; nullopt while none is held.
  std::optional<std::int64_t> NextDue() const;
  bool Holding() const { return !held_.empty(); }

 private:
  std::int64_t interval_;
  std::map<std::uint16_t, std::int64_t> lastSent_;
  std::map<std::uint16_t, std::int32_t> held_;
};

}  // namespace core
