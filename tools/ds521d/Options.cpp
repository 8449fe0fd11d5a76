// ds521d's command line: the processors (a port and a name each), baud rate and the panel's address.
#include "Options.h"

#include <algorithm>

namespace daemon_tool {

// Turns the argument list into options or an error text, and holds the help text. One pass from
// left to right collects the processors, and the checks that need the whole list follow it. A
// failure returns at once with the error set and the options perhaps half filled, so main looks at
// the error before anything else.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  std::vector<ProcessorOption>& processors = out.options.processors;
  std::string searchedName;  // a --name before any --port: the one searching processor's
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Stepping i here keeps the loop from reading the value as an option of its own. With no
    // argument left it sets the error, and the caller returns.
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
      if (std::any_of(processors.begin(), processors.end(), [&](const ProcessorOption& p) { return p.port == port; })) {
        out.error = "--port " + port + " is given twice";
        return out;
      }
      processors.push_back({port, ""});
    } else if (a == "--name") {
      std::string name;
      if (!value(name)) return out;
      // A name goes to the latest port: "--port A --name X --port B" names A and leaves B's name
      // empty.
      std::string& named = processors.empty() ? searchedName : processors.back().name;
      if (!named.empty()) {
        out.error = "two names for one processor: \"" + named + "\" and \"" + name + "\"";
        return out;
      }
      named = name;
    } else if (a == "--baud") {
      if (!value(out.options.baud)) return out;
    } else if (a == "--serve") {
      if (!value(out.options.serve)) return out;
    } else {
      out.error = "unknown option " + a;
      return out;
    }
  }
  if (processors.empty()) {
    // An empty port stands for the search, so a parse without error has at least one processor.
    processors.push_back({"", searchedName});
  } else if (!searchedName.empty()) {
    out.error = "--name \"" + searchedName + "\" comes before any --port; put it after the port it names";
    return out;
  }
  // Each name is compared with those before it. Empty names are skipped, since several processors
  // may go unnamed.
  for (std::size_t i = 0; i < processors.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (!processors[i].name.empty() && processors[i].name == processors[j].name) {
        out.error = "two processors are called \"" + processors[i].name + "\"";
        return out;
      }
  return out;
}

std::string HelpText() {
  return "Usage: ds521d [--port P [--name N]]... [--baud B] [--serve [ADDR:]PORT]\n"
         "Keeps a session with each DS521 processor and serves their web panel.\n"
         "  --port P    a processor's serial port (or tcp:HOST:PORT, rfc2217:HOST:PORT); each\n"
         "              --port is one more processor. None: one processor on the first port\n"
         "              that answers\n"
         "  --name N    the name the page shows for the processor of the --port before it\n"
         "              (\"Processor 1\", \"Processor 2\" ... by default)\n"
         "  --baud B    baud rate (57600)\n"
         "  --serve A   where the panel listens (127.0.0.1:8521). Any address beyond this\n"
         "              machine needs the token in the printed address.\n";
}

}  // namespace daemon_tool
