#pragma once

#include <string>

namespace quillmor::testing {

struct CommandOutput {
  int status = -1;  // the exit status, or -1 when it did not run or did not exit
  std::string out;  // what it wrote to standard output
};

// Runs a shell command line the test wrote itself (no outside text in it) and collects its output.
CommandOutput run_command_line(const std::string& command_line);

}  // namespace quillmor::testing
