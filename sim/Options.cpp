// Parsing ds521-sim's options; the help text is the one list of them.
#include "sim/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/ParamImage.h"

namespace sim {
namespace {

// Takes the whole text or nothing: "12x" stops short of the terminator and is refused, as are an
// empty text and a value outside min..max. errno is cleared first because strtol sets it on
// overflow but never resets it. `out` changes only on success, so a default survives a bad value.
bool ToInt(const std::string& text, long min, long max, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = static_cast<int>(v);
  return true;
}

// Works like ToInt, but strtod also accepts "inf" and "nan", which the isfinite test turns away.
// Fractions and exponents such as "1.5" or "2e1" are fine; negative numbers are not.
bool ToSeconds(const std::string& text, double& out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

}  // namespace

// The limits and defaults are written out by hand here, so a change to the block count, the
// default speed or a range in ParseOptions has to be repeated in this text.
std::string HelpText() {
  return R"(Usage: ds521-sim [OPTION]...
A software DS521 processor on a serial line. It opens a pseudo-terminal, prints the path of
its device on the first line of standard output and answers the PC program there: a
connection request starts a download of its 21 blocks, parameter writes go to the current
mode of their group, presence probes are answered, uploaded blocks replace its memory.
Stop it with Ctrl+C.

Line:
  --link PATH              also make a symbolic link PATH to the pseudo-terminal's device
                           (replaced if it is a link already; removed at exit)
  --device PATH            use this serial device instead of a pseudo-terminal
  --baud N                 line speed in baud, default 57600; bytes leave at this speed and
                           --device is set to it
  --no-pace                send every frame at once instead of at the line speed

Memory:
  --state FILE             load the memory from FILE at start (factory settings when it does
                           not exist yet) and save it there after every change

Faults (block numbers K are 0 to 20 in upload order: 0 system, 1-6 music, 7-12
microphone, 13-20 effect; each fault strikes once):
  --corrupt-block K        send block K with a wrong checksum
  --drop-ack K             lose the PC's acknowledgement of block K and send block K again
                           500 ms later, so the PC receives it twice
  --split-block K          send block K in two parts, 72 and 72 bytes, 300 ms apart
  --silent-after-blocks K  after K blocks of a download answer nothing at all (no blocks,
                           replies or probe answers) until the next connection request
  --reject-upload K        answer "resend" (reply 2) to uploaded block K
  --silent-after-upload K  after K accepted blocks of an upload answer nothing at all (no
                           replies or probe answers, nothing stored) until the next
                           connection request
  --no-probe-replies       never answer a presence probe (every time, not once)
  --junk-before K          send the first 20 bytes of block K 150 ms before block K
  --junk-around-blocks     send junk before and right after every block (every time): in
                           turn a 20-byte piece of the block, random bytes, 2048 bytes
                           starting FC B0 FF FF FF, and a reply with a wrong checksum; the
                           junk before a block comes 150 ms ahead of it
  --slow-connect SECONDS   answer each connection request SECONDS late, each one with a
                           download of its own (a request that came meanwhile included)
  --unplug-after SECONDS   close the device after SECONDS, as if the cable were pulled,
                           and exit

Diagnostics:
  --log FILE               write one line per frame received and sent: seconds since start,
                           "rx", "tx" or "rx-junk" (bytes that made no frame), and the bytes
                           in hex, for example: 0.104211 rx FC A1 00 02 00 01 A0
  --help                   show this text and exit

Exit status: 0 when stopped or unplugged, 1 when the device or a file fails, 2 for wrong
options.
)";
}

// Works from left to right and stops at the first bad argument. The options read up to then stay
// in the result, so a caller has to look at `error` before using them. When an option is repeated,
// the later value wins.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  constexpr long LastBlock = core::BlockTotal - 1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves `i` on to the value, so the loop's own step then passes over it. The next argument is
    // taken whatever it looks like: "--link --device" makes "--device" the link path. `arg` stays
    // bound to the option's name, which keeps the messages right after `i` has moved.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        parsed.error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // When the value is missing, value() has already set the error, so this only passes the
    // failure on.
    auto block = [&](int& out) {
      std::string text;
      if (!value(text)) return false;
      if (!ToInt(text, 0, LastBlock, out)) {
        parsed.error = arg + ": \"" + text + "\" is no block number 0 to 20";
        return false;
      }
      return true;
    };
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after the help option, so a later bad argument still sets `error` beside
      // `help`.
      o.help = true;
    } else if (arg == "--link") {
      ok = value(o.link);
    } else if (arg == "--device") {
      ok = value(o.device);
    } else if (arg == "--state") {
      ok = value(o.state);
    } else if (arg == "--log") {
      ok = value(o.log);
    } else if (arg == "--baud") {
      std::string text;
      ok = value(text);
      // A wide range only. Line::OpenDevice narrows it to the speeds SpeedOf lists, so 14400
      // passes here but cannot be set on a real device.
      if (ok && !ToInt(text, 50, 4'000'000, o.baud)) {
        parsed.error = "--baud: \"" + text + "\" is no line speed";
        ok = false;
      }
    } else if (arg == "--no-pace") {
      // Makes the processor count every line time as zero, for received bytes as well as sent
      // ones.
      o.pace = false;
    } else if (arg == "--corrupt-block") {
      ok = block(o.faults.corruptBlock);
    } else if (arg == "--drop-ack") {
      ok = block(o.faults.dropAck);
    } else if (arg == "--split-block") {
      ok = block(o.faults.splitBlock);
    } else if (arg == "--silent-after-blocks") {
      // 21 is allowed: silence once the whole download has gone out.
      std::string text;
      ok = value(text);
      if (ok && !ToInt(text, 0, core::BlockTotal, o.faults.silentAfterBlocks)) {
        parsed.error = "--silent-after-blocks: \"" + text + "\" is no count 0 to 21";
        ok = false;
      }
    } else if (arg == "--silent-after-upload") {
      // This is a count, not the number of a block: with 3, three uploaded blocks are stored and
      // answered and the next one meets silence. 0 leaves even the first unanswered.
      ok = block(o.faults.silentAfterUploads);
    } else if (arg == "--reject-upload") {
      ok = block(o.faults.rejectUpload);
    } else if (arg == "--no-probe-replies") {
      // The processor never clears this flag, whereas a fault given by block number is set back to
      // -1 once it has struck.
      o.faults.noProbeReplies = true;
    } else if (arg == "--junk-before") {
      ok = block(o.faults.junkBefore);
    } else if (arg == "--junk-around-blocks") {
      o.faults.junkAroundBlocks = true;
    } else if (arg == "--slow-connect") {
      std::string text;
      double seconds = 0;
      ok = value(text);
      // The order matters: `seconds` is compared with 60 only after ToSeconds has filled it in.
      if (ok && (!ToSeconds(text, seconds) || seconds > 60)) {
        parsed.error = "--slow-connect: \"" + text + "\" is no number of seconds up to 60";
        ok = false;
      }
      // Time counts microseconds, so 1.5 becomes 1500000. Rounding rather than truncating keeps a
      // decimal fraction that double cannot hold exactly from losing a microsecond. A result of 0
      // leaves the fault off, since the processor delays only for values above zero.
      if (ok) o.faults.slowConnect = Time{static_cast<std::int64_t>(std::llround(seconds * 1e6))};
    } else if (arg == "--unplug-after") {
      std::string text;
      ok = value(text);
      // There is no upper limit, and 0 is accepted. The negative default that stands for "never"
      // cannot be typed, because ToSeconds refuses it.
      if (ok && !ToSeconds(text, o.unplugAfter)) {
        parsed.error = "--unplug-after: \"" + text + "\" is no number of seconds";
        ok = false;
      }
    } else {
      // Names are compared whole, so "--baud=9600" and a bare word without dashes both end up
      // here.
      parsed.error = "unknown option " + arg;
      ok = false;
    }
    if (!ok) return parsed;
  }
  // Tested after the loop so that the order of the two options does not matter. An empty path
  // counts as not given.
  if (!o.link.empty() && !o.device.empty()) parsed.error = "--link makes a link to a pseudo-terminal; it does not go with --device";
  return parsed;
}

}  // namespace sim
