// The web panel's messages: a small strict reader for flat JSON objects, the commands they
// name checked against the catalogue, and the pacing of edits.
#include "core/WebMessage.h"

#include <charconv>
#include <limits>

#include "core/Catalogue.h"
#include "core/session/ValueText.h"

namespace core {

namespace {

// One field's value: a string, a whole number, a boolean or null. Anything else (a fraction,
// an exponent, an object or array) is read as "not clean" and refused where it is used.
struct JsonValue {
  // Null is the default, so the branch that reads null has nothing to set. A number that is a
  // fraction, has an exponent or does not fit 64 bits becomes Unclean.
  enum class Type { String, Integer, Unclean, Boolean, Null } type = Type::Null;
  std::string text;
  // Holds a number only when type is Integer; check the type before reading it.
  std::int64_t integer = 0;
  bool boolean = false;
};

// One cursor, i_, runs forward over the text and never passes its end. The helpers consume what
// they match; the first mismatch ends the whole read, so nothing backs up or recovers. The reader
// only views the text, which must outlive it, and one reader serves one Read.
class FlatJsonReader {
 public:
  explicit FlatJsonReader(std::string_view text) : s_(text) {}

  // Fills `fields`; returns "" or the reason the text is no flat object.
  std::string Read(std::map<std::string, JsonValue>& fields) {
    Blank();
    if (!Take('{')) return "a message is one JSON object";
    Blank();
    // The empty object is accepted here only. After a comma the loop wants another name, so
    // {"a":1,} fails with "a field name must be a string".
    if (Take('}')) return End();
    for (;;) {
      Blank();
      std::string key;
      if (!String(key)) return "a field name must be a string";
      Blank();
      if (!Take(':')) return "':' expected after a field name";
      Blank();
      JsonValue value;
      if (std::string error = Value(value); !error.empty()) return error;
      if (!fields.emplace(key, std::move(value)).second) return "the field \"" + key + "\" appears twice";
      Blank();
      if (Take('}')) return End();
      if (!Take(',')) return "',' or '}' expected";
    }
  }

