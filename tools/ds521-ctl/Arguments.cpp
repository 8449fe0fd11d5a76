// ds521-ctl's options and commands.
#include "Arguments.h"

#include "core/LinkControl.h"

namespace ctl {

namespace {

// One row per command: the word typed, what it maps to, and how many operands must follow.
struct CommandName {
  const char* name;
  Command command;
  int operands;  // -1: one or more
  // This default serves pull, push and diff. The rows with -1 never show it, because get and set
  // have their own message for a missing operand.
  const char* usage = "the command takes one FILE";
};
constexpr CommandName Commands[] = {{"pull", Command::Pull, 1},
                                    {"push", Command::Push, 1},
                                    {"get", Command::Get, -1},
                                    {"set", Command::Set, -1},
                                    {"diff", Command::Diff, 1},
                                    {"watch", Command::Watch, 0, "watch takes no operands"},
                                    {"copy", Command::Copy, 2, "copy takes two MODEs: FROM TO"},
                                    {"eq-import", Command::EqImport, 2, "eq-import takes FILE MODE"},
                                    {"eq-export", Command::EqExport, 2, "eq-export takes MODE FILE"},
                                    {"report", Command::Report, 1, "report takes one FILE.pdf"}};

}  // namespace

// Reads options up to the first word that is a command, then takes everything after it as
// operands. The checks that need the whole line follow the loop. Failure is told through error,
// and arguments may then be only partly filled.
ParsedArguments ParseArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  Arguments& a = parsed.arguments;
  int expected = 0;
  const char* usage = "";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i on to the value, so the loop does not read it again as an argument of its own.
    // Whatever comes next is taken, even if it starts with a dash: "--port --json" gives a port
    // named "--json". At the end of the line it sets the error and returns null.
    const auto value = [&](const char* option) -> const std::string* {
      if (i + 1 < args.size()) return &args[++i];
      parsed.error = std::string(option) + " needs a value";
      return nullptr;
    };
    // Options count only before the command, so an operand may start with a dash. "pull room.dat
    // --json" therefore has two operands and fails the count below. A lone "-" is no option either
    // and is looked up as a command.
    if (a.command == Command::None && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--help" || arg == "-h") {
        // Reading goes on after --help, so an unknown option later on the line is still an error.
        a.help = true;
      } else if (arg == "--json") {
        a.json = true;
      } else if (arg == "--yes" || arg == "-y") {
        a.yes = true;
      } else if (arg == "--verbose" || arg == "-v") {
        a.verbose = true;
      } else if (arg == "--port") {
        const std::string* port = value("--port");
        if (!port) return parsed;
        // Each --port adds to the list in the order given, on which the output order and the
        // numbers in file names depend; a repeated --baud replaces the earlier one.
        a.ports.push_back(*port);
      } else if (arg == "--baud") {
        const std::string* baud = value("--baud");
        if (!baud) return parsed;
        // The parsed rate is used only as a check here; the text itself is what is kept.
        if (!core::ParseBaud(*baud)) {
          parsed.error = "--baud: \"" + *baud + "\" is not a baud rate";
          return parsed;
        }
        a.baud = *baud;
      } else {
        parsed.error = "unknown option " + arg;
        return parsed;
      }
      continue;
    }
    if (a.command == Command::None) {
      for (const CommandName& c : Commands)
        if (arg == c.name) {
          a.command = c.command;
          expected = c.operands;
          usage = c.usage;
        }
      // Still None after the search means that no row matched.
      if (a.command == Command::None) {
        parsed.error = "unknown command \"" + arg + "\"";
        return parsed;
      }
      continue;
    }
    a.operands.push_back(arg);
  }
  // Help needs neither a command nor the right number of operands, so it leaves before those
  // checks.
  if (a.help) return parsed;
  if (a.command == Command::None) {
    // Exact counts use the row's own text: "copy music:2" has one operand where two are expected
    // and gets copy's usage. A negative count asks only for at least one.
    parsed.error = "no command given";
  } else if (expected >= 0 && static_cast<int>(a.operands.size()) != expected) {
    parsed.error = usage;
  } else if (expected < 0 && a.operands.empty()) {
    parsed.error = a.command == Command::Get ? "get needs at least one NAME" : "set needs at least one NAME=VALUE";
  }
  // Only the presence of '=' is checked; whether the name exists and takes the value is not
  // decided here.
  if (parsed.error.empty() && a.command == Command::Set)
    for (const std::string& op : a.operands)
      if (op.find('=') == std::string::npos) parsed.error = "\"" + op + "\" is no NAME=VALUE";
  // The refusal of watch comes first, and the error it sets keeps the search for duplicates from
  // running and replacing it.
  if (parsed.error.empty() && a.ports.size() > 1) {
    if (a.command == Command::Watch) parsed.error = "watch takes one --port";
    // The break leaves only the inner loop; the test for an empty error ends the outer one. Ports
    // are compared as text, so "COM3" and "com3" count as different.
    for (std::size_t i = 0; i < a.ports.size() && parsed.error.empty(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (a.ports[i] == a.ports[j]) {
          parsed.error = "--port " + a.ports[i] + " is given twice";
          break;
        }
  }
  return parsed;
}

// The index follows the operand order in Commands: eq-export takes MODE before FILE, hence 1. The
// FILE of push, diff and eq-import is read, not written, so these fall to -1. A new command that
// writes a file needs a case here.
int WrittenFileOperand(Command command) {
  switch (command) {
    case Command::Pull:
    case Command::Report: return 0;
    case Command::EqExport: return 1;
    default: return -1;
  }
}

std::string PortFilePath(const std::string& path, std::size_t index) {
  // Both kinds of slash end a directory on every platform.
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
  // Searched in the whole path, so the dot may belong to a directory: in "/a.b/c" it is at 2 while
  // the name starts at 5, and the test below then drops it.
  std::size_t dot = path.rfind('.');
  // A leading dot (".dat") starts a hidden name, not an extension.
  if (dot == std::string::npos || dot <= name) dot = path.size();
  // For "room.dat" and index 1 the dot is at 4, giving "room" + "-2" + ".dat". Without an
  // extension dot equals the length, where substr returns an empty string instead of throwing.
  // Only the last extension counts: "a.tar.gz" becomes "a.tar-2.gz".
  return path.substr(0, dot) + "-" + std::to_string(index + 1) + path.substr(dot);
}

std::string HelpText() {
  // A raw string, printed exactly as laid out here; a closing parenthesis directly followed by a
  // double quote would end it early. Commands, options, the default speed and the exit codes are
  // repeated by hand, so a change to Commands, Arguments or Exit has to be made here too.
  return R"(Usage: ds521-ctl [--port P]... [--baud B] [--json] [--verbose] COMMAND ...

Drives a DS521 processor from the command line, with the controller's own rules: the port
search, the download of all settings, the upload of a preset and the presence probe.

Commands:
  pull FILE            read the processor's settings and save them as a preset file
  push FILE            write a preset file to the processor, block by block
  get NAME...          print parameters of the current modes, as NAME=VALUE
  set NAME=VALUE...    change parameters of the current modes, one frame each
  diff FILE            list where the processor differs from a preset file (every mode)
  watch                stay connected and print what the link does, until Ctrl+C
  copy FROM TO         copy a mode onto another mode of its channel (music:2 music:4), or only
                       its equaliser (music:2/eq music:4/eq); writes what changes
  eq-import FILE MODE  read REW / Equalizer APO peaking filters into the equaliser of MODE
                       (music:2, mic:1, effect:EFF2). Values the bands cannot take and lines
                       that are no peaking filter are listed, and nothing is applied unless
                       --yes is given
  eq-export MODE FILE  write the equaliser of MODE as the same filter text
  report FILE.pdf      every parameter of every mode with the equaliser curves, as a PDF
                       (made by ds521-report, installed beside this program)

Names are the parameters' English or Chinese names ("ECHO-A Repeat", "面板锁"), with the
channel in front where two share a name ("mic:Comp Ratio"), or addresses (0x0105). Values are
written as the program shows them: "+2.0dB", "OFF", "159ms", "Music 3", "L:20 R:80".

Options:
  --port P     the port of the processor (a name or a device path; tcp:HOST:PORT or
               rfc2217:HOST:PORT for a serial device server). Repeated, the command runs on
               every port at once (see below). Without it every serial port the system lists
               is tried in turn.
  --baud B     the line speed (57600)
  --json       print the result as JSON
  --verbose    print the link's messages on standard error as they come
  --yes        eq-import: apply the rest although values were kept to range or lines left out
  --help       print this help

Several processors: with two or more --port, every command but watch runs on each port at
once, one processor per port. Each line of output starts with its port's name and ": ";
--json prints one array holding an object per port, in --port order, each with its "port"
and "exit". A command that writes a file (pull, eq-export, report) writes one per port, with
"-N" before the file's extension, N the port's place on the command line from 1: with three
ports, pull room.dat writes room-1.dat, room-2.dat and room-3.dat. The exit code is 0 when
every port succeeded, else the code of the first port, in --port order, that failed; each
failure's reason goes to standard error after its port's name.

Exit codes: 0 done; 1 diff found differences; 2 wrong command line; 3 no processor found;
4 permission denied on every port; 5 the processor stopped answering; 6 preset, filter or
report file refused or not written; 7 unknown name, mode or value, or an equaliser import
that needs --yes; 8 the link was lost. The reason goes to standard error.
)";
}

}  // namespace ctl
