// ds521d's command line: ports, baud rate and the panel's address.
#include "Options.h"

namespace daemon_tool {

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        out.error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      out.options.help = true;
    } else if (a == "--port") {
      std::string port;
      if (!value(port)) return out;
      out.options.ports.push_back(port);
    } else if (a == "--baud") {
      if (!value(out.options.baud)) return out;
    } else if (a == "--serve") {
      if (!value(out.options.serve)) return out;
    } else {
      out.error = "unknown option " + a;
      return out;
    }
  }
  return out;
}

std::string HelpText() {
  return "Usage: ds521d [--port P]... [--baud B] [--serve [ADDR:]PORT]\n"
         "Keeps one session with the DS521 processor and serves its web panel.\n"
         "  --port P    a serial port (or network port) to try first; may be repeated\n"
         "  --baud B    baud rate (57600)\n"
         "  --serve A   where the panel listens (127.0.0.1:8521). Any address beyond this\n"
         "              machine needs the token in the printed address.\n";
}

}  // namespace daemon_tool