 private:
  std::string End() {
    Blank();
    return i_ == s_.size() ? "" : "text after the object";
  }
  void Blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Consumes nothing on a mismatch, so alternatives can be tried in turn. What follows the word is
  // not looked at here: "truex" passes as true and then fails in Read, which expects ',' or '}'.
  bool Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  // Appends one code point as one to four bytes, the lead byte carrying the top bits and each
  // later byte six more. For example 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. String passes
  // no lone surrogates in.
  static void Utf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Exactly four hex digits. from_chars stops at the first other character, so "12G4" ends early
  // and is caught by the comparison with the end; the length check first keeps the range inside
  // the text.
  bool Hex4(std::uint32_t& cp) {
    if (s_.size() - i_ < 4) return false;
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
    if (ec != std::errc{} || end != s_.data() + i_ + 4) return false;
    i_ += 4;
    cp = v;
    return true;
  }
  // Appends the decoded text to `out` and leaves the cursor behind the closing quote. Reaching the
  // end of the text without that quote is a failure.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      // Without the cast, the bytes of a multi-byte character would be negative where char is
      // signed, and would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      switch (s_[i_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {  // a surrogate pair
            std::uint32_t low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          Utf8(cp, out);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Returns "" once a value is read, or the reason it is none. The first character decides the
  // kind; whatever matches no other kind is tried as a number, so a stray letter ends as "a value
  // expected".
  std::string Value(JsonValue& v) {
    if (i_ >= s_.size()) return "a value expected";
    const char c = s_[i_];
    if (c == '"') {
      v.type = JsonValue::Type::String;
      return String(v.text) ? "" : "a string is not closed or holds a bad escape";
    }
    // Refusing nesting here means the reader never recurses, however many brackets a message
    // holds.
    if (c == '{' || c == '[') return "nested objects and arrays are not accepted";
    if (Word("true")) {
      v.type = JsonValue::Type::Boolean;
      v.boolean = true;
      return "";
    }
    if (Word("false")) {
      v.type = JsonValue::Type::Boolean;
      return "";
    }
    if (Word("null")) return "";
    // A number: -?digits(.digits)?([eE][+-]?digits)?
    const std::size_t start = i_;
    Take('-');
    const std::size_t digits = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    if (i_ == digits) return "a value expected";
    // Counted from behind the minus sign: 0 and -0 pass, 01 and -01 do not.
    if (s_[digits] == '0' && i_ - digits > 1) return "a number must not start with 0";
    bool whole = true;
    if (Take('.')) {
      whole = false;
      const std::size_t f = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == f) return "digits expected after '.'";
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      whole = false;
      ++i_;
      // Takes one sign at most: the minus is tried only when there was no plus.
      if (!Take('+')) Take('-');
      const std::size_t e = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == e) return "digits expected in the exponent";
    }
    v.text = std::string(s_.substr(start, i_ - start));
    // Still a well-formed message, so no error here: the command that uses the field refuses it
    // and can name it. 1.0 and 1e3 land here too, although their values are whole.
    if (!whole) {
      v.type = JsonValue::Type::Unclean;
      return "";
    }
    const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + i_, v.integer);
    // A number beyond 64 bits, such as 9223372036854775808, makes from_chars report an error and
    // becomes Unclean instead of wrapping round.
    v.type = ec == std::errc{} && end == s_.data() + i_ ? JsonValue::Type::Integer : JsonValue::Type::Unclean;
    return "";
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

using Fields = std::map<std::string, JsonValue>;

// The fields a type allows besides "type" and "id".
bool Allowed(WebCommandKind kind, const std::string& key) {
  switch (kind) {
    case WebCommandKind::Set: return key == "name" || key == "address" || key == "value" || key == "index";
    case WebCommandKind::Answer: return key == "question" || key == "yes";
    case WebCommandKind::Gesture: return key == "begin";
    case WebCommandKind::Copy: return key == "from" || key == "to";
    default: return false;
  }
}

// Works on a copy of the parse, so an id or processor already read stays in the result next to the
// reason, while a refused parse never carries a command.
WebParse Refused(WebParse parse, std::string reason) {
  parse.command.reset();
  parse.reason = std::move(reason);
  return parse;
}

// Resolves the parameter first, because both the shown text and the stored number are checked
// against its definition.
WebParse ParseSet(WebParse parse, const Fields& f) {
  const auto name = f.find("name"), address = f.find("address");
  // Equal means both are missing or both are given; exactly one must be there. The value and index
  // check below works the same way.
  if ((name == f.end()) == (address == f.end())) return Refused(parse, "a set names its parameter by \"name\" or \"address\"");
  const ParamDef* def = nullptr;
  if (name != f.end()) {
    if (name->second.type != JsonValue::Type::String) return Refused(parse, "\"name\" must be a string");
    const NameLookup found = FindParamByName(name->second.text);
    if (!found.def) return Refused(parse, found.error);
    def = found.def;
  } else {
    if (address->second.type != JsonValue::Type::Integer || address->second.integer < 0 ||
        address->second.integer > 0xFFFF)
      return Refused(parse, "\"address\" must be a whole number from 0 to 65535");
    // The range check has to come before this cast: 65536 would otherwise turn into address 0.
    def = FindParam(static_cast<std::uint16_t>(address->second.integer));
    if (!def) return Refused(parse, "no parameter has the address " + std::to_string(address->second.integer));
  }
  const auto value = f.find("value"), index = f.find("index");
  if ((value == f.end()) == (index == f.end())) return Refused(parse, "a set gives \"value\" (as shown) or \"index\" (as stored)");
  std::int32_t stored = 0;
  if (value != f.end()) {
    if (value->second.type != JsonValue::Type::String) return Refused(parse, "\"value\" must be a string");
    const auto parsed = ParseShownValue(*def, value->second.text);
    if (!parsed)
      return Refused(parse, "\"" + value->second.text + "\" is no value of " + QualifiedName(*def) + " (" +
                                ShownRange(*def) + ")");
    stored = *parsed;
  } else {
    if (index->second.type != JsonValue::Type::Integer) return Refused(parse, "\"index\" must be a whole number");
    // Compared before narrowing to 32 bits; 4294967296 would otherwise be stored as 0.
    if (index->second.integer < def->min || index->second.integer > def->max)
      return Refused(parse, std::to_string(index->second.integer) + " is out of range for " + QualifiedName(*def) +
                                " (" + std::to_string(def->min) + " to " + std::to_string(def->max) + ")");
    stored = static_cast<std::int32_t>(index->second.integer);
  }
  parse.command = WebCommand{WebCommandKind::Set, def->address, stored, 0, false};
  return parse;
}

}  // namespace

