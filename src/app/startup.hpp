#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmor {

struct StartOptions {
  bool headless = false;       // the loopback host instead of the window
  std::uint16_t port = 0;      // loopback port; 0 = any free port
  bool help = false;           // print the usage and start nothing
  bool automation = false;     // the window may be driven by WebKitWebDriver (window tests only)
};

// What `quillmor --help` prints: the options and where the program keeps its data.
std::string usage_text();

// Reads the command line: `--headless`, `--port N`, `--automation`, `--help`. Nothing on a bad argument.
std::optional<StartOptions> parse_start_options(const std::vector<std::string>& args, std::string& problem);

// Start-up: logging, the data folder, the database, the shell, then the event loop on this
// thread for the life of the process. Returns the process exit status.
int run(const StartOptions& options);

}  // namespace quillmor
