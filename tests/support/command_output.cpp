/*
 * Runs the command through popen, reads its output to the end, and then takes the exit status from
 * pclose.
 */
#include "support/command_output.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace quillmor::testing {

CommandOutput run_command_line(const std::string& command_line) {
  CommandOutput result;
  FILE* pipe = ::popen(command_line.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // Exit code 3 gives 3; death by a signal gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace quillmor::testing