// Checks run from the outside in: length, JSON, id, processor, type, allowed fields, then the
// fields of that type. The first failure decides the reason.
WebParse ParseWebMessage(std::string_view text) {
  WebParse parse;
  // Tested before any reading, so an oversized message costs no parsing.
  if (text.size() > WebMessageLimit) return Refused(parse, "the message is longer than " + std::to_string(WebMessageLimit) + " bytes");
  Fields f;
  if (std::string error = FlatJsonReader(text).Read(f); !error.empty()) return Refused(parse, error);
  // Read before the other fields so that every later refusal carries the id. A message refused for
  // its length or its JSON has none yet.
  if (const auto id = f.find("id"); id != f.end()) {
    if (id->second.type != JsonValue::Type::Integer) return Refused(parse, "\"id\" must be a whole number");
    parse.id = id->second.integer;
  }
  if (const auto processor = f.find("processor"); processor != f.end()) {
    if (processor->second.type != JsonValue::Type::Integer || processor->second.integer < 1 ||
        processor->second.integer > WebProcessorLimit)
      return Refused(parse, "\"processor\" must be a whole number from 1 to " + std::to_string(WebProcessorLimit));
    parse.processor = static_cast<int>(processor->second.integer);
  }
  const auto type = f.find("type");
  if (type == f.end() || type->second.type != JsonValue::Type::String) return Refused(parse, "a message has a \"type\"");
  static const std::map<std::string, WebCommandKind, std::less<>> types{
      {"set", WebCommandKind::Set},         {"undo", WebCommandKind::Undo},     {"redo", WebCommandKind::Redo},
      {"connect", WebCommandKind::Connect}, {"answer", WebCommandKind::Answer}, {"gesture", WebCommandKind::Gesture},
      {"copy", WebCommandKind::Copy},       {"processor", WebCommandKind::Choose}};
  const auto known = types.find(type->second.text);
  if (known == types.end()) return Refused(parse, "unknown type \"" + type->second.text + "\"");
  const WebCommandKind kind = known->second;
  // An unexpected field refuses the message instead of being ignored, so a misspelt name cannot go
  // unnoticed.
  for (const auto& [key, value] : f)
    if (key != "type" && key != "id" && key != "processor" && !Allowed(kind, key))
      return Refused(parse, "a " + type->second.text + " has no field \"" + key + "\"");
  switch (kind) {
    case WebCommandKind::Set: return ParseSet(parse, f);
    case WebCommandKind::Answer: {
      const auto question = f.find("question"), yes = f.find("yes");
      // The upper bound makes the cast to int below lossless.
      if (question == f.end() || question->second.type != JsonValue::Type::Integer ||
          question->second.integer < 0 || question->second.integer > std::numeric_limits<int>::max())
        return Refused(parse, "an answer names its \"question\" by number");
      if (yes == f.end() || yes->second.type != JsonValue::Type::Boolean) return Refused(parse, "an answer says \"yes\": true or false");
      parse.command = WebCommand{kind, 0, 0, static_cast<int>(question->second.integer), yes->second.boolean};
      return parse;
    }
    case WebCommandKind::Gesture: {
      const auto begin = f.find("begin");
      if (begin == f.end() || begin->second.type != JsonValue::Type::Boolean) return Refused(parse, "a gesture says \"begin\": true or false");
      parse.command = WebCommand{kind, 0, 0, 0, begin->second.boolean};
      return parse;
    }
    case WebCommandKind::Copy: {
      WebCommand copy{kind, 0, 0, 0, false};
      // The pointers lead into `copy`, so the loop fills both ends in place; with both wrong,
      // "from" is the one reported.
      for (const auto& [key, part] : {std::pair{"from", &copy.from}, std::pair{"to", &copy.to}}) {
        const auto field = f.find(key);
        if (field == f.end() || field->second.type != JsonValue::Type::String)
          return Refused(parse, std::string("a copy names \"") + key + "\" as a mode, e.g. \"music:2\"");
        const ModePartParse read = ParseModePart(field->second.text);
        if (!read.part) return Refused(parse, read.error);
        *part = *read.part;
      }
      // Judges the pair, so it can run only after both ends are read.
      if (std::string why = CopyRefusal(copy.from, copy.to); !why.empty()) return Refused(parse, why);
      parse.command = copy;
      return parse;
    }
    case WebCommandKind::Choose:
      // Optional in other messages, required here. The number travels in parse.processor, not in
      // the command.
      if (!parse.processor) return Refused(parse, "a processor message names its \"processor\" by number");
      parse.command = WebCommand{kind, 0, 0, 0, false};
      return parse;
    default: parse.command = WebCommand{kind, 0, 0, 0, false}; return parse;
  }
}

