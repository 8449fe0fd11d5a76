// ds521-ctl's command line: the options, one command and its operands, the exit codes and
// the help text. No Qt, so that the rules can be tested anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ctl {

// One exit code per kind of failure, so that a script can tell them apart.
enum Exit : int {
  ExitOk = 0,
  ExitDifferent = 1,   // diff: the processor and the file differ
  ExitUsage = 2,       // the command line is wrong
  ExitNoDevice = 3,    // no processor answered on any port tried
  ExitPermission = 4,  // every port tried refused us (on Linux: not in the dialout group)
  ExitTimedOut = 5,    // the processor stopped answering during a transfer
  ExitRefusedFile = 6, // a preset file was refused, or could not be written
  ExitBadValue = 7,    // a name that names no parameter, or a value it cannot take
  ExitLost = 8,        // the link went away while it was in use
};

enum class Command { None, Pull, Push, Get, Set, Diff, Watch, Copy, EqImport, EqExport, Report };

struct Arguments {
  // --port, in order. Empty: every port the system lists is tried in turn. Two or more: the
  // command runs on each of them at once, one processor per port.
  std::vector<std::string> ports;
  std::string baud = "57600";
  bool json = false;
  bool verbose = false;
  bool help = false;
  bool yes = false;  // eq-import: apply the rest although values were kept to range or lines left out
  Command command = Command::None;
  std::vector<std::string> operands;  // FILE, NAMEs, NAME=VALUEs or MODEs
};

struct ParsedArguments {
  Arguments arguments;
  std::string error;  // "" when the command line is sound
};

// `args` without the program name.
ParsedArguments ParseArguments(const std::vector<std::string>& args);
std::string HelpText();

// Where a command that writes a file writes it for the port at `index` (from 0) of several:
// "-N" (N from 1, the port's place on the command line) before the file name's extension,
// or at its end when it has none: room.dat -> room-2.dat, eq -> eq-2, /a.b/c -> /a.b/c-2.
// The operand that names the file a command writes (pull, eq-export, report), or -1.
int WrittenFileOperand(Command command);
std::string PortFilePath(const std::string& path, std::size_t index);

}  // namespace ctl