// --- EditPacer ---------------------------------------------------------------------------

bool EditPacer::Offer(std::uint16_t address, std::int32_t value, std::int64_t nowMs) {
  // True means the caller sends the value now; false means it is held for Due or TakeAll. With an
  // interval of 100, offers at 0, 30 and 60 give one send at 0, and Due(100) hands out the value
  // from 60.
  const auto last = lastSent_.find(address);
  // While a value is held, a newer one must replace it even if the interval is over. Sent
  // directly, it would be overtaken later by the older held value.
  if (!held_.contains(address) && (last == lastSent_.end() || nowMs - last->second >= interval_)) {
    lastSent_[address] = nowMs;
    return true;
  }
  // Reached only for an address that has a send time or is held already, so every address held
  // here has an entry in lastSent_; NextDue relies on that.
  held_[address] = value;
  return false;
}

// Hands over each held value whose interval is over and counts it as sent at nowMs, so the caller
// must really send what it gets. The others stay held.
std::vector<std::pair<std::uint16_t, std::int32_t>> EditPacer::Due(std::int64_t nowMs) {
  std::vector<std::pair<std::uint16_t, std::int32_t>> due;
  for (auto it = held_.begin(); it != held_.end();) {
    std::int64_t& last = lastSent_[it->first];
    if (nowMs - last >= interval_) {
      due.emplace_back(it->first, it->second);
      last = nowMs;
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

// Empties the held values without waiting for their intervals. Stamping them as sent makes the
// next Offer for these addresses wait a full interval again.
std::vector<std::pair<std::uint16_t, std::int32_t>> EditPacer::TakeAll(std::int64_t nowMs) {
  std::vector<std::pair<std::uint16_t, std::int32_t>> all(held_.begin(), held_.end());
  for (const auto& [address, value] : all) lastSent_[address] = nowMs;
  held_.clear();
  return all;
}

// The earliest time at which Due would release something, or nothing when no value is held. It can
// lie in the past if Due has not been called since.
std::optional<std::int64_t> EditPacer::NextDue() const {
  std::optional<std::int64_t> next;
  for (const auto& [address, value] : held_) {
    // at() because operator[] would insert and is not allowed in a const method; it throws if a
    // held address has no send time.
    const std::int64_t due = lastSent_.at(address) + interval_;
    if (!next || due < *next) next = due;
  }
  return next;
}

}  // namespace core
